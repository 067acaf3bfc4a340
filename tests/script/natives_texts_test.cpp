// The text and list natives (13-26, 37-49, 392), each called by a script.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/script/library_natives_fixture.h"
#include "tests/support/sjis_text.h"

namespace {

using qvrtest::Sjis;

// The tests run text and list natives inside small scripts and compare the pushed answer and the
// bytes left in script memory. Run takes a native's number, its arguments, the texts to place by
// address and, where given, script lines that run before the call, such as those that set G8 for a
// reference to expand. CallLines and RunBody chain calls in one script, so that a list split by
// one native can be read by the next. Results often go over older text, so that leftovers show.
class TextNatives : public qvrtest::LibraryNatives {};

TEST_F(TextNatives, EveryNumberOfTheFamilyIsBuilt) {
  for (uint32_t n = 13; n <= 49; ++n) {
    if (n >= 27 && n <= 36 && n != 37) continue;  // memory and files
    EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
  }
  EXPECT_FALSE(qn::IsScriptNativeStub(392));
}

TEST_F(TextNatives, CopyAndAppendPlainOrExpanded) {
  struct Case {
    const char* what;
    uint32_t native;
    const char* destination;  // the text at 200 before the call
    const char* text;         // the text at 100
    const char* expected;
  };
  const Case cases[] = {
      {"copy", 13, "zzzzzz", "abc", "abc"},
      {"copy keeps a reference as it is", 13, "", "n=%d[G8]", "n=%d[G8]"},
      {"copy of the expansion", 14, "zzzzzz", "n=%d[G8]", "n=42"},
      {"append", 15, "ab", "cd", "abcd"},
      {"append to the empty text", 15, "", "cd", "cd"},
      {"append of the expansion", 16, "n", "=%d[G8]", "n=42"},
  };
  for (const Case& c : cases) {
    const int32_t pushed = Run(c.native, {200, 100}, {{100, c.text}, {200, c.destination}}, "  set G8 42\n  drop\n");
    EXPECT_EQ(Text(200), c.expected) << c.what;
    EXPECT_EQ(pushed, 200) << c.what;  // the destination's address
    // Two zero bytes must follow the text: "abc" over "zzzzzz" clears 203 and 204, and a single
    // end byte would leave a 'z' at 204.
    EXPECT_EQ(Bytes(200 + std::strlen(c.expected), 2), std::string(2, '\0')) << c.what;
  }
}

TEST_F(TextNatives, OversizedCopiesAreCutAtTheEndOfTheDataArea) {
  const uint32_t near_end = kDataSize - 6;
  Run(13, {near_end, 100}, {{100, "abcdefghij"}});
  // Six bytes are left and two of them go to the end zeros, so four of the ten characters remain.
  EXPECT_EQ(Bytes(near_end, 6), std::string("abcd\0\0", 6));
  // A double-byte character is never split by the cut.
  Run(13, {near_end, 100}, {{100, Sjis("abcあ")}});
  EXPECT_EQ(Bytes(near_end, 6), std::string("abc\0\0", 5) + '\0');
  // Appending behind a text that fills its space leaves it as it is.
  Run(15, {near_end, 100}, {{100, "xyz"}},
      "  push " + std::to_string(near_end) + "\n  push 0x41\n  push 6\n  native 36 12\n");
  // Native 36 has filled all six bytes with 'A' and left no end zero, so there is no room to
  // append.
  EXPECT_EQ(Bytes(near_end, 6), "AAAAAA");
  // An address outside script memory is written nowhere.
  EXPECT_EQ(Run(13, {0x7FFFFF00u, 100}, {{100, "abc"}}), 0x7FFFFF00);
}

TEST_F(TextNatives, LengthsAndCharacterCounts) {
  EXPECT_EQ(Run(17, {100}, {{100, Sjis("aあ")}}), 3);
  EXPECT_EQ(Run(18, {100}, {{100, "%d[G8]"}}, "  set G8 12345\n  drop\n"), 5);
  EXPECT_EQ(Run(47, {100}, {{100, Sjis("あいa")}}), 3);
  // 47 and 48 count characters where 17 and 18 count bytes: "あ-7" is four bytes but three
  // characters.
  EXPECT_EQ(Run(48, {100}, {{100, Sjis("あ%d[G8]")}}, "  set G8 -7\n  drop\n"), 3);
  EXPECT_EQ(Run(47, {100}, {{100, ""}}), 0);
}

TEST_F(TextNatives, ComparisonsAndTheirOrder) {
  struct Case {
    uint32_t native;
    const char* a;
    const char* b;
    int sign;
  };
  // 19 sets B against A and 20 sets A against B; 21 and 22 do the same without regard to letter
  // case. For "ab" and "abc", 19 sets 'c' against the end zero and answers above 0.
  const Case cases[] = {
      {19, "abc", "abd", 1},     {19, "abd", "abc", -1}, {19, "same", "same", 0},   {19, "ab", "abc", 1},
      {20, "abc", "abd", -1},    {20, "abd", "abc", 1},  {20, "same", "same", 0},   {21, "ABC", "abd", 1},
      {21, "Hello", "hELLO", 0}, {22, "ABC", "abd", -1}, {22, "Hello", "hELLO", 0},
  };
  for (const Case& c : cases) {
    const int32_t result = Run(c.native, {100, 300}, {{100, c.a}, {300, c.b}});
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.native << " " << c.a << " " << c.b;
  }
  // 19 answers the difference of the first differing bytes of B and A.
  EXPECT_EQ(Run(19, {100, 300}, {{100, "abc"}, {300, "abf"}}), 'f' - 'c');
}

TEST_F(TextNatives, CutsByBytesAndByCharacters) {
  struct Case {
    uint32_t native;
    std::string text;
    int32_t limit;
    std::string kept;
  };
  // 23 counts bytes and keeps one for the end zero, so a limit of 2 leaves "a" of "abc" and a
  // limit of 3 has room for あ. 24 counts characters, with nothing set aside. Limits of 0 or less
  // empty the text.
  const Case cases[] = {
      {23, Sjis("あa"), 2, ""},  // the double-byte character would end at the limit
      {23, Sjis("あa"), 3, Sjis("あ")},
      {23, "abc", 2, "a"},
      {23, "abc", 10, "abc"},
      {23, "abc", 0, ""},
      {23, "abc", -5, ""},
      {24, Sjis("あa"), 1, Sjis("あ")},
      {24, Sjis("あa"), 0, ""},
      {24, "abc", 5, "abc"},
      {24, "abc", -1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.native, {100, static_cast<uint32_t>(c.limit)}, {{100, c.text}}),
              static_cast<int32_t>(c.kept.size()))
        << c.native << " " << c.limit;
    EXPECT_EQ(Text(100), c.kept) << c.native << " " << c.limit;
  }
}

