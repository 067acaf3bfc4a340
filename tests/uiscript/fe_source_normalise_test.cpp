// What the loader makes of a plain-text script's lines before any block is
// read: comments, blanks, the "if(" spelling, parentheses and one-line
// conditionals, with each line keeping the number it had in its file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/uiscript/fe_source_fixture.h"

namespace {

using qvrtest::FeErrors;
using qvrtest::FeFiles;
using qvrtest::Sjis;

// Runs small plain-text scripts through the loader and checks both the rewritten lines and the
// file line number each one keeps. The table cases go through LoadFile with in-memory files, while
// the later tests mostly call Load with raw bytes, where the exact size, NULs and line breaks
// matter. Lines may be dropped or split on the way, so the index of a line in the source and its
// number in the file drift apart; the record behind LineInfo ties them together.
struct NormaliseCase {
  const char* what;
  std::vector<std::string> input;
  std::vector<std::pair<std::string, int>> expected;  // text and file line number
};

// Without this, GoogleTest would print a failing case as raw bytes or nested containers instead of
// its description.
void PrintTo(const NormaliseCase& c, std::ostream* out) { *out << c.what; }

class NormaliseTable : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseTable, GivesTheLinesWithTheirFileLineNumbers) {
  const NormaliseCase& c = GetParam();
  FeFiles files;
  FeErrors errors;
  // Add converts the UTF-8 input to Shift-JIS, which is why the expected texts below go through
  // Sjis before they are compared.
  files.Add("norm.fes", c.input);
  qnFEScriptSource source;
  qvrtest::Attach(source, files, errors);
  ASSERT_EQ(source.LoadFile("norm.fes"), 1);
  // A fatal check, because the loop indexes the source by the expected count and LineInfo is
  // dereferenced there.
  ASSERT_EQ(source.LineCount(), static_cast<int32_t>(c.expected.size())) << c.what;
  for (size_t i = 0; i < c.expected.size(); ++i) {
    const auto index = static_cast<int32_t>(i);
    EXPECT_EQ(source.LineText(index), Sjis(c.expected[i].first)) << c.what << " line " << i;
    EXPECT_EQ(source.LineInfo(index)->line, c.expected[i].second) << c.what << " line " << i;
    EXPECT_STREQ(source.LineInfo(index)->file, "norm.fes");
  }
  EXPECT_TRUE(errors.lines.empty());
}

// Each split "if" or "else" adds its own "endif": "else if(b) y" holds two, so two follow. An
// "else" with a statement also closes an "if" opened on an earlier line, hence the "endif"
// numbered 3. The stray ")" case fits a nesting count that goes to -1 and from there only back to
// 0, so spaces are never seen as inside parentheses. Only the first "if(" in a line gets its
// space.
INSTANTIATE_TEST_SUITE_P(
    Lines, NormaliseTable,
    ::testing::Values(
        NormaliseCase{"tabs and space runs", {"\t a\t\tb   c  "}, {{"a b c", 1}}},
        NormaliseCase{"line comment", {"a = 1 // note", "// whole line", "b"}, {{"a = 1", 1}, {"b", 3}}},
        NormaliseCase{"block comment inside a line", {"x /* c */ y"}, {{"x y", 1}}},
        NormaliseCase{
            "block comment across lines", {"a /* b", "all gone", "c */ d", "e"}, {{"a", 1}, {"d", 3}, {"e", 4}}},
        NormaliseCase{"// inside a block comment does not end it", {"a /* // */ b"}, {{"a b", 1}}},
        NormaliseCase{"empty and blank lines keep the numbering", {"a", "", "   ", "\t", "b"}, {{"a", 1}, {"b", 5}}},
        NormaliseCase{"if( at the start", {"if(#1==1)"}, {{"if (#1==1)", 1}}},
        NormaliseCase{"only the first \" if(\"", {"x if(a) if(b)"}, {{"x if (a) if(b)", 1}}},
        NormaliseCase{"spaces inside parentheses", {"#1 = ( #2 + ( 3 * 4 ) )"}, {{"#1 = (#2+(3*4))", 1}}},
        NormaliseCase{"a stray ')' keeps later spaces", {"a ) b ( c d ) (e f)"}, {{"a ) b ( c d ) (e f)", 1}}},
        NormaliseCase{"one-line if", {"if(a == 1) x = 1"}, {{"if (a==1)", 1}, {"x = 1", 1}, {"endif", 1}}},
        NormaliseCase{"nested one-line ifs",
                      {"if (a) if (b) c"},
                      {{"if (a)", 1}, {"if (b)", 1}, {"c", 1}, {"endif", 1}, {"endif", 1}}},
        NormaliseCase{"upper-case IF is split too", {"IF (a) x"}, {{"IF (a)", 1}, {"x", 1}, {"endif", 1}}},
        NormaliseCase{
            "if with only a condition stays", {"if (a)", "x", "endif"}, {{"if (a)", 1}, {"x", 2}, {"endif", 3}}},
        NormaliseCase{"one-line else closes the if",
                      {"if (a)", "x", "else y"},
                      {{"if (a)", 1}, {"x", 2}, {"else", 3}, {"y", 3}, {"endif", 3}}},
        NormaliseCase{"else if on one line",
                      {"else if(b) y"},
                      {{"else", 1}, {"if (b)", 1}, {"y", 1}, {"endif", 1}, {"endif", 1}}},
        NormaliseCase{"Shift-JIS text passes unchanged", {"表示 = \"ソ\"  // 能"}, {{"表示 = \"ソ\"", 1}}}));

