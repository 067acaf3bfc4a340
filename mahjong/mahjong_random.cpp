/*
 * Produces pseudo-random words from a block of state: Seed fills it and marks it spent, and Next
 * renews a spent block and then returns one tempered word per call.
 */
#include "mahjong/mahjong_random.h"

namespace qn {

namespace {
constexpr int kMiddleWord = 397;
constexpr uint32_t kMatrix = 0x9908b0df;
constexpr uint32_t kUpperMask = 0x80000000;
constexpr uint32_t kLowerMask = 0x7fffffff;
}  // namespace

void MahjongRandom::Seed(uint32_t seed) {
  state_[0] = seed;
  for (int i = 1; i < kStateWords; ++i) state_[i] = state_[i - 1] * 69069u;
  index_ = kStateWords;
}

void MahjongRandom::Regenerate() {
  // Words are renewed in place in ascending order, and later steps read words already renewed in
  // this pass, so the order sets the sequence.
  for (int i = 0; i < kStateWords; ++i) {
    const uint32_t y = (state_[i] & kUpperMask) | (state_[(i + 1) % kStateWords] & kLowerMask);
    state_[i] = state_[(i + kMiddleWord) % kStateWords] ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
  }
  index_ = 0;
}

uint32_t MahjongRandom::Next() {
  if (index_ > kStateWords) Seed(kDefaultSeed);
  if (index_ == kStateWords) Regenerate();
  uint32_t y = state_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

uint32_t PackedTimeSeed(int year, int month_1_to_12, int day, int hour, int minute, int second) {
  // The fields below the year take 26 bits, so of 124 years since 1900 only the low six bits, 60,
  // survive.
  uint32_t packed = static_cast<uint32_t>(year - 1900);
  packed = packed * 16 + static_cast<uint32_t>(month_1_to_12 - 1);
  packed = packed * 32 + static_cast<uint32_t>(day);
  packed = packed * 32 + static_cast<uint32_t>(hour);
  packed = packed * 64 + static_cast<uint32_t>(minute);
  return packed * 64 + static_cast<uint32_t>(second);
}

}  // namespace qn