TEST_F(TextNatives, NumbersFromTexts) {
  struct Case {
    const char* text;
    int32_t value;
  };
  for (const Case& c : {Case{"-42abc", -42}, Case{"0x1F", 31}, Case{"abc", 0}, Case{"+7", 7}, Case{"", 0}}) {
    EXPECT_EQ(Run(25, {100}, {{100, c.text}}), c.value) << c.text;
  }
  EXPECT_EQ(Run(25, {100}, {{100, "%d[G8]"}}, "  set G8 -99\n  drop\n"), -99);

  // 26 pushes the float's bits as a word, so they are reinterpreted here, not converted.
  auto parse = [&](const char* text) { return qn::AsFloat(static_cast<uint32_t>(Run(26, {100}, {{100, text}}))); };
  EXPECT_EQ(parse("1.5"), 1.5f);
  EXPECT_EQ(parse("-0.25e2"), -25.0f);
  EXPECT_EQ(parse("abc"), 0.0f);
  // Out of range and special values convert without a fault.
  EXPECT_EQ(parse("1e999"), std::numeric_limits<float>::infinity());
  // -1e60 still fits a double and only overflows when narrowed to float; 1e999 is too large for
  // either.
  EXPECT_EQ(parse("-1e60"), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(parse("nan")));
}

