/*
 * Checks that a font holder makes its font only when needed, and that a face list filters and
 * bounds its names. Setters change the description and mark the holder dirty only on a real
 * change; the next GetFont then creates the font, which the creation counter makes visible. Face
 * names are held in Shift-JIS, so literals are converted going in and listed names coming out. A
 * face list is filled by Enumerate, read by index and given back with Release.
 */
#include "graphics/font_holder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/font_face_list.h"
#include "platform/font/font.h"
#include "platform/os/text_codec.h"
#include "tests/support/sjis_text.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FontHolder, MakesTheFontOnlyAfterARealChange) {
  qnFontHolder holder;
  EXPECT_STREQ(holder.Description().face_name, qvrtest::Sjis("ＭＳ ゴシック").c_str());
  EXPECT_EQ(holder.Description().charset, 128);
  EXPECT_EQ(holder.Description().weight, 400);
  holder.SetHeight(-20);
  // The counter is not tied to this holder, so the test compares with a starting value instead of
  // expecting absolute counts.
  uint64_t before = pf::FontCreationCount();
  pf::Font* first = holder.GetFont();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(holder.GetFont(), first);
  EXPECT_EQ(pf::FontCreationCount(), before + 1);

  // These calls repeat the values already held, so none of them may cost a new font.
  holder.SetHeight(-20);
  holder.SetWeight(400);
  holder.SetQuality(0);
  holder.SetFaceName(qvrtest::Sjis("ＭＳ ゴシック").c_str());
  EXPECT_FALSE(holder.IsDirty());
  holder.GetFont();
  EXPECT_EQ(pf::FontCreationCount(), before + 1);

  holder.SetHeight(-24);
  EXPECT_TRUE(holder.IsDirty());
  holder.GetFont();
  EXPECT_EQ(pf::FontCreationCount(), before + 2);

  holder.DeleteFont();
  EXPECT_TRUE(holder.IsDirty());
  EXPECT_NE(holder.GetFont(), nullptr);
}

TEST(FontHolder, FaceNamesAreCutAtACharacterBoundary) {
  qnFontHolder holder;
  std::string exact(31, 'a');
  holder.SetFaceName(exact.c_str());
  EXPECT_EQ(std::string(holder.Description().face_name), exact);
  // 33 bytes go in and 31 come back, the longest name kept.
  holder.SetFaceName((exact + "bc").c_str());
  EXPECT_EQ(std::string(holder.Description().face_name), exact);
  // 30 bytes and a double-byte character: the character does not fit whole.
  std::string split = std::string(30, 'a') + qvrtest::Sjis("あ");
  // Cutting this 32-byte name at 31 would leave a lead byte without its trail byte, so both go and
  // 30 remain.
  holder.SetFaceName(split.c_str());
  EXPECT_EQ(std::string(holder.Description().face_name), std::string(30, 'a'));
}

std::vector<std::string> Names(const qnFontFaceList& list) {
  std::vector<std::string> names;
  char buffer[kFaceListSlotBytes];
  // GetName returns 0 past the last face, which ends the loop without consulting count.
  for (int i = 0; list.GetName(i, buffer); ++i) names.push_back(pf::SjisToUtf8Lossy(buffer));
  return names;
}

bool Has(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(FontFaceList, FixedPitchUnlessProportionalAllowed) {
  qnFontFaceList fixed;
  qnFontFaceList::Enumerate(0, &fixed, nullptr);
  auto names = Names(fixed);
  ASSERT_EQ(static_cast<int>(names.size()), fixed.count);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "ＭＳ ゴシック");
  EXPECT_TRUE(Has(names, "IPAゴシック"));
  EXPECT_FALSE(Has(names, "IPA Pゴシック"));
  EXPECT_FALSE(Has(names, "ＭＳ Ｐゴシック"));
  fixed.Release();
  EXPECT_EQ(fixed.names, nullptr);

  qnFontFaceList all;
  qnFontFaceList::Enumerate(1, &all, nullptr);
  names = Names(all);
  EXPECT_TRUE(Has(names, "IPA Pゴシック"));
  EXPECT_TRUE(Has(names, "ＭＳ Ｐゴシック"));
  char buffer[kFaceListSlotBytes];
  // Valid indexes run from 0 to count - 1; one past either end is refused.
  EXPECT_EQ(all.GetName(all.count, buffer), 0);
  EXPECT_EQ(all.GetName(-1, buffer), 0);
  all.Release();
}

TEST(FontFaceList, NoFacesGiveAnEmptyList) {
  qvrtest::TempDir empty;
  ASSERT_TRUE(pf::by_path::UseFontDirectoryOnly(empty.path()));
  qnFontFaceList list;
  qnFontFaceList::Enumerate(1, &list, nullptr);
  EXPECT_EQ(list.count, 0);
  char buffer[kFaceListSlotBytes];
  EXPECT_EQ(list.GetName(0, buffer), 0);
  list.Release();
  pf::by_path::UseFontDirectoryOnly("");
}

}  // namespace
