#include "platform/os/ascii_case.h"

#include <gtest/gtest.h>

namespace {

TEST(EqualIgnoringAsciiCase, FoldsAsciiLettersAlone) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"on", "ON", true},       {"Visible", "vISIBLE", true},
      {"", "", true},           {"off", "of", false},  // a prefix is not the word
      {"stop", "stops", false}, {"@", "`", false},     // the bytes beside the letters are not folded
      {"[", "{", false},        {"\x82\x60scene", "\x82\x60SCENE", true},  // other bytes stand as they are
      {"\xC9", "\xE9", false},  // no letter beyond ASCII folds, whatever the locale
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(pf::EqualIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(StartsWithIgnoringAsciiCase, FoldsBothSides) {
  struct Case {
    const char* text;
    const char* prefix;
    bool starts;
  } cases[] = {
      {"HTTP://host", "http://", true},
      {"http://host", "HTTP://", true},
      {"anything", "", true},
      {"http", "http://", false},  // shorter than the prefix
      {"[x", "{x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::StartsWithIgnoringAsciiCase(c.text, c.prefix), c.starts) << c.text;
}

// The plain fold takes every byte for itself; the Shift-JIS one leaves the
// second byte of a double-byte character as it is, even where that byte is
// an ASCII capital's ("ア" 83 41 and "ャ" 83 61 are different characters).
TEST(AsciiFoldInSjis, LeavesTheTrailByteOfACharacterAlone) {
  struct Case {
    const char* a;
    const char* b;
    bool plain_equal;
    bool sjis_equal;
  } cases[] = {
      {"\x83\x41", "\x83\x61", true, false},  {"BGM\x83\x41", "bgm\x83\x41", true, true},
      {"\x83\x41X", "\x83\x41x", true, true},  // a letter after the character folds
      {"A\x83", "a\x83", true, true},          // a lead byte at the end is a byte of its own
      {"\x83\x41", "\x83\x42", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::EqualIgnoringAsciiCase(c.a, c.b), c.plain_equal) << c.a << " / " << c.b;
    EXPECT_EQ(pf::EqualIgnoringAsciiCaseInSjis(c.a, c.b), c.sjis_equal) << c.a << " / " << c.b;
    EXPECT_EQ(pf::EqualIgnoringAsciiCaseInSjis(c.b, c.a), c.sjis_equal) << c.b << " / " << c.a;
    // The lowered texts compare as the equality does.
    EXPECT_EQ(pf::LowerAsciiLetters(c.a) == pf::LowerAsciiLetters(c.b), c.plain_equal) << c.a << " / " << c.b;
    EXPECT_EQ(pf::LowerAsciiLettersInSjis(c.a) == pf::LowerAsciiLettersInSjis(c.b), c.sjis_equal)
        << c.a << " / " << c.b;
  }
  EXPECT_EQ(pf::LowerAsciiLettersInSjis("SE\x83\x41Voice"), "se\x83\x41voice");
  EXPECT_EQ(pf::LowerAsciiLetters("SE\x83\x41Voice"), "se\x83\x61voice");
}

}  // namespace
