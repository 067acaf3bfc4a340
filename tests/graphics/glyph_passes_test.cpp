/*
 * Checks the passes that draw a glyph's outline and shadow into another pixel block.
 * FindOutlinePass and FindShadowPass choose a function by bytes per pixel, output first and glyph
 * second, and give null for a pair they do not know. The function found takes the context, the
 * output view and the glyph view. The tests zero both blocks, set a few glyph pixels, run a pass
 * and read the output bytes back.
 */
#include "graphics/glyph_passes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A block with a guard band after it, so writes past the block show up.
struct GuardedBlock {
  std::vector<uint8_t> bytes;
  // Points into bytes, so a copied block would still have a view of the first one's storage.
  qnPixelView view;
  static constexpr size_t kGuard = 64;
  GuardedBlock(int32_t w, int32_t h, uint32_t bpp) {
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 2 bytes take (6 + 3) & ~3 = 8.
    uint32_t stride = (w * bpp + 3) & ~3u;
    bytes.assign(size_t(stride) * h + kGuard, 0xEE);
    std::fill(bytes.begin(), bytes.end() - kGuard, 0);
    view = {bytes.data(), w, h, stride, bpp};
  }
  // Holds for 4-byte pixels only, with alpha in byte 3; 16-bit blocks are indexed by hand in the
  // tests.
  uint8_t Alpha(int32_t x, int32_t y) const { return bytes[size_t(y) * view.stride + size_t(x) * 4 + 3]; }
  void SetAlpha(int32_t x, int32_t y, uint8_t a) { bytes[size_t(y) * view.stride + size_t(x) * 4 + 3] = a; }
  bool GuardIntact() const {
    for (size_t i = bytes.size() - kGuard; i < bytes.size(); ++i) {
      if (bytes[i] != 0xEE) return false;
    }
    return true;
  }
};

// Owns the scratch row that the effect context points to, so it must outlive each pass run with
// that context.
struct Context {
  std::vector<uint8_t> row = std::vector<uint8_t>(1024);
  qnGlyphEffectContext c;
  Context(int32_t dx, int32_t dy, int32_t size) {
    c.edge_color = 0x112233;
    c.dx = dx;
    c.dy = dy;
    c.size = size;
    c.row_buffer = row.data();
    c.row_buffer_size = row.size();
  }
};

TEST(GlyphPasses, OutlineOfOnePixelIsAThreeByThreeBlock) {
  GuardedBlock glyph(8, 8, 4), out(8, 8, 4);
  glyph.SetAlpha(4, 3, 255);
  Context ctx(1, 1, 24);
  ASSERT_EQ(FindOutlinePass(4, 4)(ctx.c, out.view, glyph.view), 1);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // With dx and dy of 1 the pixel at (4,3) spreads one step each way, to columns 3 to 5 and
      // rows 2 to 4.
      bool inside = x >= 3 && x <= 5 && y >= 2 && y <= 4;
      EXPECT_EQ(out.Alpha(x, y), inside ? 255 : 0) << x << "," << y;
    }
  }
  // Painted in the edge colour, blue in byte 0.
  const uint8_t* p = &out.bytes[3 * out.view.stride + 4 * 4];
  EXPECT_EQ(p[0], 0x33);
  EXPECT_EQ(p[1], 0x22);
  EXPECT_EQ(p[2], 0x11);
  // Weak alpha is summed, not spread at full strength.
  GuardedBlock faint(4, 4, 4), out2(4, 4, 4);
  faint.SetAlpha(1, 1, 10);
  FindOutlinePass(4, 4)(ctx.c, out2.view, faint.view);
  EXPECT_EQ(out2.Alpha(0, 0), 10);
  EXPECT_EQ(out2.Alpha(1, 1), 10);
}

TEST(GlyphPasses, OnlyThirtyTwoBitPairsHaveAnOutline) {
  // A pass exists for this pair but returns 0 when run, so a non-null pointer alone does not mean
  // an outline was drawn.
  EXPECT_NE(FindOutlinePass(2, 4), nullptr);
  GuardedBlock glyph(4, 4, 4), out(4, 4, 2);
  Context ctx(1, 1, 24);
  EXPECT_EQ(FindOutlinePass(2, 4)(ctx.c, out.view, glyph.view), 0);
  EXPECT_EQ(FindOutlinePass(3, 4), nullptr);
  EXPECT_NE(FindShadowPass(2, 2), nullptr);
  EXPECT_EQ(FindShadowPass(3, 4), nullptr);
}

