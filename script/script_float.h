// Scripts carry a float as the IEEE single bits of a 32-bit word; these turn
// one form into the other bit for bit.
#pragma once

#include <bit>
#include <cstdint>

namespace qn {

constexpr uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }
constexpr float AsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }

}  // namespace qn
