#include "core/util_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Tokens(const char* list) {
  std::vector<std::string> out;
  for (int i = 0; const char* token = qn::GetNthToken(list, i); ++i) out.emplace_back(token);
  return out;
}

using List = std::vector<std::string>;

TEST(SplitTokens, Cases) {
  struct Case {
    std::string source;
    std::string separators;
    List tokens;
  } cases[] = {
      {",,a,,b,", ",", {"a", "b"}},
      {"  x y\tz ", " \t", {"x", "y", "z"}},
      {"", ",", {}},
      {",,,", ",", {}},
      // 0x5C as a trail byte is not the separator '\'.
      {"\x83\x5C\\\x95\x5C", "\\", {"\x83\x5C", "\x95\x5C"}},
  };
  for (const Case& c : cases) {
    char list[64];
    ASSERT_EQ(qn::SplitTokens(c.source.c_str(), c.separators.c_str(), list, sizeof(list)), 1) << c.source;
    EXPECT_EQ(Tokens(list), c.tokens) << c.source;
  }
  char list[8];
  EXPECT_EQ(qn::SplitTokens(nullptr, ",", list, sizeof(list)), 0);
  // "abc,def" needs 4 + 4 + 1 = 9 bytes.
  EXPECT_EQ(qn::SplitTokens("abc,def", ",", list, 8), 0);
  EXPECT_TRUE(Tokens(list).empty());
  char exact[9];
  EXPECT_EQ(qn::SplitTokens("abc,def", ",", exact, sizeof(exact)), 1);
}

TEST(SplitTokensKeepParens, Cases) {
  struct Case {
    std::string source;
    List tokens;
  } cases[] = {
      {"f(a, b) g", {"f", "(a, b)", "g"}},
      {"x(a(b)c)y", {"x", "(a(b)c)", "y"}},
      {"(open, never closed", {"(open, never closed"}},
      {"a  b", {"a", "b"}},
  };
  for (const Case& c : cases) {
    char list[64];
    ASSERT_EQ(qn::SplitTokensKeepParens(list, sizeof(list), c.source.c_str(), " ,"), 1) << c.source;
    EXPECT_EQ(Tokens(list), c.tokens) << c.source;
  }
  char small[6];
  EXPECT_EQ(qn::SplitTokensKeepParens(small, sizeof(small), "(abcdef)", " "), 0);
}

TEST(ReplaceAllText, Cases) {
  struct Case {
    std::string source, search, replacement, result;
  } cases[] = {
      {"aaa", "aa", "b", "ba"},  // left to right, no overlap
      {"a-b-c", "-", "--", "a--b--c"},
      {"abc", "", "x", "abc"},                 // an empty search copies
      {"\x83\x5C\\", "\\", "/", "\x83\x5C/"},  // the trail byte is left alone
  };
  for (const Case& c : cases) {
    char out[32];
    int length = qn::ReplaceAllText(out, sizeof(out), c.source.c_str(), c.search.c_str(), c.replacement.c_str());
    EXPECT_EQ(std::string(out), c.result) << c.source;
    EXPECT_EQ(length, static_cast<int>(c.result.size())) << c.source;
  }
  char small[5];
  EXPECT_EQ(qn::ReplaceAllText(small, sizeof(small), "a-b-c", "-", "--"), -1);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(qn::ReplaceAllText(small, sizeof(small), nullptr, "-", "--"), -1);
}

TEST(CompareAndFind, Cases) {
  EXPECT_EQ(qn::CompareText("abc", "abc"), 0);
  EXPECT_LT(qn::CompareText("abc", "abd"), 0);
  EXPECT_EQ(qn::CompareText("a\x81", "a\x41"), static_cast<signed char>(0x81) - 0x41);  // signed bytes
  EXPECT_GT(qn::CompareText("abc", "ab"), 0);
  EXPECT_EQ(qn::CompareBytes("a\x81", "a\x41", 2), 0x81 - 0x41);  // unsigned bytes
  EXPECT_EQ(qn::CompareBytes("abX", "abY", 2), 0);
  EXPECT_EQ(qn::FindText("lo", "hello"), 3);
  EXPECT_EQ(qn::FindText("x", "hello"), -1);
  EXPECT_EQ(qn::FindText(nullptr, "hello"), -1);
  EXPECT_EQ(qn::FindText("\\", "\x83\x5C\\"), 2);  // not inside "ソ"
}

TEST(CharactersAndCase, Cases) {
  EXPECT_EQ(qn::IsDoubleByteChar("\x83\x5C"), 1);
  EXPECT_EQ(qn::IsDoubleByteChar("\xFB\xFC"), 1);  // an extension-row character
  EXPECT_EQ(qn::IsDoubleByteChar("\x83"), 0);      // lead byte at the end
  EXPECT_EQ(qn::IsDoubleByteChar("A"), 0);
  EXPECT_EQ(qn::GetCharCode("\x95\x5C"), 0x955Cu);
  EXPECT_EQ(qn::GetCharCode("\xB1"), 0xB1u);
  EXPECT_EQ(qn::GetCharCode(nullptr), 0u);
  char text[] = "Ab\x82\x60Z\x83\x61";  // "Ａ" (82 60) and "ヂ" (83 61): trail bytes that look like letters
  EXPECT_EQ(qn::StrToLowerSjis(text), 7);
  EXPECT_STREQ(text, "ab\x82\x60z\x83\x61");
  EXPECT_EQ(qn::StrToUpperSjis(text), 7);
  EXPECT_STREQ(text, "AB\x82\x60Z\x83\x61");
  EXPECT_EQ(qn::MakeFourCharCode("RIFF"), 0x46464952u);
  EXPECT_EQ(qn::MakeFourCharCode("ab"), 0x6261u);
}

TEST(TextLines, Cases) {
  const char* text = "dir/archive\r\nsecond\nlast";
  char line[16];
  const char* next = qn::ReadTextLine(text, line, sizeof(line));
  EXPECT_STREQ(line, "dir/archive");
  EXPECT_EQ(qn::FindFirstSlash(line), line + 3);
  next = qn::ReadTextLine(next, line, sizeof(line));
  EXPECT_STREQ(line, "second");
  next = qn::ReadTextLine(next, line, sizeof(line));
  EXPECT_STREQ(line, "last");
  EXPECT_EQ(qn::ReadTextLine(next, line, sizeof(line)), nullptr);
  EXPECT_EQ(qn::ReadTextLine("much too long for it", line, 8), nullptr);
  EXPECT_EQ(qn::FindFirstSlash("none"), nullptr);
}

TEST(WideConversion, RoundTripAndLimits) {
  char16_t wide[256];
  ASSERT_EQ(qn::AnsiToWide(wide, "\x83\x5C\x87\x40~"), 4);  // "ソ①~" and the terminator
  EXPECT_EQ(std::u16string(wide), u"ソ①~");
  char back[8];
  EXPECT_EQ(qn::WideToAnsi(sizeof(back), wide, back), 6);
  EXPECT_STREQ(back, "\x83\x5C\x87\x40~");
  EXPECT_EQ(qn::WideToAnsi(5, wide, back), 0);
  EXPECT_EQ(qn::WideToAnsi(sizeof(back), u"\U0001F600", back), 0);
  std::string long_text(256, 'a');
  EXPECT_EQ(qn::AnsiToWide(wide, long_text.c_str()), 0);  // 257 units would not fit
}

}  // namespace
