// The glyph renderer with the installed gothic face. Placement, rectangle and
// colour rules are exact; pixel shapes are compared against the font's own
// bitmap or, for the few golden glyphs, with a tolerance.
#include "graphics/glyph_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/font/font.h"
#include "platform/os/text_codec.h"
#include "tests/graphics/glyph_test_util.h"
#include "tests/support/sjis_text.h"

namespace {

using glyphtest::WorkPixel;

// Each test renders Shift-JIS characters through a qnGlyphRenderer and judges the work image,
// whose alpha byte holds the glyph's coverage. FontGlyph fetches the same character straight from
// the renderer's font, which gives an expected value for position and coverage. The style tests
// first copy a plain render, because the next RenderChar reuses the work image, and then compare
// the styled render with that copy. The golden tests at the end reduce the image to cell averages,
// so small differences in rasterising don't fail them.
bool WorkIsZero(const qnGlyphRenderer& r) {
  const qnPixelView& v = r.WorkImage();
  for (size_t i = 0; i < size_t(v.stride) * v.height; ++i) {
    if (v.pixels[i]) return false;
  }
  return true;
}

// The font's own view of the glyph, as the renderer asks for it.
struct FontGlyph {
  // Constructing one sets the height of the renderer's own font, and it reads the face selected at
  // that moment, so a test that changes the face must do so first.
  pf::FontGlyphMetrics m;
  pf::FontTextMetrics tm;
  std::vector<uint8_t> bits;
  uint32_t pitch = 0;
  FontGlyph(qnGlyphRenderer& r, int size, uint16_t code) {
    r.FontHolder().SetHeight(-size);
    pf::Font* f = r.FontHolder().GetFont();
    EXPECT_TRUE(pf::GetFontTextMetrics(f, &tm));
    // The first call has no buffer and only answers the byte count; the second fills the buffer of
    // that size.
    uint32_t n = pf::GetGlyphGray8(f, code, &m, nullptr, 0);
    bits.resize(n);
    pf::GetGlyphGray8(f, code, &m, bits.data(), n);
    // Rows of the grey bitmap are padded to four bytes: a black box 21 wide has a pitch of 24.
    pitch = (m.black_box_x + 3) & ~3u;
  }
  // Levels run from 0 to 64, not to 255. The caller keeps col and row inside the black box, as
  // nothing is checked here.
  int Grey(int col, int row) const { return bits[size_t(row) * pitch + col]; }
};

TEST(GlyphRenderer, SpacesDrawNothing) {
  qnGlyphRenderer r(128, 128);
  // Leaves ink in the work image, so the zero checks below prove that a space clears it and not
  // merely that it was never drawn on.
  r.RenderChar(24, qvrtest::SjisCode("あ"), {}, false, false);
  // The single-byte space and the double-byte one of Shift-JIS. Both style flags are on, so
  // neither shadow nor outline may appear around nothing.
  for (uint16_t space : {uint16_t(0x20), uint16_t(0x8140)}) {
    qnGlyphRect rect = r.RenderChar(24, space, {true, true}, false, false);
    EXPECT_TRUE(rect.Empty());
    EXPECT_TRUE(WorkIsZero(r));
  }
  // A code no font has draws nothing either.
  EXPECT_TRUE(r.RenderChar(24, 0xF040, {}, false, false).Empty());
}

TEST(GlyphRenderer, PlainGlyphIsTheColouredCoverage) {
  qnGlyphRenderer r(128, 128);
  r.SetTextColor(0x11, 0x22, 0x33);
  const uint16_t code = qvrtest::SjisCode("あ");
  FontGlyph g(r, 24, code);
  qnGlyphRect rect = r.RenderChar(24, code, {}, false, false);
  // The glyph sits one pixel in from the left and top. The row comes from the ascent less the
  // height of the box's top above the baseline.
  const int gx = g.m.origin_x + 1, gy = g.tm.ascent - g.m.origin_y + 1;
  EXPECT_EQ(rect.x, 0);
  EXPECT_EQ(rect.y, 0);
  // The rectangle starts at the image's corner, not at the ink, so it includes the left bearing:
  // with origin_x 2 and a box 20 wide, gx is 3 and the width 26.
  EXPECT_EQ(rect.w, gx + int(g.m.black_box_x) + 3);  // + 1 + dx + 1
  EXPECT_EQ(rect.h, gy + int(g.m.black_box_y) + 3);
  EXPECT_EQ(r.Advance(), 24);
  for (uint32_t row = 0; row < g.m.black_box_y; ++row) {
    for (uint32_t col = 0; col < g.m.black_box_x; ++col) {
      const uint8_t* p = WorkPixel(r, gx + col, gy + row);
      // Scales level 0..64 to alpha 0..255, rounding down: 64 gives 255, 32 gives 127.
      ASSERT_EQ(p[3], g.Grey(col, row) * 255 / 64) << col << "," << row;
      if (p[3]) {
        // Text colour bytes 0 and 2 change places.
        ASSERT_EQ(p[0], 0x33);
        ASSERT_EQ(p[1], 0x22);
        ASSERT_EQ(p[2], 0x11);
      }
    }
  }
  EXPECT_EQ(WorkPixel(r, gx - 1, gy)[3], 0);
  r.RenderChar(24, 'A', {}, false, false);
  // A single-byte character advances half the size, a double-byte one the full size.
  EXPECT_EQ(r.Advance(), 12);
}

TEST(GlyphRenderer, BoldDoublesEveryLevel) {
  qnGlyphRenderer r(128, 128);
  const uint16_t code = qvrtest::SjisCode("永");
  r.RenderChar(24, code, {}, false, false);
  std::vector<uint8_t> plain(r.WorkImage().pixels, r.WorkImage().pixels + r.WorkImage().stride * 128);
  r.RenderChar(24, code, {}, true, false);
  // Both counters must end above zero, or the glyph had no pixels that exercise plain doubling or
  // the cap at 255.
  int seen_partial = 0, seen_saturated = 0;
  for (size_t i = 3; i < plain.size(); i += 4) {
    EXPECT_EQ(r.WorkImage().pixels[i], std::min(2 * plain[i], 255));
    seen_partial += plain[i] > 0 && plain[i] < 128;
    // Half coverage and more (level 33, alpha 131, upwards) becomes opaque.
    seen_saturated += plain[i] >= 128 && plain[i] < 255 && r.WorkImage().pixels[i] == 255;
  }
  EXPECT_GT(seen_partial, 0);
  EXPECT_GT(seen_saturated, 0);
}

TEST(GlyphRenderer, FixedCellsCentreANarrowGlyph) {
  qnGlyphRenderer r(128, 128);
  std::string face;
  pf::Utf8ToSjis("ＭＳ Ｐゴシック", face);
  r.FontHolder().SetFaceName(face.c_str());
  FontGlyph g(r, 24, 'i');
  // The half-width cell at size 24 is 12 pixels; a glyph that already filled it would leave
  // nothing to centre.
  ASSERT_LT(g.m.cell_inc_x, 12);
  // Scans column by column, so the first hit is the leftmost ink at whatever height; -1 means a
  // blank image.
  auto first_inked_column = [&] {
    for (int x = 0; x < 128; ++x) {
      for (int y = 0; y < 128; ++y) {
        if (WorkPixel(r, x, y)[3]) return x;
      }
    }
    return -1;
  };
  r.RenderChar(24, 'i', {}, false, false);
  int loose = first_inked_column();
  r.RenderChar(24, 'i', {}, false, true);
  int centred = first_inked_column();
  // Centring moves the glyph by half the unused cell width, rounded down: an advance of 7 leaves
  // 5, a shift of 2.
  EXPECT_EQ(centred - loose, (12 - g.m.cell_inc_x) / 2);
}

TEST(GlyphRenderer, OutlineSurroundsEveryGlyphPixel) {
  qnGlyphRenderer r(128, 128);
  r.SetEdgeColor(0x11, 0x22, 0x33);
  const uint16_t code = qvrtest::SjisCode("永");
  r.RenderChar(24, code, {}, false, false);
  std::vector<uint8_t> plain(r.WorkImage().pixels, r.WorkImage().pixels + r.WorkImage().stride * 128);
  // The second style flag is the outline, the first the shadow.
  r.RenderChar(24, code, {false, true}, false, false);
  auto plain_alpha = [&](int x, int y) { return plain[size_t(y) * r.WorkImage().stride + x * 4 + 3]; };
  int outline_only = 0;
  // Stops one pixel short of each border so that the 3 x 3 neighbourhood stays inside the image.
  for (int y = 1; y < 127; ++y) {
    for (int x = 1; x < 127; ++x) {
      if (!plain_alpha(x, y)) continue;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) EXPECT_GT(WorkPixel(r, x + dx, y + dy)[3], 0);
      }
    }
  }
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      // Keeps only pixels the outline added; where the plain glyph has coverage, text and edge
      // colours may mix.
      if (plain_alpha(x, y) || !WorkPixel(r, x, y)[3]) continue;
      ++outline_only;
      // The edge colour keeps its own byte order.
      EXPECT_EQ(WorkPixel(r, x, y)[0], 0x33);
      EXPECT_EQ(WorkPixel(r, x, y)[2], 0x11);
    }
  }
  EXPECT_GT(outline_only, 0);
}

