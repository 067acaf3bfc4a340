// Putting a drawn glyph block into the renderer's work image.
#pragma once

#include "graphics/glyph_passes.h"

#include "graphics/blit_request.h"

class qnImage;

// The block of an image's pixels.
qnPixelView PixelViewOf(const qnImage& image);

// A blitter request from a rectangle of `source` onto a rectangle of `dest`.
qnBlitRequest GlyphBlitRequest(const qnPixelView& dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                               const qnPixelView& source, int32_t sx, int32_t sy, int32_t sw, int32_t sh);
// The region (0, 0, w, h) of `source` into `dest`, clipped to both: blended
// by the source alpha when `blend`, else copied.
void PutGlyphRegion(const qnPixelView& dest, const qnPixelView& source, int32_t w, int32_t h, bool blend);
// Zero-fills the block.
void ClearPixels(const qnPixelView& view);
