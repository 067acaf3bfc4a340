// Text layout in fixed-cell mode: widths come from the sizes alone, so every
// position below follows from the rules, not from a font.
#include "graphics/text_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/text_codec.h"
#include "tests/support/sjis_text.h"

namespace {

using StyleEdit = std::function<void(qnTextStyle&)>;

// A layout of a 100 x 600 page (five 20-pixel characters per line) laid out
// with the given style changes.
struct Laid {
  qnTextLayout layout;
  // The order matters: the style is edited while pending, made active, and only then is text
  // appended and laid out. The page width is set before the edit runs, so a test can override it.
  // The text is given as UTF-8 and converted, because the layout works on Shift-JIS codes.
  explicit Laid(const std::string& utf8, const StyleEdit& edit = {}) {
    qnTextStyle& s = layout.PendingStyle();
    s.page_width = 100;
    // An empty std::function is false, and calling it would throw, so tests without style changes
    // skip the call.
    if (edit) edit(s);
    layout.ActivateStyle();
    layout.AppendText(qvrtest::Sjis(utf8).c_str());
    layout.UpdateIfDirty();
  }
  // Ruby characters are included here, unlike in Lines(), and follow their base. The pointers come
  // from the layout, so use them only while this object lives and is not laid out again.
  std::vector<const qnLayoutChar*> Visible() const {
    std::vector<const qnLayoutChar*> out;
    for (size_t i = 0; i < layout.CharCount(); ++i) {
      const qnLayoutChar* r = layout.GetChar(i);
      if (!IsLayoutControlCode(r->code)) out.push_back(r);
    }
    return out;
  }
  // Visible characters line by line, as UTF-8, ruby left out.
  std::vector<std::string> Lines() const {
    // Starting with one empty line keeps lines.back() valid for the first character and lets
    // Lines()[0] be read even when there is no text.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < layout.CharCount(); ++i) {
      const qnLayoutChar* r = layout.GetChar(i);
      if (r->code == kCodeLineBreak) {
        lines.emplace_back();
      } else if (!IsLayoutControlCode(r->code) && !r->ruby) {
        std::string b;
        // A code above 0xFF is a double-byte character with the lead byte in the high half: あ is
        // 0x82A0 and goes out as 0x82, 0xA0. Half-width characters are a single byte.
        if (r->code > 0xFF) b.push_back(char(r->code >> 8));
        b.push_back(char(r->code & 0xFF));
        lines.back() += pf::SjisToUtf8Lossy(b);
      }
    }
    return lines;
  }
  // Occurrences are counted from 0, and ruby characters count too. Returns null when the character
  // is absent.
  const qnLayoutChar* Find(const char* utf8, int nth = 0) const {
    uint16_t c = qvrtest::SjisCode(utf8);
    for (const qnLayoutChar* r : Visible()) {
      // The && makes nth drop only on a matching code, so other characters in between do not use
      // up the count.
      if (r->code == c && nth-- == 0) return r;
    }
    return nullptr;
  }
};

// Turns on the line-end rules but leaves no right margin, so nothing can hang past the fifth
// character.
void Kinsoku(qnTextStyle& s) { s.kinsoku = 1; }

TEST(TextLayoutRuby, AppliedRecognisedAndOff) {
  // The top margin puts the base at y 20, which leaves the 10-pixel ruby room above it within the
  // page.
  Laid applied("[漢字/かんじ]", [](qnTextStyle& s) { s.margin_top = 20; });
  auto v = applied.Visible();
  ASSERT_EQ(v.size(), 5u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(v[i]->ruby, 0);
    EXPECT_EQ(v[i]->ruby_group, 0);
  }
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ(v[i]->ruby, 1);
    EXPECT_EQ(v[i]->ruby_group, 0);
    EXPECT_EQ(v[i]->size, 10);
    EXPECT_EQ(v[i]->y, 10) << "above the base: base y 20 + offset 0 - ruby size 10";
  }
  // Base 40 wide, ruby 30: the 10 free pixels are spread over four gaps.
  EXPECT_EQ(v[2]->x, 2);
  // The gaps stay whole pixels and still add up to 10: 2 before the first character, 2 before the
  // second, 3 before the third and 3 after it, since 27 + 10 leaves 3 of the 40.
  EXPECT_EQ(v[3]->x, 14);
  EXPECT_EQ(v[4]->x, 27);

  // Markup that is recognised but not applied loses its brackets and its ruby text, yet the base
  // characters keep their group number.
  Laid recognised("[漢字/かんじ]", [](qnTextStyle& s) { s.markup_applied = 0; });
  ASSERT_EQ(recognised.Visible().size(), 2u);
  EXPECT_EQ(recognised.Lines()[0], "漢字");
  EXPECT_EQ(recognised.Visible()[0]->ruby_group, 0);

  Laid off("[漢字/かんじ]", [](qnTextStyle& s) {
    s.markup_applied = 0;
    s.markup_recognised = 0;
    // As plain text the string is five full and three half characters, 130 pixels, and would wrap
    // on the default width of 100.
    s.page_width = 800;
  });
  EXPECT_EQ(off.Lines()[0], "[漢字/かんじ]");
}