TEST(GlyphRenderer, ShadowLiesOnePixelRightAndDown) {
  qnGlyphRenderer r(128, 128);
  r.SetTextColor(255, 255, 255);
  r.SetEdgeColor(0, 0, 0);
  const uint16_t code = qvrtest::SjisCode("一");
  r.RenderChar(24, code, {}, false, false);
  std::vector<uint8_t> plain(r.WorkImage().pixels, r.WorkImage().pixels + r.WorkImage().stride * 128);
  r.RenderChar(24, code, {true, false}, false, false);
  auto plain_alpha = [&](int x, int y) { return plain[size_t(y) * r.WorkImage().stride + x * 4 + 3]; };
  int checked = 0;
  for (int y = 0; y < 127; ++y) {
    for (int x = 0; x < 127; ++x) {
      // Wants a fully opaque glyph pixel whose lower right neighbour is empty in the plain render.
      // Whatever appears there comes from the shadow alone, so it must be opaque and in the black
      // edge colour.
      if (plain_alpha(x, y) != 255 || plain_alpha(x + 1, y + 1) != 0) continue;
      const uint8_t* p = WorkPixel(r, x + 1, y + 1);
      EXPECT_EQ(p[3], 255);
      EXPECT_EQ(p[0], 0);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(GlyphRenderer, OversizedGlyphsStayInsideTheWorkImage) {
  qnGlyphRenderer r(64, 64);
  // With shadow, outline and bold all on, the returned rectangle must still be cut to the 64 x 64
  // image, even at sizes several times larger.
  for (int size : {61, 126, 300, 512}) {
    qnGlyphRect rect = r.RenderChar(size, qvrtest::SjisCode("永"), {true, true}, true, false);
    EXPECT_LE(rect.w, 64);
    EXPECT_LE(rect.h, 64);
  }
}

// Golden glyphs: mean alpha of 4 x 4 cells over the first 32 x 32 pixels,
// pinned to the installed gothic face and compared within a tolerance.
std::vector<int> CellMeans(const qnGlyphRenderer& r) {
  std::vector<int> cells;
  for (int cy = 0; cy < 8; ++cy) {
    for (int cx = 0; cx < 8; ++cx) {
      int sum = 0;
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) sum += WorkPixel(r, cx * 4 + x, cy * 4 + y)[3];
      }
      cells.push_back(sum / 16);
    }
  }
  return cells;
}

// The size check returns early, before the loop could index past the shorter list. A golden 98
// accepts 58 to 138, and a failure prints the whole measured list.
void ExpectNear(const std::vector<int>& got, const std::vector<int>& golden) {
  ASSERT_EQ(got.size(), golden.size());
  std::string dump;
  for (int v : got) dump += std::to_string(v) + ",";
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], golden[i], 40) << "cell " << i << "\n" << dump;
}

