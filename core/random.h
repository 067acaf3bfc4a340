// The engine's process-wide random source: two independent Mersenne Twister
// (MT19937) states with the 1998 seeding, one for float draws and one for
// integer draws, so the two kinds of draw never disturb each other.
#pragma once

#include <cstdint>

namespace qn {

// One MT19937 state. Position 625 marks a state never seeded: its first draw
// seeds it with 4357, as the 1998 reference does.
class MersenneTwister {
 public:
  void Seed(uint32_t seed);
  uint32_t Next();

 private:
  static constexpr int kWords = 624;
  static constexpr int kNeverSeeded = 625;
  void Regenerate();

  uint32_t words_[kWords] = {};
  int position_ = kNeverSeeded;
};

}  // namespace qn

class qnRandom {
 public:
  // Registers the process-wide generator and seeds it from the local time.
  qnRandom();
  ~qnRandom();
  qnRandom(const qnRandom&) = delete;
  qnRandom& operator=(const qnRandom&) = delete;

  static qnRandom* Instance();

  // Seed = year + month + day + hour + minute + second + milliseconds.
  void SeedFromTime();
  void Seed(uint32_t seed);
  // [0, 1], both ends included.
  float NextFloat();
  uint32_t NextInt();

 private:
  qn::MersenneTwister float_state_;
  qn::MersenneTwister int_state_;
};
