// Blocks, conditional links, the line that runs next, and words of a line.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "script/string_variables.h"
#include "tests/uiscript/fe_source_fixture.h"

namespace {

using qvrtest::FeErrors;
using qvrtest::FeFiles;
using qvrtest::Sjis;

// Loads the lines (already normal: nothing in them changes) as one file.
void LoadLines(qnFEScriptSource& source, const std::vector<std::string>& lines) {
  // The size is passed along with the bytes. A failed ASSERT ends this helper but not the test
  // that called it.
  const std::string text = qvrauthor::FesText(lines);
  ASSERT_EQ(source.Load("t.fes", reinterpret_cast<const uint8_t*>(text.data()), text.size(), 1), 1);
}

// MAIN gathers both of its runs and numbers them as one block: header 0, "a" 1, the second header
// 2, "c" 3, with SUB's lines left out. A header's name is its first word, so "#MAIN again" still
// belongs to MAIN, and names are matched by case. Text ahead of the first header is in no block.
TEST(FeSourceBlocks, RepeatedHeadersContinueTheirBlock) {
  qnFEScriptSource source;
  LoadLines(source, {"pre", "#MAIN", "a", "#SUB", "b", "#MAIN again", "c"});
  EXPECT_EQ(source.HasBlock("MAIN"), 1);
  EXPECT_EQ(source.HasBlock("main"), 0);
  EXPECT_EQ(source.HasBlock("pre"), 0);
  ASSERT_EQ(source.BlockLength("MAIN"), 4);
  const char* main_lines[] = {"#MAIN", "a", "#MAIN again", "c"};
  for (int32_t n = 0; n < 4; ++n) {
    // With no buffer the stored line itself is returned; with one, the line is copied into it.
    EXPECT_STREQ(source.GetBlockLine("MAIN", n, nullptr, 0), main_lines[n]) << n;
    EXPECT_EQ(source.GetLineInfo("MAIN", n)->block_index, n) << n;
  }
  EXPECT_EQ(source.BlockLength("SUB"), 2);
  EXPECT_EQ(source.GetLineInfo("MAIN", 4), nullptr);
  EXPECT_EQ(source.GetLineInfo("MAIN", -1), nullptr);
  EXPECT_EQ(source.GetLineInfo("NONE", 0), nullptr);
  EXPECT_EQ(source.GetBlockLine("MAIN", 9, nullptr, 0), nullptr);
  // The header's later run links on from the earlier one.
  EXPECT_EQ(source.NextLine("MAIN", 1), 2);
  // The last line of the last run has nothing after it, and -1 ends the block.
  EXPECT_EQ(source.NextLine("MAIN", 3), -1);
}

TEST(FeSourceBlocks, ALaterLoadGoesInFrontAndTheIndexFollows) {
  qnFEScriptSource source;
  LoadLines(source, {"#A", "a1"});
  const std::string more = "#B\r\nb1\r\n";
  // The second load moves A's lines from places 0 and 1 to 2 and 3, so the block index has to move
  // with them for the lookups below to find "a1".
  ASSERT_EQ(source.Load("m.fes", reinterpret_cast<const uint8_t*>(more.data()), more.size(), 0), 1);
  EXPECT_EQ(qvrtest::AllLines(source), (std::vector<std::string>{"#B", "b1", "#A", "a1"}));
  EXPECT_STREQ(source.GetBlockLine("A", 1, nullptr, 0), "a1");
  EXPECT_STREQ(source.GetBlockLine("B", 1, nullptr, 0), "b1");
}

// The links expected of one line, as line numbers within its block with the header as 0; -1 means
// there is none.
struct Link {
  // The following line on the same level. For an "if" this is the line after its endif; the last
  // line of a branch has -1.
  int32_t next;
  // The "if" whose branches hold the line. The else and the endif count as inside the "if" they
  // belong to.
  int32_t enclosing_if;
  // First line of the branch taken when the condition holds.
  int32_t then_target;
  int32_t else_target;
};

struct LinkCase {
  const char* what;
  std::vector<std::string> lines;  // one block, its header first
  std::vector<Link> links;
  std::vector<std::pair<int32_t, int32_t>> next_lines;  // NextLine(n) answers
};

// GoogleTest finds this by its name and argument type when it prints a parameter; without it a
// failing case would be shown as raw bytes.
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.what; }