TEST_F(TextNatives, ThousandsGrouping) {
  struct Case {
    int32_t value;
    uint32_t plus;
    const char* text;
  };
  // The plus flag marks only values above 0: 5 becomes "+5", while 0 and -5 gain nothing.
  // INT32_MIN has no positive counterpart in 32 bits, so negating it as an int32_t to get its
  // digits would overflow.
  const Case cases[] = {
      {123456, 0, "123,456"},
      {-1000, 0, "-1,000"},
      {0, 0, "0"},
      {0, 1, "0"},
      {5, 1, "+5"},
      {1000000, 1, "+1,000,000"},
      {999, 0, "999"},
      {-5, 1, "-5"},
      {INT32_MIN, 0, "-2,147,483,648"},
      {INT32_MAX, 1, "+2,147,483,647"},
  };
  for (const Case& c : cases) {
    Run(37, {200, static_cast<uint32_t>(c.value), c.plus}, {{200, "zzzzzzzzzzzzzzzzzz"}});
    EXPECT_EQ(Text(200), c.text) << c.value;
  }
}

TEST_F(TextNatives, LeadByteTestPercentAndFind) {
  EXPECT_EQ(Run(40, {100}, {{100, Sjis("あ")}}), 1);
  EXPECT_EQ(Run(40, {100}, {{100, "a"}}), 0);
  EXPECT_EQ(Run(40, {100}, {{100, ""}}), 0);

  struct Percent {
    const char* text;
    int32_t base;
    const char* after;
  };
  // A number with a percent sign is replaced in place by that share of the base, cut toward zero:
  // -10% of 55 is -5.5 and becomes "-5". Without digits or without the sign the text stays.
  for (const Percent& c : {Percent{"50%", 300, "150"}, Percent{"50", 300, "50"}, Percent{"", 300, ""},
                           Percent{"-10%", 55, "-5"}, Percent{"%", 10, "%"}, Percent{"33%", 10, "3"}}) {
    Run(46, {100, static_cast<uint32_t>(c.base)}, {{100, c.text}});
    EXPECT_EQ(Text(100), c.after) << c.text;
  }

  struct Find {
    std::string text, pattern;
    int32_t at;
  };
  // Positions are byte offsets, so う after two double-byte characters is at 4. A pattern that is
  // not found answers the length of the text, 3 for "abc".
  const Find finds[] = {
      {"aXbX", "X", 1},
      {"abc", "", 0},
      {"abc", "z", 3},
      {Sjis("クN"), "N", 2},  // the trail byte of ク is 'N': no match inside a character
      {Sjis("あいう"), Sjis("う"), 4},
  };
  for (const Find& c : finds) EXPECT_EQ(Run(49, {100, 300}, {{100, c.text}, {300, c.pattern}}), c.at) << c.text;
}

TEST_F(TextNatives, MarkupBecomesItsVisibleCharacters) {
  const std::string source = Sjis("\\C0x1;[漢字/かんじ]です");
  // The backslash code vanishes and the bracket keeps only the part before the slash, which leaves
  // four double-byte characters, 8 bytes.
  EXPECT_EQ(Run(392, {400, 100}, {{100, source}}), static_cast<int32_t>(Sjis("漢字です").size()));
  EXPECT_EQ(Text(400), Sjis("漢字です"));
  EXPECT_EQ(Run(392, {0x7FFFFF00u, 100}, {{100, source}}), 0);
}

TEST_F(TextNatives, CopyUpToASeparator) {
  struct Case {
    uint32_t native;
    const char* source;
    const char* separators;
    int32_t size;
    const char* copied;
  };
  // Each character of the separators ends the copy by itself, and a backslash with t matches a
  // tab. Size 3 allows 3 - 2 = 1 byte, so "abc;def" yields "a" before its separator is reached.
  const Case cases[] = {
      {38, "abc\tdef", "\\t", 100, "abc"},  {38, "key=value", "=;", 100, "key"},
      {38, "abc;def", "=;", 3, "a"},                                           // at most size - 2 bytes
      {38, "nothing", ",", 100, "nothing"}, {39, "%d[G8],x", ",", 100, "42"},  // the expansion
  };
  for (const Case& c : cases) {
    const int32_t copied = Run(c.native, {200, 100, 300, static_cast<uint32_t>(c.size)},
                               {{100, c.source}, {300, c.separators}, {200, "zz"}}, "  set G8 42\n  drop\n");
    EXPECT_EQ(Text(200), c.copied) << c.source;
    EXPECT_EQ(copied, static_cast<int32_t>(std::strlen(c.copied))) << c.source;
  }
  // A size below 2 has no room for the end: nothing is written.
  for (int32_t size : {1, 0, -4}) {
    EXPECT_EQ(Run(38, {200, 100, 300, static_cast<uint32_t>(size)}, {{100, "abc"}, {300, ","}, {200, "zz"}}), 0);
    EXPECT_EQ(Text(200), "zz");
  }
}

