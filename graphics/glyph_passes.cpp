/*
 * Paints an outline or a drop shadow in the edge colour, with one routine per supported pair of
 * pixel depths. A caller picks a routine through the two Find functions and runs it on an output
 * and a glyph block. The shadow routines share one walker that keeps both positions inside the
 * blocks, and differ in how they sum and store alpha. The outline overwrites the output while the
 * shadows add to the alpha there, so a caller wanting both must run the outline first.
 */
#include "graphics/glyph_passes.h"

#include <algorithm>
#include <cstring>

namespace {

uint8_t* At(const qnPixelView& v, int32_t x, int32_t y) {
  return v.pixels + static_cast<size_t>(y) * v.stride + static_cast<size_t>(x) * v.bpp;
}

// Alpha on a 0 to 255 scale for either depth, so the passes can add the two: nibble 10 reads as
// 170, nibble 15 as 255.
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

// Keeps the top four bits of each colour byte: edge 0x804020 with alpha nibble 15 stores the bytes
// 0x42, 0xF8.
void Put4444(uint8_t* p, uint32_t alpha_nibble, uint32_t edge) {
  uint32_t r = (edge >> 20) & 0xF, g = (edge >> 12) & 0xF, b = (edge >> 4) & 0xF;
  p[0] = static_cast<uint8_t>(g << 4 | b);
  p[1] = static_cast<uint8_t>(alpha_nibble << 4 | r);
}

bool Usable(const qnPixelView& v) { return v.pixels && v.width > 0 && v.height > 0; }

// Sums the 3 x 3 neighbourhood in two passes, across and then down, holding the sum at 255 after
// each. A lone pixel of alpha 200 becomes a 3 x 3 block of 200. A row buffer that is too small
// gives 0 and leaves the output untouched.
int Outline32(const qnGlyphEffectContext& c, const qnPixelView& out, const qnPixelView& glyph) {
  if (!Usable(out) || !Usable(glyph)) return 1;
  const int32_t w = std::min(out.width, glyph.width), h = std::min(out.height, glyph.height);
  // Two rows of alpha: the row above (as it was before this pass) and the
  // current row, each with a zero on either side.
  const size_t line = static_cast<size_t>(w) + 2;
  if (!c.row_buffer || c.row_buffer_size < 2 * line) return 0;
  uint8_t* above = c.row_buffer;
  uint8_t* current = c.row_buffer + line;
  const uint8_t e0 = static_cast<uint8_t>(c.edge_color), e1 = static_cast<uint8_t>(c.edge_color >> 8),
                e2 = static_cast<uint8_t>(c.edge_color >> 16);
  // Across: each pixel takes the glyph's alpha summed with its left and right neighbours.
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* g = glyph.pixels + size_t(y) * glyph.stride + 3;
    current[0] = 0;
    current[w + 1] = 0;
    for (int32_t x = 0; x < w; ++x) current[x + 1] = g[size_t(x) * 4];
    uint8_t* o = out.pixels + size_t(y) * out.stride;
    // The zero on either side of the row lets the first and last pixel use the same sum. Colour is
    // written even where the alpha comes out 0.
    for (int32_t x = 0; x < w; ++x, o += 4) {
      uint32_t sum = uint32_t(current[x]) + current[x + 1] + current[x + 2];
      o[0] = e0;
      o[1] = e1;
      o[2] = e2;
      o[3] = static_cast<uint8_t>(std::min<uint32_t>(sum, 255));
    }
  }
  // Down: each pixel takes that sum with the rows above and below.
  std::memset(above, 0, line);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* o = out.pixels + size_t(y) * out.stride + 3;
    // The row below still holds its across sum because the walk goes downward. The last row has
    // none and adds 0.
    const uint8_t* below = y + 1 < h ? out.pixels + size_t(y + 1) * out.stride + 3 : nullptr;
    // The row is saved before it is overwritten, since the next row needs its across sum and not
    // the finished value.
    for (int32_t x = 0; x < w; ++x) current[x] = o[size_t(x) * 4];
    for (int32_t x = 0; x < w; ++x) {
      uint32_t sum = uint32_t(above[x]) + current[x] + (below ? below[size_t(x) * 4] : 0u);
      o[size_t(x) * 4] = static_cast<uint8_t>(std::min<uint32_t>(sum, 255));
    }
    // The saved row becomes the one above, and the older buffer is reused.
    std::swap(above, current);
  }
  return 1;
}

// Stands in for depth pairs that are valid but have no outline, so the caller can tell them from
// unsupported depths, which give null.
int NoOutline(const qnGlyphEffectContext&, const qnPixelView&, const qnPixelView&) { return 0; }

// Runs `step` for every glyph pixel whose shifted position lies inside both
// blocks, bottom row first, left to right.
template <typename Step>
int ForShadowPixels(const qnGlyphEffectContext& c, const qnPixelView& out, const qnPixelView& glyph, Step step) {
  if (!Usable(out) || !Usable(glyph)) return 1;
  const int32_t dx = EffectiveShadowOffset(c.dx, c.size), dy = EffectiveShadowOffset(c.dy, c.size);
  const int64_t w = std::min(out.width, glyph.width), h = std::min(out.height, glyph.height);
  // Source pixels whose shifted position falls outside are left out. With w = 10, dx = 3 walks x 0
  // to 6 and writes 3 to 9; dx = -3 walks 3 to 9 and writes 0 to 6. The 64-bit type keeps the
  // negation and subtraction from overflowing.
  const int64_t x0 = std::max<int64_t>(0, -int64_t(dx)), y0 = std::max<int64_t>(0, -int64_t(dy));
  const int64_t x1 = std::min<int64_t>(w, w - dx), y1 = std::min<int64_t>(h, h - dy);
  // With a positive dy the rows written lie below those still to be read, so Shadow32From32 does
  // not pick up shadow it has just painted.
  for (int64_t y = y1 - 1; y >= y0; --y) {
    for (int64_t x = x0; x < x1; ++x) {
      step(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + dx),
           static_cast<int32_t>(y + dy));
    }
  }
  return 1;
}

int Shadow32From32(const qnGlyphEffectContext& c, const qnPixelView& out, const qnPixelView& glyph) {
  return ForShadowPixels(c, out, glyph, [&](int32_t x, int32_t y, int32_t tx, int32_t ty) {
    // The output's own alpha at the unshifted pixel is added too, so an outline painted earlier
    // casts a shadow along with the glyph.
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
    // Keeps the top four bits of the sum, so a full 255 is stored as 240.
    Put32(At(out, tx, ty), a & 0xF0, c.edge_color);
  });
}

int Shadow4444From4444(const qnGlyphEffectContext& c, const qnPixelView& out, const qnPixelView& glyph) {
  return ForShadowPixels(c, out, glyph, [&](int32_t x, int32_t y, int32_t tx, int32_t ty) {
    // Widened nibbles are multiples of 17, so sums below the cap come back exact: 3 and 5 give 51
    // + 85 = 136, and 136 >> 4 is 8.
    uint32_t a = std::min<uint32_t>(Alpha(glyph, x, y) + Alpha(out, tx, ty), 255);
    Put4444(At(out, tx, ty), a >> 4, c.edge_color);
  });
}

}  // namespace

// Below size 20 an offset of 3 becomes 2, and 1 stays 1, so a small glyph keeps a visible shadow.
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