class LinkTable : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkTable, LinksEachLineOfTheBlock) {
  const LinkCase& c = GetParam();
  qnFEScriptSource source;
  LoadLines(source, c.lines);
  // Drops the "#" to get the block's name, which works because the headers in the table are single
  // words.
  const std::string block = c.lines[0].substr(1);
  // Stops here if the lengths differ, so that the loop compares a full row with each line.
  ASSERT_EQ(source.BlockLength(block.c_str()), static_cast<int32_t>(c.links.size())) << c.what;
  for (size_t i = 0; i < c.links.size(); ++i) {
    const qnFELineInfo* info = source.GetLineInfo(block.c_str(), static_cast<int32_t>(i));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->next, c.links[i].next) << c.what << " line " << i;
    EXPECT_EQ(info->enclosing_if, c.links[i].enclosing_if) << c.what << " line " << i;
    EXPECT_EQ(info->then_target, c.links[i].then_target) << c.what << " line " << i;
    EXPECT_EQ(info->else_target, c.links[i].else_target) << c.what << " line " << i;
  }
  for (const auto& [n, expected] : c.next_lines) {
    EXPECT_EQ(source.NextLine(block.c_str(), n), expected) << c.what << " after line " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, LinkTable,
                         ::testing::Values(LinkCase{"if, else, endif",
                                                    {"#A", "a", "if (c)", "b", "else", "d", "endif", "e"},
                                                    {{1, -1, -1, -1},
                                                     {2, -1, -1, -1},
                                                     {7, -1, 3, 5},
                                                     {-1, 2, -1, -1},
                                                     {-1, 2, -1, -1},
                                                     {-1, 2, -1, -1},
                                                     {-1, 2, -1, -1},
                                                     {-1, -1, -1, -1}},
                                                    {{3, 7}, {5, 7}, {7, -1}, {1, 2}}},
                                           LinkCase{"nested ifs without else",
                                                    {"#B", "if (x)", "if (y)", "a", "endif", "b", "endif", "c"},
                                                    {{1, -1, -1, -1},
                                                     {7, -1, 2, 7},
                                                     {5, 1, 3, 5},
                                                     {-1, 2, -1, -1},
                                                     {-1, 2, -1, -1},
                                                     {-1, 1, -1, -1},
                                                     {-1, 1, -1, -1},
                                                     {-1, -1, -1, -1}},
                                                    {{3, 5}, {5, 7}, {2, 5}}},
                                           LinkCase{"keywords in any case",
                                                    {"#F", "IF (x)", "a", "Else", "b", "ENDIF", "c"},
                                                    {{1, -1, -1, -1},
                                                     {6, -1, 2, 4},
                                                     {-1, 1, -1, -1},
                                                     {-1, 1, -1, -1},
                                                     {-1, 1, -1, -1},
                                                     {-1, 1, -1, -1},
                                                     {-1, -1, -1, -1}},
                                                    {{2, 6}, {4, 6}}},
                                           LinkCase{"an if as the block's last line has no targets",
                                                    {"#C", "a", "if (x)"},
                                                    {{1, -1, -1, -1}, {2, -1, -1, -1}, {-1, -1, -1, -1}},
                                                    {{2, -1}}},
                                           LinkCase{"an if whose branch runs to the block's end",
                                                    {"#E", "if (x)", "a"},
                                                    {{1, -1, -1, -1}, {-1, -1, 2, -1}, {-1, 1, -1, -1}},
                                                    {{2, -1}}},
                                           // The walk stops at an endif with no if; the lines after it end the
                                           // block when run instead of sending the run back to the header.
                                           LinkCase{
                                               "a stray endif ends the walk",
                                               {"#D", "a", "endif", "b"},
                                               {{1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
                                               {{1, -1}, {3, -1}}}));

TEST(FeSourceBlocks, DeepNestingIsLinkedWithoutRecursion) {
  std::vector<std::string> lines = {"#DEEP"};
  const int depth = 100000;
  for (int i = 0; i < depth; ++i) lines.push_back("if (x)");
  lines.push_back("a");
  for (int i = 0; i < depth; ++i) lines.push_back("endif");
  lines.push_back("z");
  qnFEScriptSource source;
  LoadLines(source, lines);
  const int32_t innermost = depth;
  EXPECT_EQ(source.GetLineInfo("DEEP", innermost)->then_target, depth + 1);
  EXPECT_EQ(source.GetLineInfo("DEEP", 1)->next, 2 * depth + 2);
  // After "a" the run steps onto the endif that closes the next "if" out.
  EXPECT_EQ(source.NextLine("DEEP", depth + 1), depth + 3);
}

// Each single space ends a word, so two in a row hold an empty word between them that still counts
// as found: word 1 of "a  b" is empty with result 1, and "b" is word 2. A space at the very end
// starts no further word, and a number below 0 finds nothing.
TEST(FeSourceWords, GetWordCountsSingleSpaces) {
  struct WordCase {
    const char* text;
    int32_t k;
    int result;
    const char* word;
  };
  const WordCase cases[] = {
      {"a bc d", 0, 1, "a"}, {"a bc d", 1, 1, "bc"}, {"a bc d", 2, 1, "d"}, {"a bc d", 3, 0, ""}, {"", 0, 0, ""},
      {"a ", 1, 0, ""},      {"a  b", 1, 1, ""},     {"a  b", 2, 1, "b"},   {"x", -1, 0, ""},
  };
  qnFEScriptSource source;
  for (const WordCase& c : cases) {
    // Starts filled so that leftovers show: a failed read has to empty the buffer too.
    char word[qn::kFEWordSize] = "junk";
    EXPECT_EQ(source.GetWord(c.text, c.k, word, sizeof word), c.result) << c.text << " " << c.k;
    EXPECT_STREQ(word, c.word) << c.text << " " << c.k;
    // The word is followed by two zero bytes, not one; with "junk" in the buffer, a missing second
    // zero would leave one of its letters here.
    EXPECT_EQ(word[std::strlen(word) + 1], '\0');
  }
  // The offset is that of the character after the second space. In "ab cd ef gh" the spaces are at
  // 2 and 5, giving 6; "ab cd " gives 6 as well, its very end, and a text without a second space
  // gives -1.
  EXPECT_EQ(qnFEScriptSource::OffsetAfterTwoWords("ab cd ef gh"), 6);
  EXPECT_EQ(qnFEScriptSource::OffsetAfterTwoWords("ab cd "), 6);
  EXPECT_EQ(qnFEScriptSource::OffsetAfterTwoWords("ab cd"), -1);
}

TEST(FeSourceWords, AWordOrLineTooLongForTheBufferIsReportedAndMissing) {
  FeErrors errors;
  qnFEScriptSource source;
  source.SetErrorCallback(FeErrors::Capture, &errors);
  char word[8];
  // With two closing zeros, eight bytes hold six characters: seven are refused and six fit. A word
  // too long is treated as missing, not cut. This text is no loaded line, so its report carries no
  // file name.
  EXPECT_EQ(source.GetWord("ab abcdefg", 1, word, sizeof word), 0);
  EXPECT_STREQ(word, "");
  EXPECT_EQ(source.GetWord("ab abcdef", 1, word, sizeof word), 1);
  EXPECT_STREQ(word, "abcdef");
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_EQ(errors.lines[0], Sjis("単語が長すぎます > ab abcdefg"));

  LoadLines(source, {"#A", "short", "longer line"});
  char line[8];
  EXPECT_EQ(source.GetBlockLine("A", 1, line, sizeof line), line);
  EXPECT_STREQ(line, "short");
  // A line that does not fit gives null instead of a shortened copy.
  EXPECT_EQ(source.GetBlockLine("A", 2, line, sizeof line), nullptr);
  ASSERT_EQ(errors.lines.size(), 2u);
  // The line is known, so the report names its file and line.
  EXPECT_EQ(errors.lines[1], Sjis("t.fes (3) : 行が長すぎます > longer line"));
  // Read again, the line is still missing, and not reported again.
  EXPECT_EQ(source.GetBlockLine("A", 2, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(errors.lines.size(), 2u);
}

// The same reference is met in each way of reading: raw by GetWord and by a line read without a
// buffer, expanded by GetWordExpanded and by a line copied into a buffer. The number ends at the
// first non-digit, so "x$str3y" becomes "xABCy".
TEST(FeSourceWords, StringVariablesExpandInWordsLinesAndKeywords) {
  qnStrVarTable vars;
  vars.Set(3, "ABC");
  vars.Set(5, "if");
  vars.Set(7, std::string(600, 'w').c_str());
  FeErrors errors;
  qnFEScriptSource source;
  source.SetErrorCallback(FeErrors::Capture, &errors);
  source.SetStrVarTable(&vars);
  LoadLines(source, {"#S", "x$str3y $str9 z", "$str5 (c)", "a", "endif", "long $str7"});

  char word[qn::kFEWordSize];
  const char* line = source.GetBlockLine("S", 1, nullptr, 0);
  EXPECT_STREQ(line, "x$str3y $str9 z");
  EXPECT_EQ(source.GetWordExpanded(line, 0, word, sizeof word), 1);
  EXPECT_STREQ(word, "xABCy");
  // Variable 9 was not set and expands to nothing, but its place in the line still counts as a
  // word.
  EXPECT_EQ(source.GetWordExpanded(line, 1, word, sizeof word), 1);
  EXPECT_STREQ(word, "");
  EXPECT_EQ(source.GetWord(line, 0, word, sizeof word), 1);
  EXPECT_STREQ(word, "x$str3y");
  char copy[qn::kFEWordSize];
  // The empty expansion leaves both of its spaces standing, so expanding does not shift the
  // numbers of the words after it.
  EXPECT_STREQ(source.GetBlockLine("S", 1, copy, sizeof copy), "xABCy  z");

  // A string variable holding "if" opens a conditional.
  EXPECT_EQ(source.GetLineInfo("S", 2)->then_target, 3);
  EXPECT_EQ(source.GetLineInfo("S", 2)->next, 5);

  EXPECT_TRUE(errors.lines.empty());
  // The raw line is short; it is the 600 characters put in for the variable that overflow the word
  // buffer. The read fails, empties the buffer and is reported once.
  EXPECT_EQ(source.GetWordExpanded(source.GetBlockLine("S", 5, nullptr, 0), 1, word, sizeof word), 0);
  EXPECT_STREQ(word, "");
  EXPECT_EQ(errors.lines.size(), 1u);
}

// Reading a line's words in turn gives what reading each by its number
// gives, string variables expanded, and stops where that first fails.
TEST(FeSourceWords, WordsReadInTurnAreTheWordsReadByNumber) {
  qnStrVarTable vars;
  vars.Set(3, "ABC");
  vars.Set(7, std::string(600, 'w').c_str());
  FeErrors errors;
  qnFEScriptSource source;
  source.SetErrorCallback(FeErrors::Capture, &errors);
  source.SetStrVarTable(&vars);
  // The lines cover empty words at the front and in the middle, a trailing space, an unset
  // variable, a Shift-JIS lead byte right before a "$", and a word that expands past the buffer.
  const char* lines[] = {"a bc d", "", "a ", "a  b", " a", "x$str3y $str9 z", "\x82\xa0 \x82$str3", "q long$str7 r"};
  for (const char* line : lines) {
    std::vector<std::string> by_number, in_turn;
    char word[qn::kFEWordSize];
    // Stops at the first number that fails, whether the line has ended or a word is too long, so
    // the "r" after the overlong word is in neither list.
    for (int32_t k = 0; source.GetWordExpanded(line, k, word, sizeof word); ++k) by_number.push_back(word);
    // NextWordExpanded keeps its place in this offset, so it has to start at 0 for each new line.
    size_t at = 0;
    while (source.NextWordExpanded(line, &at, word, sizeof word)) in_turn.push_back(word);
    EXPECT_EQ(in_turn, by_number) << line;
    EXPECT_STREQ(word, "") << line;
  }
  // One report from each way of reading, both for the overlong word; running out of words is not
  // an error.
  EXPECT_EQ(errors.lines.size(), 2u);
}

// A line of a hundred thousand words, read in turn: every word, in order.
TEST(FeSourceWords, ALongLinesWordsReadInTurnAreAllThere) {
  // Each number is followed by a space and "end" closes the line without one, which makes 100001
  // words, the last being number 100000.
  std::string line;
  for (int i = 0; i < 100000; ++i) line += std::to_string(i % 1000) + " ";
  line += "end";
  qnStrVarTable vars;
  qnFEScriptSource source;
  source.SetStrVarTable(&vars);
  char word[qn::kFEWordSize];
  size_t at = 0;
  int32_t count = 0;
  bool in_order = true;
  while (source.NextWordExpanded(line.c_str(), &at, word, sizeof word)) {
    // Gathered into one flag so that a mismatch gives a single failure instead of up to a hundred
    // thousand. The last word is no number and is checked by reading it on its own below.
    if (count < 100000) in_order = in_order && std::to_string(count % 1000) == word;
    ++count;
  }
  EXPECT_EQ(count, 100001);
  EXPECT_TRUE(in_order);
  EXPECT_STREQ(word, "");
  EXPECT_EQ(source.GetWord(line.c_str(), 100000, word, sizeof word), 1);
  EXPECT_STREQ(word, "end");
}

TEST(FeSourceWords, ErrorLinesNameFileAndLineAndAreNeverCut) {
  FeFiles files;
  FeErrors errors;
  files.Add("main.fes", {"#A", "", "b"});
  qnFEScriptSource source;
  qvrtest::Attach(source, files, errors);
  ASSERT_EQ(source.LoadFile("main.fes"), 1);
  const std::string long_text(2000, 'q');
  source.ReportLineError(1, "%s", long_text.c_str());
  // Two lines are stored, 0 and 1, so 2 and -1 both lie outside and the report names no file.
  // ReportError takes no line and adds no prefix.
  source.ReportLineError(2, "x");
  source.ReportLineError(-1, "y %d", 5);
  source.ReportError("plain %s", "z");
  ASSERT_EQ(errors.lines.size(), 4u);
  EXPECT_EQ(errors.lines[0], "main.fes (3) : " + long_text);
  EXPECT_EQ(errors.lines[1], "[NO FILE] (?) : x");
  EXPECT_EQ(errors.lines[2], "[NO FILE] (?) : y 5");
  EXPECT_EQ(errors.lines[3], "plain z");
}

}  // namespace