TEST(TextLayoutRuby, WiderRubyIsCentredAndKeptOnThePage) {
  Laid centred("あ[字/ふりがな]", [](qnTextStyle& s) { s.page_width = 200; });
  auto v = centred.Visible();
  // The six are あ, the base 字 and four ruby characters, so the ruby starts at index 2.
  ASSERT_EQ(v.size(), 6u);
  // Base 20 at x 20, ruby 40: starts 10 to the left and runs without gaps.
  EXPECT_EQ(v[2]->x, 10);
  EXPECT_EQ(v[3]->x, 20);
  EXPECT_EQ(v[5]->x, 40);

  Laid left_edge("[字/ふりがな]");
  // Centring 40 pixels of ruby over a 20-pixel base at x 0 would start it at -10, so it is held at
  // 0.
  EXPECT_EQ(left_edge.Visible()[1]->x, 0) << "never left of the page";
}

TEST(TextLayoutRuby, EmptyBaseIsSkippedSafely) {
  Laid empty("[/るび]あ");
  auto v = empty.Visible();
  // With no base characters the two ruby characters come first. They take no room on the line, so
  // あ still starts at x 0.
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0]->ruby, 1);
  EXPECT_EQ(empty.Find("あ")->x, 0);
}

TEST(TextLayoutMarkup, SlashAndClosingBracketOutsideBracketsAreText) {
  Laid t("a/b]c", [](qnTextStyle& s) { s.page_width = 800; });
  EXPECT_EQ(t.Lines()[0], "a/b]c");
}

TEST(TextLayoutMarkup, CommandTable) {
  struct Case {
    const char* text;
    const char* plain;  // what stays visible
    int32_t size_of_x;  // size of the character "x"
  };
  // The number in the \F4294967295 row fills all 32 bits and would be -1 if read as signed, yet it
  // has to end at the upper size limit and not the lower one.
  const Case cases[] = {
      {"\\FN;x", ";x", 20},  // \FN leaves the ";" as text
      {"\\FS;x", "x", 16},   // \FS consumes it
      {"\\FSS;x", "x", 12},
      {"\\FL;x", "x", 24},
      {"\\FLL;x", "x", 28},
      {"\\F30;x", "x", 30},
      {"\\F30;\\F;x", "x", 20},                  // \F without a number: back to normal
      {"\\fl;x", "x", 24},                       // letters in either case
      {"\\F4294967295;x", "x", kLayoutMaxSize},  // sizes held to the glyph limits
      {"\\F0;x", "x", kLayoutMinSize},
      {"\\Qx", "x", 20},  // unknown command: swallowed with its letter
      {"\\[x", "[x", 20},
      {"\\\\x", "\\x", 20},
      {"x\\", "x", 20},
  };
  for (const Case& c : cases) {
    Laid t(c.text, [](qnTextStyle& s) {
      s.page_width = 800;
      // Each named size gets its own value so that a mix-up shows: \FSS uses entry 0, \FS entry 1,
      // \FL entry 3 and \FLL entry 4. Entry 2 is left alone, as normal text stays at 20.
      s.sizes[0] = 12;
      s.sizes[1] = 16;
      s.sizes[3] = 24;
      s.sizes[4] = 28;
    });
    EXPECT_EQ(t.Lines()[0], c.plain) << c.text;
    // A row with size 0 checks the visible text only.
    if (c.size_of_x) {
      ASSERT_NE(t.Find("x"), nullptr) << c.text;
      EXPECT_EQ(t.Find("x")->size, c.size_of_x) << c.text;
    }
  }
}