TEST(FeSourceNormalise, ErrorsInASplitStatementNameTheLineItCameFrom) {
  FeFiles files;
  FeErrors errors;
  files.Add("split.fes", {"#MAIN", "", "if (a) x"});
  qnFEScriptSource source;
  qvrtest::Attach(source, files, errors);
  ASSERT_EQ(source.LoadFile("split.fes"), 1);
  ASSERT_EQ(source.LineCount(), 4);
  source.ReportLineError(2, "%s", "bad");
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_EQ(errors.lines[0], "split.fes (3) : bad");
}

TEST(FeSourceNormalise, PlainTextEndsAtItsFirstNulOrItsSize) {
  qnFEScriptSource source;
  // The length is given because building the string from the literal alone would stop at the
  // embedded NUL. The 8 bytes are "a", CR, LF, "b", NUL, "c", CR, LF.
  const std::string text("a\r\nb\0c\r\n", 8);
  ASSERT_EQ(source.Load("t.fes", reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0), 1);
  EXPECT_EQ(qvrtest::AllLines(source), (std::vector<std::string>{"a", "b"}));

  qnFEScriptSource cut;
  // Size 3 covers "x", the break and "y". The "z" behind it is in memory but must not appear.
  ASSERT_EQ(cut.Load("t.fes", reinterpret_cast<const uint8_t*>("x\ny\nz"), 3, 0), 1);
  EXPECT_EQ(qvrtest::AllLines(cut), (std::vector<std::string>{"x", "y"}));
}

TEST(FeSourceNormalise, LineBreaksOfEveryKindCountOnce) {
  qnFEScriptSource source;
  const std::string text = "a\rb\nc\r\n\r\nd\n";
  ASSERT_EQ(source.Load("t.fes", reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0), 1);
  ASSERT_EQ(source.LineCount(), 4);
  const int expected_numbers[] = {1, 2, 3, 5};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(source.LineInfo(i)->line, expected_numbers[i]) << i;
}

TEST(FeSourceNormalise, RecordsCarryTheFileNamePartCutOnACharacterBoundary) {
  qnFEScriptSource source;
  // 30 ASCII bytes, then a double-byte character that would end at byte 32.
  const std::string name = "sub\\" + std::string(30, 'n') + Sjis("表") + ".fes";
  ASSERT_EQ(source.Load(name.c_str(), reinterpret_cast<const uint8_t*>("x"), 1, 0), 1);
  // The folder is gone and the name stops before the double-byte character. A cut by bytes alone
  // could keep its lead byte 95 without the trail byte.
  EXPECT_EQ(std::string(source.LineInfo(0)->file), std::string(30, 'n'));

  qnFEScriptSource kanji;
  // Both ソ and 表 end in byte 5C, the code of a backslash. A bytewise search for the last separator
  // would cut inside 表 and lose the start of the name.
  const std::string folder = Sjis("ソフト\\表示.fes");
  ASSERT_EQ(kanji.Load(folder.c_str(), reinterpret_cast<const uint8_t*>("x"), 1, 0), 1);
  EXPECT_EQ(std::string(kanji.LineInfo(0)->file), Sjis("表示.fes"));
}

}  // namespace
