// Row kernels of the 32-to-16-bit (A4R4G4B4) narrowing, with and without the
// ordered dither. A channel c with threshold t becomes min(15, c / 16 + (c %
// 16 >= t)), which is the top nibble of the saturating sum c + (16 - t): so a
// row is one saturating add of a 4-pixel bias pattern and a nibble pack, done
// 8 or 16 pixels at a time. Alpha is never dithered (its bias is 0); without
// dither every bias is 0.
#pragma once

#include <cstdint>

#include "graphics/simd_level.h"

namespace qn::blit {

// Byte biases for B, G, R, A of four pixels in a row (pixel x uses x & 3).
struct NarrowBias {
  uint8_t bytes[16];
};

// The biases of a row of the rectangle: its dither matrix row, or all zero.
NarrowBias NarrowRowBias(uint32_t row, bool dither);

using NarrowRowFn = void (*)(uint8_t* dest, const uint8_t* source, int32_t width, const NarrowBias& bias);

using NarrowLevel = SimdLevel;

// The kernel of a level; null when this processor or build cannot run it
// (tests compare every level against the per-pixel rule).
NarrowRowFn NarrowRowKernel(NarrowLevel level);
// The fastest kernel this processor runs, chosen once.
NarrowRowFn BestNarrowRowKernel();

}  // namespace qn::blit
