#include "graphics/glyph_passes.h"

#include <algorithm>
#include <cstring>

namespace {

uint8_t* At(const qnPixelView& v, int32_t x, int32_t y) {
  return v.pixels + static_cast<size_t>(y) * v.stride + static_cast<size_t>(x) * v.bpp;
}

uint32_t Alpha(const qnPixelView& v, int32_t x, int32_t y) {
  const uint8_t* p = At(v, x, y);
  return v.bpp == 4 ? p[3] : (p[1] >> 4) * 17u;  // a 4444 nibble widens as n * 17
}

void Put32(uint8_t* p, uint32_t alpha, uint32_t edge) {
  p[0] = static_cast<uint8_t>(edge);
  p[1] = static_cast<uint8_t>(edge >> 8);
  p[2] = static_cast<uint8_t>(edge >> 16);
  p[3] = static_cast<uint8_t>(alpha);
}

void Put4444(uint8_t* p, uint32_t alpha_nibble, uint32_t edge) {
  uint32_t r = (edge >> 20) & 0xF, g = (edge >> 12) & 0xF, b = (edge >> 4) & 0xF;
  p[0] = static_cast<uint8_t>(g << 4 | b);
  p[1] = static_cast<uint8_t>(alpha_nibble << 4 | r);
}

bool Usable(const qnPixelView& v) { return v.pixels && v.width > 0 && v.height > 0; }

// Sums each alpha with its two neighbours along a line, through the row
// buffer: entries 0 and 1 stay zero, the line starts at entry 2.
template <typename Read, typename Write>
void SumOfThree(uint8_t* buffer, int32_t n, Read read, Write write) {
  std::memset(buffer, 0, static_cast<size_t>(n) + 3);
  for (int32_t i = 0; i < n; ++i) buffer[i + 2] = static_cast<uint8_t>(read(i));
  for (int32_t i = 0; i < n; ++i) {
    uint32_t sum = uint32_t(buffer[i + 1]) + buffer[i + 2] + buffer[i + 3];
    write(i, std::min<uint32_t>(sum, 255));
  }
}

int Outline32(const qnGlyphEffectContext& c, const qnPixelView& out, const qnPixelView& glyph) {
  if (!Usable(out) || !Usable(glyph)) return 1;
  const int32_t w = std::min(out.width, glyph.width), h = std::min(out.height, glyph.height);
  if (!c.row_buffer || c.row_buffer_size < static_cast<size_t>(std::max(w, h)) + 3) return 0;
  for (int32_t y = 0; y < h; ++y) {
    SumOfThree(
        c.row_buffer, w, [&](int32_t x) { return Alpha(glyph, x, y); },
        [&](int32_t x, uint32_t a) { Put32(At(out, x, y), a, c.edge_color); });
  }
  for (int32_t x = 0; x < w; ++x) {
    SumOfThree(
        c.row_buffer, h, [&](int32_t y) { return Alpha(out, x, y); },
        [&](int32_t y, uint32_t a) { Put32(At(out, x, y), a, c.edge_color); });
  }
  return 1;
}

int NoOutline(const qnGlyphEffectContext&, const qnPixelView&, const qnPixelView&) { return 0; }

// Runs `step` for every glyph pixel whose shifted position lies inside both
// blocks, bottom row first, left to right.
template <typename Step>
int ForShadowPixels(const qnGlyphEffectContext& c, const qnPixelView& out, const qnPixelView& glyph, Step step) {
  if (!Usable(out) || !Usable(glyph)) return 1;
  const int32_t dx = EffectiveShadowOffset(c.dx, c.size), dy = EffectiveShadowOffset(c.dy, c.size);
  const int64_t w = std::min(out.width, glyph.width), h = std::min(out.height, glyph.height);
  const int64_t x0 = std::max<int64_t>(0, -int64_t(dx)), y0 = std::max<int64_t>(0, -int64_t(dy));
  const int64_t x1 = std::min<int64_t>(w, w - dx), y1 = std::min<int64_t>(h, h - dy);
  for (int64_t y = y1 - 1; y >= y0; --y) {
    for (int64_t x = x0; x < x1; ++x) {
      step(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + dx), static_cast<int32_t>(y + dy));
    }
  }
  return 1;
}

int Shadow32From32(const qnGlyphEffectContext& c, const qnPixelView& out, const qnPixelView& glyph) {
  return ForShadowPixels(c, out, glyph, [&](int32_t x, int32_t y, int32_t tx, int32_t ty) {
    uint32_t a = Alpha(out, tx, ty) + Alpha(out, x, y) + Alpha(glyph, x, y);
    Put32(At(out, tx, ty), std::min<uint32_t>(a, 255), c.edge_color);
  });
}

int Shadow4444From32(const qnGlyphEffectContext& c, const qnPixelView& out, const qnPixelView& glyph) {
  return ForShadowPixels(c, out, glyph, [&](int32_t x, int32_t y, int32_t tx, int32_t ty) {
    uint32_t a = std::min<uint32_t>(Alpha(out, tx, ty) + Alpha(glyph, x, y), 255);
    Put4444(At(out, tx, ty), a >> 4, c.edge_color);
  });
}

int Shadow32From4444(const qnGlyphEffectContext& c, const qnPixelView& out, const qnPixelView& glyph) {
  return ForShadowPixels(c, out, glyph, [&](int32_t x, int32_t y, int32_t tx, int32_t ty) {
    uint32_t a = std::min<uint32_t>(Alpha(glyph, x, y) + Alpha(out, tx, ty), 255);
    Put32(At(out, tx, ty), a & 0xF0, c.edge_color);
  });
}

int Shadow4444From4444(const qnGlyphEffectContext& c, const qnPixelView& out, const qnPixelView& glyph) {
  return ForShadowPixels(c, out, glyph, [&](int32_t x, int32_t y, int32_t tx, int32_t ty) {
    uint32_t a = std::min<uint32_t>(Alpha(glyph, x, y) + Alpha(out, tx, ty), 255);
    Put4444(At(out, tx, ty), a >> 4, c.edge_color);
  });
}

}  // namespace

int32_t EffectiveShadowOffset(int32_t offset, int32_t size) {
  if (size >= 20) return offset;
  return static_cast<int32_t>((int64_t(offset) + 1) / 2);
}

qnGlyphPass FindOutlinePass(uint32_t output_bpp, uint32_t glyph_bpp) {
  if ((output_bpp != 2 && output_bpp != 4) || (glyph_bpp != 2 && glyph_bpp != 4)) return nullptr;
  return output_bpp == 4 && glyph_bpp == 4 ? Outline32 : NoOutline;
}

qnGlyphPass FindShadowPass(uint32_t output_bpp, uint32_t glyph_bpp) {
  if (output_bpp == 4 && glyph_bpp == 4) return Shadow32From32;
  if (output_bpp == 2 && glyph_bpp == 4) return Shadow4444From32;
  if (output_bpp == 4 && glyph_bpp == 2) return Shadow32From4444;
  if (output_bpp == 2 && glyph_bpp == 2) return Shadow4444From4444;
  return nullptr;
}
