// The mahjong game's one source of chance: a Mersenne Twister (MT19937) with
// the original multiplicative seeding, so that a seed replays the same
// shuffles, dice and arranged deals.
#pragma once

#include <cstdint>

namespace qn {

class MahjongRandom {
 public:
  static constexpr uint32_t kDefaultSeed = 4357;  // used by a generator never seeded

  void Seed(uint32_t seed);
  uint32_t Next();
  // A value below the bound taken from the low 16 bits, as the deal
  // arrangements draw their choices; bound must be above 0.
  uint32_t NextBelow16(uint32_t bound) { return (Next() & 0xffff) % bound; }

 private:
  static constexpr int kStateWords = 624;
  void Regenerate();

  uint32_t state_[kStateWords] = {};
  int index_ = kStateWords + 1;  // never seeded
};

// The seed the program starts with: the local time packed as
// ((((years since 1900 × 16 + month 0-11) × 32 + day) × 32 + hour) × 64 + minute) × 64 + second,
// kept to its low 32 bits.
uint32_t PackedTimeSeed(int year, int month_1_to_12, int day, int hour, int minute, int second);

}  // namespace qn
