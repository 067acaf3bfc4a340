// Scripts carry a float as the IEEE single bits of a 32-bit word; these turn
// one form into the other bit for bit.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace qn {

constexpr uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }
constexpr float AsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }

// A float as the machine turns it into an integer: truncation toward zero,
// keeping the low 32 bits of a 64-bit conversion, so values from 2^31 to
// 2^32 still convert to their unsigned bits. NaN and values beyond the
// 64-bit range give 0 (never a trap).
inline uint32_t FloatToScriptInt(float f) {
  if (!(std::fabs(f) < 9223372036854775808.0f)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(f)));
}

}  // namespace qn