TEST(GlyphPasses, ShadowOffsetsAreHalvedBelowSizeTwenty) {
  // Halving rounds up: 3 becomes 2, while 2 becomes 1. Size 20 itself keeps the full offset.
  EXPECT_EQ(EffectiveShadowOffset(3, 16), 2);
  EXPECT_EQ(EffectiveShadowOffset(2, 16), 1);
  EXPECT_EQ(EffectiveShadowOffset(3, 20), 3);

  GuardedBlock glyph(8, 8, 4), out(8, 8, 4);
  glyph.SetAlpha(1, 1, 200);
  // At size 16 the offsets (3,2) shrink to (2,1), which moves the glyph pixel from (1,1) to (3,2).
  Context ctx(3, 2, 16);
  ASSERT_EQ(FindShadowPass(4, 4)(ctx.c, out.view, glyph.view), 1);
  EXPECT_EQ(out.Alpha(3, 2), 200);
  int painted = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) painted += out.Alpha(x, y) != 0;
  }
  EXPECT_EQ(painted, 1);
}

TEST(GlyphPasses, ShadowAsLargeAsTheGlyphDrawsNothing) {
  GuardedBlock glyph(6, 6, 4), out(6, 6, 4);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) glyph.SetAlpha(x, y, 255);
  }
  // Size 24 keeps the offsets whole, so even the pixel at (0,0) would land on (6,6), just past the
  // last row and column.
  Context ctx(6, 6, 24);
  FindShadowPass(4, 4)(ctx.c, out.view, glyph.view);
  for (uint8_t b : std::vector<uint8_t>(out.bytes.begin(), out.bytes.end() - GuardedBlock::kGuard)) EXPECT_EQ(b, 0);
}

TEST(GlyphPasses, NibbleFormatsWidenAndNarrow) {
  // 4444 glyph nibble 8 (alpha 136) onto a 32-bit output: low nibble cleared.
  GuardedBlock glyph16(4, 4, 2), out32(4, 4, 4);
  // The second byte of a 4444 pixel carries alpha in its high nibble and red in its low one.
  glyph16.bytes[1 * glyph16.view.stride + 1 * 2 + 1] = 0x80;
  Context ctx(1, 1, 24);
  FindShadowPass(4, 2)(ctx.c, out32.view, glyph16.view);
  EXPECT_EQ(out32.Alpha(2, 2), 0x80);
  // 32-bit glyph alpha 200 onto a 4444 output: nibble 12, edge colour's high nibbles.
  GuardedBlock glyph32(4, 4, 4), out16(4, 4, 2);
  // 200 >> 4 is 12, and the offset of 1 puts the result at (1,1) of the output.
  glyph32.SetAlpha(0, 0, 200);
  FindShadowPass(2, 4)(ctx.c, out16.view, glyph32.view);
  const uint8_t* p = &out16.bytes[1 * out16.view.stride + 1 * 2];
  EXPECT_EQ(p[1], 0xC1);  // alpha 12, red 1
  EXPECT_EQ(p[0], 0x23);  // green 2, blue 3
}

// A glyph larger than the output, and offsets in either direction, write
// nothing outside the output.
TEST(GlyphPasses, OversizedGlyphsAndNegativeOffsetsStayInside) {
  GuardedBlock glyph(40, 40, 4), out(10, 10, 4);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) glyph.SetAlpha(x, y, 255);
  }
  // The offsets cover a negative shift, small ones and one larger than the 10-pixel output.
  // Earlier drawing stays in the output, as only the guard band is checked.
  for (int d : {-3, 1, 5, 12}) {
    Context ctx(d, d, 24);
    FindOutlinePass(4, 4)(ctx.c, out.view, glyph.view);
    FindShadowPass(4, 4)(ctx.c, out.view, glyph.view);
    EXPECT_TRUE(out.GuardIntact()) << d;
  }
  // A row buffer too small for the block refuses the outline.
  Context tiny(1, 1, 24);
  // Only the stated size shrinks, so the pass has to go by that number to refuse.
  tiny.c.row_buffer_size = 5;
  EXPECT_EQ(FindOutlinePass(4, 4)(tiny.c, out.view, glyph.view), 0);
}

}  // namespace