TEST(TextLayoutMarkup, ColoursAndTheirRestore) {
  // \C sets the text colour, and without a number restores it; \CS sets the shadow colour and \CR
  // the ruby colour. Numbers may be hexadecimal or decimal. The ruby e is absent from Lines(),
  // which is why the line reads "abcd".
  Laid t("\\C0xFF00FF00;a\\C;b\\CS0x12345678;c\\CR255;[d/e]", [](qnTextStyle& s) { s.page_width = 800; });
  EXPECT_EQ(t.Find("a")->color, 0xFF00FF00u);
  EXPECT_EQ(t.Find("b")->color, 0xFFFFFFFFu);
  EXPECT_EQ(t.Find("c")->shadow_color, 0x12345678u);
  EXPECT_EQ(t.Find("e")->color, 255u);
  EXPECT_EQ(t.Lines()[0], "abcd");
  // A number past 32 bits wraps instead of failing.
  Laid big("\\C99999999999999999999;z");
  EXPECT_EQ(big.Lines()[0], "z");
}

TEST(TextLayoutMarkup, RecognisedOnlyDropsEffectsButKeepsNamedSizes) {
  Laid t("\\C0x1;\\F40;a\\FL;b\\Nc", [](qnTextStyle& s) {
    s.markup_applied = 0;
    s.page_width = 800;
    s.sizes[3] = 24;
  });
  EXPECT_EQ(t.Find("a")->color, 0xFFFFFFFFu);
  // The numeric \F40 is dropped while markup is not applied, but the named \FL below still changes
  // the size to 24.
  EXPECT_EQ(t.Find("a")->size, 20);
  EXPECT_EQ(t.Find("b")->size, 24);
  // A single line is expected, because \N breaks no line in this mode either.
  EXPECT_EQ(t.Lines(), std::vector<std::string>{"abc"});
}

TEST(TextLayoutReveal, WaitCommandAndDelays) {
  // \W sets the reveal clock to its number times the character delay, so \W4 with a delay of 5
  // puts c at 20 where it would otherwise come at 10.
  Laid wait("ab\\W4;c", [](qnTextStyle& s) { s.char_delay = 5; });
  EXPECT_EQ(wait.Find("a")->reveal_time, 0u);
  EXPECT_EQ(wait.Find("b")->reveal_time, 5u);
  EXPECT_EQ(wait.Find("c")->reveal_time, 20u);
  // Seven characters have moved the clock to 35 by the time \W1 sets it back to 1 * 5.
  Laid earlier("abcdefg\\W1;h", [](qnTextStyle& s) { s.char_delay = 5; });
  EXPECT_EQ(earlier.Find("h")->reveal_time, 5u) << "set, even when the clock was later";
  // The wait is a multiple of the character delay, so with no delay it is 9 * 0.
  Laid no_delay("a\\W9;b");
  EXPECT_EQ(no_delay.Find("b")->reveal_time, 0u);

  Laid spaces("あ　い 。う", [](qnTextStyle& s) {
    s.char_delay = 2;
    s.full_stop_delay = 10;
    s.free_spaces = 1;
    s.page_width = 800;
  });
  auto v = spaces.Visible();
  std::vector<uint32_t> times;
  for (auto* r : v) times.push_back(r->reveal_time);
  // With free_spaces a space gets the current time but does not advance the clock, so い shares 2
  // with the space before it. The full stop at 4 advances the clock by its own delay of 10 in
  // place of the usual 2, which puts う at 14.
  EXPECT_EQ(times, (std::vector<uint32_t>{0, 2, 2, 4, 4, 14}));
}

