// scenelist.csv as the scene list reads it: skipped lines, missing and empty
// fields, numbers in decimal and hexadecimal, and fields cut to their places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/scene_list_file.h"

namespace {

// Holds the fields as std::string, so that entries compare by content and a mismatch prints
// readable text. The braces in the tables below follow the order label, text A, text B, number.
struct Expected {
  std::string label, a, b;
  int32_t number;
};

std::vector<Expected> Parsed(const std::string& text) {
  std::vector<Expected> out;
  for (const qnSceneListEntry& e : qn::ParseSceneList(text)) out.push_back({e.label, e.text_a, e.text_b, e.number});
  return out;
}

// Order counts: entry i is compared with expected i. The size check is an ASSERT because the loop
// indexes both vectors. A failed ASSERT leaves only this helper, so the caller goes on to its next
// case.
void ExpectEntries(const std::string& text, const std::vector<Expected>& expected) {
  const std::vector<Expected> got = Parsed(text);
  ASSERT_EQ(got.size(), expected.size()) << text;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].label, expected[i].label) << text;
    EXPECT_EQ(got[i].a, expected[i].a) << text;
    EXPECT_EQ(got[i].b, expected[i].b) << text;
    EXPECT_EQ(got[i].number, expected[i].number) << text;
  }
}

TEST(SceneListFile, LinesAndFields) {
  const struct {
    const char* what;
    // A std::string with an explicit length can carry a NUL in its middle. The NUL case passes 16
    // bytes: 5 for the first line, 1 for the NUL, and 5 for each of the two lines that must not
    // appear.
    std::string text;
    std::vector<Expected> entries;
  } cases[] = {
      {"two fields start the scene", "title,scene01\n", {{"title", "scene01", "", 0}}},
      {"four fields set a variable first", "title,hero,scene02,5\n", {{"title", "hero", "scene02", 5}}},
      {"a hexadecimal number", "t,a,b,0x1F\n", {{"t", "a", "b", 31}}},
      {"an empty number", "t,a,b,\n", {{"t", "a", "b", 0}}},
      {"a number that is no number", "t,a,b,x\n", {{"t", "a", "b", 0}}},
      {"comment, empty and comma lines", "// note\n\n,x,y\nok,s\n", {{"ok", "s", "", 0}}},
      {"a missing text A", "alone\nempty,\nfine,s\n", {{"fine", "s", "", 0}}},
      {"an empty label", ",s\n", {}},
      {"Windows line ends and no last line end", "a,s1\r\nb,s2", {{"a", "s1", "", 0}, {"b", "s2", "", 0}}},
      {"a slash that is no comment", "/x,s\n", {{"/x", "s", "", 0}}},
      {"the text ends at a NUL", std::string("a,s1\n\0b,s2\nc,s3\n", 16), {{"a", "s1", "", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectEntries(c.text, c.entries);
  }
}

TEST(SceneListFile, LongFieldsAreCutOnACharacterBoundary) {
  // 62 bytes and a double-byte character: the character does not fit the
  // 63 bytes a label holds, and is left out whole.
  const std::string label = std::string(62, 'L') + "\x82\xa0";
  // At 40 bytes this is too long and comes back as 31; text B has exactly 31 and comes back whole.
  const std::string a(40, 'a');
  const std::string b(31, 'b');
  ExpectEntries(label + "," + a + "," + b + ",7\n", {{std::string(62, 'L'), std::string(31, 'a'), b, 7}});
  // With single-byte characters all 63 bytes of the label are used, unlike the 62 above.
  ExpectEntries(std::string(100, 'x') + ",s\n", {{std::string(63, 'x'), "s", "", 0}});
}

}  // namespace
