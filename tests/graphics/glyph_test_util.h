// Reading the glyph renderer's work image in tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/glyph_renderer.h"

namespace glyphtest {

// The four bytes (B, G, R, A) of the work image's pixel at (x, y).
inline const uint8_t* WorkPixel(const qnGlyphRenderer& r, int x, int y) {
  const qnPixelView& v = r.WorkImage();
  return v.pixels + size_t(y) * v.stride + size_t(x) * 4;
}

}  // namespace glyphtest