TEST(TextLayoutKinsoku, LineEndRules) {
  struct Case {
    const char* text;
    StyleEdit edit;
    std::vector<std::string> lines;
  };
  // A 130-pixel page less a 30-pixel margin still holds five characters of 20, but a sixth ends at
  // 120 and can hang into the margin.
  auto margin = [](qnTextStyle& s) {
    s.kinsoku = 1;
    s.page_width = 130;
    s.margin_right = 30;
  };
  const Case cases[] = {
      // "。" hangs into the right margin when it fits before the page edge.
      {"あいうえお。か", margin, {"あいうえお。", "か"}},
      {"あいうえお。か", Kinsoku, {"あいうえお", "。か"}},
      {"あいうえお｡か", margin, {"あいうえお｡", "か"}},  // half-width "｡" is class 0 too
      // An opening bracket moves to the next line.
      {"あいうえ「お」", Kinsoku, {"あいうえ", "「お」"}},
      // "……" split at the line end: pulled up when it fits, else both move.
      {"あいうえ……か", margin, {"あいうえ……", "か"}},
      {"あいうえ……か", Kinsoku, {"あいうえ", "……か"}},
      // Without kinsoku nothing is adjusted.
      {"あいうえ「お", {}, {"あいうえ「", "お"}},
  };
  for (const Case& c : cases) {
    Laid t(c.text, c.edit);
    EXPECT_EQ(t.Lines(), c.lines) << c.text;
  }
}

TEST(TextLayoutKinsoku, HalfWidthKatakanaIsSingleByteInClassZero) {
  qnTextLayout layout;
  // A new layout already holds its character classes, with no style activated and no text
  // appended.
  EXPECT_TRUE(layout.InKinsokuClass(0xA1, qnKinsokuClass::kNoLineStart));
  EXPECT_TRUE(layout.InKinsokuClass(qvrtest::SjisCode("①"), qnKinsokuClass::kNoLineStart));
  EXPECT_TRUE(layout.InKinsokuClass(qvrtest::SjisCode("「"), qnKinsokuClass::kIndentBracket));
  EXPECT_FALSE(layout.InKinsokuClass(qvrtest::SjisCode("あ"), qnKinsokuClass::kNoLineStart));
  layout.AddKinsokuChars(qvrtest::Sjis("あ").c_str(), 9);  // classes above 3 are ignored
  EXPECT_FALSE(layout.InKinsokuClass(qvrtest::SjisCode("あ"), qnKinsokuClass::kNoLineStart));
}

TEST(TextLayoutBreak, BracketIndentAndSpaces) {
  Laid t("「あいうえおかきくけこ」", [](qnTextStyle& s) { s.bracket_indent = 1; });
  // The bracket and four characters fill the first 100 pixels. Each later line starts 20 pixels in
  // and so holds only four characters: お to く on the second line, with け opening the third at the
  // same indent.
  EXPECT_EQ(t.Find("「")->x, 0);
  EXPECT_EQ(t.Find("お")->x, 20) << "continuation indented by the bracket";
  EXPECT_EQ(t.Find("け")->x, 20);

  // A full-width space opening a later line takes no room.
  Laid space("あいうえお　か");
  EXPECT_EQ(space.Find("　")->width, 0);
  EXPECT_EQ(space.Find("か")->x, 0);
}

TEST(TextLayoutBreak, EmptyAndOverWide) {
  Laid empty("");
  EXPECT_EQ(empty.layout.CharCount(), 0u);
  // Characters of 200 pixels never fit a 100-pixel line. Each still gets a line of its own at x 0,
  // with no empty line put in front of it.
  Laid wide("\\F200;あい");
  EXPECT_EQ(wide.Lines(), (std::vector<std::string>{"あ", "い"}));
  EXPECT_EQ(wide.Find("あ")->x, 0);
  EXPECT_EQ(wide.Find("い")->y, 200);
}

TEST(TextLayoutBreak, SegmentsWithAlignmentMarks) {
  Laid centre("\\PCあい");
  // Two characters take 40 of the 100 pixels. Centring halves the 60 left over to start at 30, and
  // \PR puts all 60 in front.
  EXPECT_EQ(centre.Find("あ")->x, 30);
  EXPECT_EQ(centre.Find("い")->x, 50);
  Laid right("\\PRあい");
  EXPECT_EQ(right.Find("あ")->x, 60);
  Laid mixed("左\\PC中\\PR右");
  EXPECT_EQ(mixed.Find("左")->x, 0);
  // The centred part is centred in what the text before it leaves free and not on the page: from
  // 20 to 100 there are 80 pixels, so 中 starts at 20 + (80 - 20) / 2 = 50. The page centre would
  // give 40.
  EXPECT_EQ(mixed.Find("中")->x, 50);
  EXPECT_EQ(mixed.Find("右")->x, 80);
}

