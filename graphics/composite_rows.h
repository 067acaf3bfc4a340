// Row kernels of the hottest compositing rules, 32-bit alpha over a 32-bit
// and over a 4444 destination, in every instruction-set level this processor
// runs. All give the per-pixel rules of composite_pixel.h bit for bit.
#pragma once

#include <cstdint>

#include "graphics/simd_level.h"

namespace qn::blit {

// w pixels of source over destination; opacity 0..255 scales the source alpha.
using AlphaRowFn = void (*)(uint8_t* dest, const uint8_t* source, int32_t width, uint32_t opacity);

// The kernel of a level; null when this processor or build cannot run it.
AlphaRowFn Alpha32Over32RowKernel(SimdLevel level);
AlphaRowFn Alpha32Over4444RowKernel(SimdLevel level);
// The fastest kernel this processor runs, chosen once.
AlphaRowFn BestAlpha32Over32RowKernel();
AlphaRowFn BestAlpha32Over4444RowKernel();

}  // namespace qn::blit
