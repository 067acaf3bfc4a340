#include "graphics/glyph_compose.h"

#include <algorithm>
#include <cstring>

void ClearPixels(const qnPixelView& view) {
  if (!view.pixels || view.width <= 0) return;
  for (int32_t y = 0; y < view.height; ++y) {
    std::memset(view.pixels + size_t(y) * view.stride, 0, size_t(view.width) * view.bpp);
  }
}

void PutGlyphRegion(const qnPixelView& dest, const qnPixelView& source, int32_t w, int32_t h, bool blend) {
  w = std::min({w, dest.width, source.width});
  h = std::min({h, dest.height, source.height});
  if (w <= 0 || h <= 0 || dest.bpp != 4 || source.bpp != 4) return;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = dest.pixels + size_t(y) * dest.stride;
    const uint8_t* s = source.pixels + size_t(y) * source.stride;
    if (!blend) {
      std::memcpy(d, s, size_t(w) * 4);
      continue;
    }
    for (int32_t x = 0; x < w; ++x, d += 4, s += 4) {
      uint32_t a = s[3];
      if (a == 0) continue;
      uint32_t da = d[3];
      if (a == 255 || da == 0) {
        std::memcpy(d, s, 4);
        continue;
      }
      // Non-premultiplied "over": out alpha a + da(1 - a), colours weighted.
      uint32_t below = da * (255 - a) / 255;
      uint32_t out = a + below;
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * below + out / 2) / out);
      d[3] = static_cast<uint8_t>(out);
    }
  }
}
