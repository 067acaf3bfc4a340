// The font layer against the installed IPA fonts (fonts-ipafont-gothic and
// fonts-ipafont-mincho): figures as the engine expects them of its fonts.
#include "platform/font/font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/os/text_codec.h"
#include "tests/support/sjis_text.h"
#include "tests/support/temp_dir.h"

namespace {

struct FontDeleter {
  void operator()(pf::Font* f) const { pf::DeleteFont(f); }
};
using FontPtr = std::unique_ptr<pf::Font, FontDeleter>;

// A negative height asks for the em size in pixels, a positive one for the cell height. The result
// is null when no font can be found, which NoFontsInstalled relies on.
FontPtr Make(const std::string& face_utf8, int32_t height, int32_t weight = 400) {
  pf::FontDesc d;
  d.face = qvrtest::Sjis(face_utf8);
  d.height = height;
  d.weight = weight;
  d.quality = 4;
  return FontPtr(pf::CreateFont(d));
}

struct Glyph {
  pf::FontGlyphMetrics m;
  std::vector<uint8_t> bits;
  uint32_t size = 0;
};

// Asks twice: the first call, without a buffer, returns the size needed, and the second fills a
// buffer of that size. A size of 0 (no ink) or kGdiError skips the second call and leaves bits
// empty, so tests can look at size alone to tell these cases apart.
Glyph Render(pf::Font* font, uint16_t code) {
  Glyph g;
  g.size = pf::GetGlyphGray8(font, code, &g.m, nullptr, 0);
  if (g.size != 0 && g.size != pf::kGdiError) {
    g.bits.resize(g.size);
    EXPECT_EQ(pf::GetGlyphGray8(font, code, &g.m, g.bits.data(), g.size), g.size);
  }
  return g;
}

TEST(Font, AscentFollowsTheWindowsAscent) {
  // FreeType's own ascender gives 15, 22 and 29 for these sizes.
  const std::pair<int, int> cases[] = {{16, 14}, {24, 21}, {32, 28}};
  for (auto [size, ascent] : cases) {
    FontPtr f = Make("ＭＳ ゴシック", -size);
    ASSERT_TRUE(f);
    pf::FontTextMetrics tm;
    ASSERT_TRUE(pf::GetFontTextMetrics(f.get(), &tm));
    EXPECT_EQ(tm.ascent, ascent) << size;
  }
}

TEST(Font, GreyBitmapsWithPaddedRows) {
  FontPtr f = Make("ＭＳ ゴシック", -24);
  ASSERT_TRUE(f);
  Glyph a = Render(f.get(), qvrtest::SjisCode("あ"));
  ASSERT_GT(a.size, 0u);
  // Each row is rounded up to a multiple of 4 bytes: a box 22 wide and 21 high takes 24 bytes a
  // row, 504 in all.
  EXPECT_EQ(a.size, ((a.m.black_box_x + 3) & ~3u) * a.m.black_box_y);
  EXPECT_EQ(a.m.cell_inc_x, 24);
  EXPECT_GT(a.m.origin_y, 0);
  uint8_t top = 0;
  for (uint8_t v : a.bits) top = std::max(top, v);
  // An exact match catches both a 0..255 scale and a glyph that never reaches full ink.
  EXPECT_EQ(top, 64) << "levels run 0..64";

  // Dual-width face: ASCII and half-width katakana are half as wide; code
  // page 932 keeps 0x5C a backslash of half width and 0x815F its full-width form.
  EXPECT_EQ(Render(f.get(), 'A').m.cell_inc_x, 12);
  EXPECT_EQ(Render(f.get(), 0xB1).m.cell_inc_x, 12);
  EXPECT_EQ(Render(f.get(), 0x5C).m.cell_inc_x, 12);
  EXPECT_GT(Render(f.get(), 0x5C).size, 0u);
  EXPECT_EQ(Render(f.get(), 0x815F).m.cell_inc_x, 24);
  EXPECT_EQ(Render(f.get(), qvrtest::SjisCode("①")).m.cell_inc_x, 24);

  // No ink: spaces, and the user-defined area no font has.
  EXPECT_EQ(Render(f.get(), 0x20).size, 0u);
  EXPECT_EQ(Render(f.get(), 0x8140).size, 0u);
  // No ink is an answer of 0, not kGdiError, so text containing such a code can still be laid out.
  EXPECT_EQ(Render(f.get(), 0xF040).size, 0u);

  uint8_t small[4];
  pf::FontGlyphMetrics m;
  // A buffer that is too small is an error, not a partial copy.
  EXPECT_EQ(pf::GetGlyphGray8(f.get(), qvrtest::SjisCode("あ"), &m, small, sizeof(small)), pf::kGdiError);
  // A null font fails even when just the size is asked for.
  EXPECT_EQ(pf::GetGlyphGray8(nullptr, qvrtest::SjisCode("あ"), &m, nullptr, 0), pf::kGdiError);
}

TEST(Font, BoldIsSynthesisedOnePixelWider) {
  FontPtr regular = Make("ＭＳ ゴシック", -24);
  FontPtr bold = Make("ＭＳ ゴシック", -24, 700);
  Glyph r = Render(regular.get(), qvrtest::SjisCode("あ"));
  Glyph b = Render(bold.get(), qvrtest::SjisCode("あ"));
  // The advance grows from 24 to 25, and the text extent below must agree with it, or measured and
  // drawn text would drift apart.
  EXPECT_EQ(b.m.cell_inc_x, r.m.cell_inc_x + 1);
  EXPECT_GT(b.m.black_box_x, r.m.black_box_x);
  int32_t cx = 0, cy = 0;
  // The length counts bytes, not characters: 2 is one double-byte character.
  ASSERT_TRUE(pf::GetTextExtent(bold.get(), qvrtest::Sjis("あ").c_str(), 2, &cx, &cy));
  EXPECT_EQ(cx, 25);
}

TEST(Font, ExtentsAndPitchOfTheAliasedFaces) {
  FontPtr gothic = Make("ＭＳ ゴシック", -20);
  FontPtr proportional = Make("ＭＳ Ｐゴシック", -20);
  FontPtr mincho = Make("ＭＳ 明朝", -20);
  FontPtr unknown = Make("どこにもない書体", -20);
  ASSERT_TRUE(gothic && proportional && mincho && unknown);
  auto width = [](pf::Font* f, const std::string& utf8) {
    // The extents start at -1, so a call that leaves them unset cannot pass for a width of zero.
    int32_t cx = -1, cy = -1;
    std::string s = qvrtest::Sjis(utf8);
    EXPECT_TRUE(pf::GetTextExtent(f, s.c_str(), int(s.size()), &cx, &cy));
    return cx;
  };
  // Equal widths for a narrow and a wide letter show a fixed pitch; the proportional face must
  // differ on the same pair.
  EXPECT_EQ(width(gothic.get(), "i"), width(gothic.get(), "W"));
  EXPECT_LT(width(proportional.get(), "i"), width(proportional.get(), "W"));
  // At size 20 the full-width character takes 20 and the ASCII letter 10.
  EXPECT_EQ(width(gothic.get(), "あA"), 30);
  EXPECT_EQ(width(unknown.get(), "iW"), width(gothic.get(), "iW")) << "unknown faces fall back to the gothic face";
  EXPECT_EQ(width(mincho.get(), "漢"), 20);
}

TEST(Font, PositiveHeightIsTheCellHeight) {
  FontPtr f = Make("ＭＳ ゴシック", 32);
  pf::FontTextMetrics tm;
  ASSERT_TRUE(pf::GetFontTextMetrics(f.get(), &tm));
  // The cell height may come out between 31 and 33.
  EXPECT_NEAR(tm.height, 32, 1);
}

TEST(Font, EnumerationListsTheGameFacesFirst) {
  std::vector<pf::FontFamilyInfo> faces;
  pf::EnumFontFamilies([&](const pf::FontFamilyInfo& f) {
    faces.push_back(f);
    // Returning true keeps the enumeration going; the checks below need the whole list.
    return true;
  });
  ASSERT_FALSE(faces.empty());
  EXPECT_EQ(faces[0].full_name, qvrtest::Sjis("ＭＳ ゴシック"));
  // The mask keeps the pitch in the low four bits; the high four hold the family.
  EXPECT_EQ(faces[0].pitch_and_family & 0x0F, pf::kFixedPitch);
  // Both flags start false, so a face missing from the list fails the test just as one with the
  // wrong pitch does.
  bool gothic = false, pgothic = false;
  for (const auto& f : faces) {
    EXPECT_EQ(f.charset, pf::kShiftJisCharset);
    // 63 bytes and a terminator fill a 64-byte name field.
    EXPECT_LE(f.full_name.size(), 63u);
    if (f.full_name == qvrtest::Sjis("IPAゴシック")) gothic = (f.pitch_and_family & 0x0F) == pf::kFixedPitch;
    if (f.full_name == qvrtest::Sjis("IPA Pゴシック")) pgothic = (f.pitch_and_family & 0x0F) == pf::kVariablePitch;
  }
  EXPECT_TRUE(gothic);
  EXPECT_TRUE(pgothic);
}

TEST(Font, NoFontsInstalled) {
  qvrtest::TempDir empty;
  // The folder choice is not tied to any font object: Make and EnumFontFamilies both follow it
  // from here on.
  ASSERT_TRUE(pf::by_path::UseFontDirectoryOnly(empty.path()));
  EXPECT_FALSE(Make("ＭＳ ゴシック", -20));
  int listed = 0;
  // The comma expression counts the face and then returns true, so one listed face would not end
  // the count early.
  pf::EnumFontFamilies([&](const pf::FontFamilyInfo&) { return ++listed, true; });
  EXPECT_EQ(listed, 0);
  // The installed fonts must be back before the test ends, since later tests in the same process
  // create fonts too and the temporary folder goes away. The last check proves that they are.
  ASSERT_TRUE(pf::by_path::UseFontDirectoryOnly(""));
  EXPECT_TRUE(Make("ＭＳ ゴシック", -20));
}

}  // namespace
