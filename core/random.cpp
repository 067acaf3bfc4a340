/*
 * Produces random numbers from two generator states behind one registered object. A draw takes the
 * next word of its state, and a used-up block of 624 words is regenerated first. Seeding sets both
 * states alike, so the first float and the first integer after it come from the same raw value.
 */
#include "core/random.h"

#include "platform/os/clock.h"

namespace qn {

void MersenneTwister::Seed(uint32_t x) {
  for (int i = 0; i < kWords; ++i) {
    // Two generator steps supply the upper and lower 16 bits: for x = 1 the halves are 0 and 69070
    // >> 16 = 1.
    words_[i] = (x & 0xFFFF0000u) | ((69069u * x + 1u) >> 16);
    x = 69069u * (69069u * x + 1u) + 1u;
  }
  position_ = kWords;
}

void MersenneTwister::Regenerate() {
  for (int k = 0; k < kWords; ++k) {
    uint32_t y = (words_[k] & 0x80000000u) | (words_[(k + 1) % kWords] & 0x7FFFFFFFu);
    // Works in place, so the order matters: from k = 227 on, the index wraps to words already
    // renewed.
    words_[k] = words_[(k + 397) % kWords] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
  }
  position_ = 0;
}

uint32_t MersenneTwister::Next() {
  if (position_ >= kWords) {
    if (position_ == kNeverSeeded) Seed(4357);
    Regenerate();
  }
  uint32_t y = words_[position_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace qn

namespace {
qnRandom* g_random = nullptr;
}

qnRandom::qnRandom() {
  g_random = this;
  SeedFromTime();
}

qnRandom::~qnRandom() {
  // A newer object may have registered since; its registration stays.
  if (g_random == this) g_random = nullptr;
}

qnRandom* qnRandom::Instance() { return g_random; }

void qnRandom::SeedFromTime() {
  pf::LocalTime t = pf::GetLocalTime();
  Seed(static_cast<uint32_t>(t.year + t.month + t.day + t.hour + t.minute + t.second + t.millisecond));
}

void qnRandom::Seed(uint32_t seed) {
  float_state_.Seed(seed);
  int_state_.Seed(seed);
}

float qnRandom::NextFloat() {
  // 1 / (2^32 - 1) in extended precision, rounded once to float at the end.
  long double v = static_cast<long double>(float_state_.Next()) * 2.3283064370807974e-10L;
  return static_cast<float>(v);
}

uint32_t qnRandom::NextInt() { return int_state_.Next(); }
