// Putting a drawn glyph block into the renderer's work image.
#pragma once

#include "graphics/glyph_passes.h"

// The region (0, 0, w, h) of `source` into `dest`, clipped to both: blended
// by the source alpha when `blend`, else copied.
void PutGlyphRegion(const qnPixelView& dest, const qnPixelView& source, int32_t w, int32_t h, bool blend);
// Zero-fills the block.
void ClearPixels(const qnPixelView& view);