TEST(TextLayoutBreak, PagesStartAtTheTopAgain) {
  Laid t("あいうえおかきくけこさしすせそたちつてと", [](qnTextStyle& s) {
    // A height of 60 holds three lines of 20, so the sixteenth character, た, opens a new page.
    s.page_height = 60;
    s.margin_top = 0;
  });
  EXPECT_EQ(t.Find("あ")->page, 0);
  EXPECT_EQ(t.Find("さ")->y, 40);
  EXPECT_EQ(t.Find("さ")->page, 0);
  EXPECT_EQ(t.Find("た")->page, 1);
  EXPECT_EQ(t.Find("た")->y, 0);
}

TEST(TextLayoutBreak, VerticalPlacement) {
  Laid bottom("あ\\F40;い");
  // By default smaller characters sit on the bottom of the line: the line is 40 high, so the
  // 20-pixel あ starts at 20.
  EXPECT_EQ(bottom.Find("あ")->y, 20);
  EXPECT_EQ(bottom.Find("い")->y, 0);
  Laid top("あ\\F40;い", [](qnTextStyle& s) { s.vertical_placement = 1; });
  EXPECT_EQ(top.Find("あ")->y, 0);
  EXPECT_EQ(top.Find("い")->y, 0);
  Laid spaced("あいうえおか", [](qnTextStyle& s) {
    s.line_spacing = 7;
    s.margin_top = 3;
  });
  EXPECT_EQ(spaced.Find("か")->y, 3 + 20 + 7);
}

TEST(TextLayoutPlain, StripsMarkupRubyAndBreaks) {
  Laid t("\\C0x1;[漢字/かんじ]\\Nです");
  // Filling the buffer with x makes a missing terminator visible, since the text read back would
  // run on into the filler.
  std::string buffer(64, 'x');
  ASSERT_EQ(t.layout.GetPlainText(buffer.data(), buffer.size()), 1);
  EXPECT_EQ(pf::SjisToUtf8Lossy(buffer.c_str()), "漢字です");
  // Cut at a character boundary to fit.
  char small[4];
  // Four bytes hold one double-byte character and the terminator. A second character would need
  // five, and half of it must not be written.
  ASSERT_EQ(t.layout.GetPlainText(small, sizeof(small)), 1);
  EXPECT_EQ(pf::SjisToUtf8Lossy(small), "漢");
  EXPECT_EQ(t.layout.GetPlainText(nullptr, 10), 0);
}

