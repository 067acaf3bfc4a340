/*
 * Describes images as plain pixel blocks and moves glyph rectangles between them by filling in
 * blit requests. The views borrow the image's memory, so they hold only as long as the image keeps
 * its pixels. Whether a glyph is blended or copied is the caller's choice.
 */
#include "graphics/glyph_compose.h"

#include <algorithm>
#include <cstring>

#include "graphics/image.h"

qnPixelView PixelViewOf(const qnImage& image) {
  return qnPixelView{image.pixels, static_cast<int32_t>(image.width), static_cast<int32_t>(image.height), image.stride,
                     image.bpp};
}

void ClearPixels(const qnPixelView& view) {
  if (!view.pixels || view.width <= 0) return;
  for (int32_t y = 0; y < view.height; ++y) {
    // Clears width * bpp bytes of a row, not the whole stride, so a view of a block's corner
    // leaves the pixels to its right alone.
    std::memset(view.pixels + size_t(y) * view.stride, 0, size_t(view.width) * view.bpp);
  }
}

qnBlitRequest GlyphBlitRequest(const qnPixelView& dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                               const qnPixelView& source, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  qnBlitRequest q;
  q.dest_bpp = dest.bpp;
  q.dest_pixels = dest.pixels;
  q.dest_width = dest.width;
  q.dest_height = dest.height;
  q.dest_stride = dest.stride;
  q.dest_x = dx;
  q.dest_y = dy;
  q.dest_w = dw;
  q.dest_h = dh;
  q.source_bpp = source.bpp;
  q.source_pixels = source.pixels;
  q.source_width = source.width;
  q.source_height = source.height;
  q.source_stride = source.stride;
  q.source_x = sx;
  q.source_y = sy;
  q.source_w = sw;
  q.source_h = sh;
  q.opacity = 255;
  return q;
}

void PutGlyphRegion(const qnPixelView& dest, const qnPixelView& source, int32_t w, int32_t h, bool blend) {
  // One clipped size serves both rectangles, so the blit does not scale.
  w = std::min({w, dest.width, source.width});
  h = std::min({h, dest.height, source.height});
  if (w <= 0 || h <= 0) return;
  qnBlitRequest q = GlyphBlitRequest(dest, 0, 0, w, h, source, 0, 0, w, h);
  if (blend) {
    BlitBlend(q);
  } else {
    BlitCopy(q);
  }
}