TEST(GlyphRendererGolden, Plain) {
  qnGlyphRenderer r(128, 128);
  r.RenderChar(24, qvrtest::SjisCode("あ"), {}, false, false);
  ExpectNear(CellMeans(r), {0, 0, 25, 0,   0,   0,  0,   0, 0, 98, 171, 101, 54, 0,  0,   0, 0, 1, 135, 127, 89, 2,   0,
                            0, 0, 91, 143, 119, 30, 106, 0, 0, 16, 102, 175, 20, 27, 110, 0, 0, 5, 110, 54,  54, 103, 5,
                            0, 0, 0,  0,   0,   0,  0,   0, 0, 0,  0,   0,   0,  0,  0,   0, 0, 0});
}

// Shadow and outline together. The cells of 255 are solid, for example cell 11, which covers x
// 12..15, y 4..7.
TEST(GlyphRendererGolden, OutlineAndShadow) {
  qnGlyphRenderer r(128, 128);
  r.RenderChar(24, qvrtest::SjisCode("永"), {true, true}, false, false);
  ExpectNear(CellMeans(r),
             {0,  3,   149, 93,  2,   0,   0,   0,   0, 106, 243, 255, 112, 41,  0,   0,   69, 216, 255, 255, 236, 215,
              0,  0,   53,  199, 255, 255, 253, 51,  0, 0,   58,  242, 236, 255, 235, 198, 26, 0,   144, 240, 239, 255,
              40, 191, 77,  0,   1,   6,   112, 118, 0, 0,   0,   0,   0,   0,   0,   0,   0,  0,   0,   0});
}

}  // namespace