// Text appended between passes lays out exactly as the same text laid out at once.
TEST(TextLayoutIncremental, AppendingEqualsOneLayout) {
  // The cuts fall where later text can change what is already laid out: within a bracketed phrase,
  // right after "……", and inside centred and right-aligned parts that the next piece makes wider.
  const char* parts[] = {"「あいう",       "えお」かき……", "くけこ[漢字/かんじ]さし", "すせ。\\Nそ", "たちつてとなに",
                         "ぬねの\\PCはひ", "ふへ\\PRほ",   "まみむめもやゆよ"};
  auto style = [](qnTextStyle& s) {
    s.page_width = 120;
    // The text width stays at five characters, and the margin leaves room for exactly one more to
    // hang.
    s.margin_right = 20;
    s.page_height = 100;
    s.kinsoku = 1;
    s.bracket_indent = 1;
    s.char_delay = 3;
  };
  std::string all;
  for (const char* p : parts) all += p;
  Laid once(all, style);

  qnTextLayout stepwise;
  style(stepwise.PendingStyle());
  stepwise.ActivateStyle();
  for (const char* p : parts) {
    stepwise.AppendText(qvrtest::Sjis(p).c_str());
    // Updating after each piece is what makes this incremental. Without it all the pieces would be
    // laid out in one pass, as in the other layout.
    stepwise.UpdateIfDirty();
  }
  ASSERT_EQ(stepwise.CharCount(), once.layout.CharCount());
  for (size_t i = 0; i < once.layout.CharCount(); ++i) {
    const qnLayoutChar* a = once.layout.GetChar(i);
    const qnLayoutChar* b = stepwise.GetChar(i);
    EXPECT_EQ(a->code, b->code) << i;
    EXPECT_EQ(a->page, b->page) << i;
    EXPECT_EQ(a->x, b->x) << i;
    EXPECT_EQ(a->y, b->y) << i;
    EXPECT_EQ(a->width, b->width) << i;
    EXPECT_EQ(a->reveal_time, b->reveal_time) << i;
  }
  // And the same again when everything is laid out anew.
  std::vector<qnLayoutChar> before(once.layout.CharCount());
  // The records are copied by value, because the pointers from GetChar cannot be compared with
  // themselves once Relayout has rewritten the layout.
  for (size_t i = 0; i < before.size(); ++i) before[i] = *once.layout.GetChar(i);
  once.layout.Relayout();
  ASSERT_EQ(once.layout.CharCount(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(once.layout.GetChar(i)->x, before[i].x) << i;
    EXPECT_EQ(once.layout.GetChar(i)->y, before[i].y) << i;
  }
}

TEST(TextLayoutIncremental, MessageMarksTakeNoRoom) {
  qnTextLayout layout;
  layout.AppendText(qvrtest::Sjis("あい").c_str());
  layout.AppendMessageMark();
  layout.AppendText(qvrtest::Sjis("う").c_str());
  layout.UpdateIfDirty();
  // The mark has a record of its own between い and う, so it counts towards CharCount and shifts
  // later indexes, but う still starts right after two 20-pixel characters.
  ASSERT_EQ(layout.CharCount(), 4u);
  EXPECT_EQ(layout.GetChar(2)->code, kCodeMessageMark);
  EXPECT_EQ(layout.GetChar(3)->x, 40);
}

TEST(TextLayoutLimits, OversizedTextIsCut) {
  qnTextLayout layout;
  std::string big(kLayoutMaxCodes + 100, 'a');
  layout.AppendText(big.c_str());
  // The excess is cut when the text is appended, before any layout pass.
  EXPECT_EQ(layout.CodeCount(), kLayoutMaxCodes);
  EXPECT_EQ(layout.UpdateIfDirty(), 1);
  // The update returns 1 when it had work to do. A second call with nothing new returns 0.
  EXPECT_EQ(layout.UpdateIfDirty(), 0);
}

}  // namespace

namespace {

// Widths from the font when the style asks for them (the proportional gothic
// face), held to the size; fixed cells never measure.
TEST(TextLayoutMeasure, WidthsFromTheFont) {
  auto proportional = [](qnTextStyle& s) {
    s.page_width = 800;
    s.measure_with_font = 1;
    // The face name goes through the same Shift-JIS conversion as the text, and snprintf keeps it
    // within the fixed-size array with a terminator.
    std::string face = qvrtest::Sjis("ＭＳ Ｐゴシック");
    std::snprintf(s.face_name, sizeof(s.face_name), "%s", face.c_str());
  };
  Laid measured("iWあ\\F10;W", proportional);
  EXPECT_LT(measured.Find("i")->width, measured.Find("W")->width);
  EXPECT_LT(measured.Find("i")->width, 10);
  EXPECT_LE(measured.Find("あ")->width, 20);
  // The index 1 picks the second W, the one laid out at size 10.
  EXPECT_LE(measured.Find("W", 1)->width, 10) << "never wider than the size";
  // Positions add up the measured widths, not the half-size cells.
  EXPECT_EQ(measured.Find("W")->x, measured.Find("i")->width);

  Laid fixed("iW", [&](qnTextStyle& s) {
    proportional(s);
    // fixed_cells overrides measure_with_font, so both letters are back to half of size 20.
    s.fixed_cells = 1;
  });
  EXPECT_EQ(fixed.Find("i")->width, 10);
  EXPECT_EQ(fixed.Find("W")->width, 10);
}

}  // namespace