TEST_F(TextNatives, SplitPickAndJoinListItems) {
  // 41 then 42: items of a split list.
  const std::string split = CallLines(41, {1000, 100, 300});
  struct Pick {
    int32_t index;
    const char* item;
    int32_t exists;
  };
  for (const Pick& p : {Pick{0, "a", 1}, Pick{2, "c", 1}, Pick{3, "", 0}, Pick{-1, "", 0}}) {
    RunBody(split + CallLines(42, {200, 1000, static_cast<uint32_t>(p.index)}),
            {{100, ",a,b,,c,"}, {300, ","}, {200, "zz"}});
    EXPECT_EQ(Text(200), p.item) << p.index;
    EXPECT_EQ(Word(0), static_cast<uint32_t>(p.exists)) << p.index;
  }
  // The text ",a,b,,c," gives three items, since empty ones are dropped. Each item ends in a zero,
  // and further zeros behind the last one end the list.
  EXPECT_EQ(Bytes(1000, 8), std::string("a\0b\0c\0\0\0", 8));

  // 43 keeps a parenthesised group as one item.
  RunBody(CallLines(43, {1000, 100, 300}) + CallLines(42, {200, 1000, 1}), {{100, "a (b c) d"}, {300, " "}});
  EXPECT_EQ(Text(200), "(b c)");

  // 44: items from first to last, each followed by a space.
  struct Range {
    int32_t first, last;
    const char* text;
  };
  // A last index of -1 means up to the end of the list, and a first index past the end, as with 5,
  // empties the destination.
  for (const Range& r : {Range{1, -1, "b c "}, Range{0, 1, "a b "}, Range{2, 2, "c "}, Range{5, -1, ""}}) {
    RunBody(split + CallLines(44, {200, 1000, static_cast<uint32_t>(r.first), static_cast<uint32_t>(r.last)}),
            {{100, "a,b,c"}, {300, ","}, {200, "zz"}});
    EXPECT_EQ(Text(200), r.text) << r.first << " " << r.last;
  }
}

TEST_F(TextNatives, ListsWrittenNearTheEndAreCutAndStillEnd) {
  const uint32_t near_end = kDataSize - 5;
  RunBody(CallLines(41, {near_end, 100, 300}), {{100, "ab,cd,ef"}, {300, ","}});
  // "ab" and its zero take three of the five bytes. The two left must end the list, so "cd" is
  // dropped whole instead of being kept as "c".
  EXPECT_EQ(Bytes(near_end, 5), std::string("ab\0c\0", 5).substr(0, 3) + std::string(2, '\0'));
}

TEST_F(TextNatives, ReplaceEveryOccurrence) {
  struct Case {
    std::string text, search, replacement, result;
  };
  // The search goes left to right without overlaps: in "aaa" the first two letters become "b" and
  // the third stays. An empty search text changes nothing.
  const Case cases[] = {
      {"a-b-c", "-", "+=", "a+=b+=c"},      {"aaa", "aa", "b", "ba"}, {"abc", "", "x", "abc"}, {"abc", "abc", "", ""},
      {Sjis("クN"), "N", "M", Sjis("クM")},  // never inside a character
  };
  for (const Case& c : cases) {
    Run(45, {200, 100, 300, 400}, {{100, c.text}, {300, c.search}, {400, c.replacement}});
    EXPECT_EQ(Text(200), c.result) << c.text;
  }
  // The result is cut to the destination's space.
  const uint32_t near_end = kDataSize - 6;
  Run(45, {near_end, 100, 300, 400}, {{100, "a-b-c-d"}, {300, "-"}, {400, "=="}});
  EXPECT_EQ(Bytes(near_end, 6), std::string("a==b\0\0", 6));
}

}  // namespace
