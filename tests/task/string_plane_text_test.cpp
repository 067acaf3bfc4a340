/*
 * Checks how a string plane turns bytes of text into positioned glyph records. One helper fills a
 * setup block, a test alters it, and a second helper hands it to a text object; characters then go
 * in one at a time or as a string with markup, and the tests read back records, pen, size and
 * colour. Line breaks are records too, with code 0, so the counts and indexes include them. Ruby
 * records follow their base characters and point back to them by index.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "task/string_plane_setup.h"
#include "task/string_plane_text.h"

namespace {

// Value initialisation zeroes the spacings, alignment, kinsoku switch and table counts, so a test
// turns on just what it needs and the rest adds nothing to the expected positions.
qnStringPlaneSetup MakeSetup(int32_t capacity = 64) {
  qnStringPlaneSetup setup{};
  setup.width = 400;
  setup.height = 200;
  setup.bytes_per_pixel = 4;
  setup.size = 24;
  setup.ruby_size = 10;
  setup.capacity = capacity;
  setup.default_colour = 0xFFFFFFFF;
  setup.markup = 1;
  return setup;
}

// Setup has to run before Clear and before the first character, because the limits and the
// starting size come from the block.
qnStringPlaneText MakeText(const qnStringPlaneSetup& setup) {
  qnStringPlaneText text;
  text.Setup(setup);
  text.Clear();
  return text;
}

TEST(StringPlaneSetup, JudgesTheBlockBeforeItSizesAnything) {
  // The cases sit on both sides of each limit: capacity passes from 2 to 65535, and a width of
  // 4096 passes where 4097 fails. The last one would overflow a 32-bit size, since 400 * 200 *
  // 2^30 is far beyond it, so the fields must be judged before they are multiplied.
  struct Case {
    int32_t capacity, width, height, bpp;
    bool ok;
  } cases[] = {
      {0, 400, 200, 4, false},     {1, 400, 200, 4, false},   {2, 400, 200, 4, true},   {65535, 400, 200, 4, true},
      {65536, 400, 200, 4, false}, {-1, 400, 200, 4, false},  {64, 0, 200, 4, false},   {64, 4097, 200, 4, false},
      {64, 400, -3, 4, false},     {64, 4096, 4096, 3, true}, {64, 400, 200, 2, false}, {64, 400, 200, 1 << 30, false},
  };
  for (const Case& c : cases) {
    qnStringPlaneSetup block = MakeSetup(c.capacity);
    block.width = c.width;
    block.height = c.height;
    block.bytes_per_pixel = c.bpp;
    qnStringPlaneSetup out{};
    std::string why;
    EXPECT_EQ(ReadStringPlaneSetup(&block, &out, &why), c.ok) << c.capacity << " " << c.width << " " << c.bpp;
    // The reason is filled in exactly when the block is refused.
    EXPECT_EQ(why.empty(), c.ok);
  }
}

TEST(StringPlaneSetup, TableCountsAreClampedToTheTables) {
  qnStringPlaneSetup block = MakeSetup();
  block.table1_count = 100000;
  block.table2_count = -7;
  qnStringPlaneSetup out{};
  std::string why;
  ASSERT_TRUE(ReadStringPlaneSetup(&block, &out, &why));
  EXPECT_EQ(out.table1_count, 256);
  EXPECT_EQ(out.table2_count, 0);
  // The low 16 bits of 0x10000 are zero, so a lookup that cut the code to 16 bits would match a
  // zeroed entry. The count of 1000 is also larger than the 256 that a count is clamped to above.
  EXPECT_FALSE(InKinsokuTable(out.table2, 1000, 0x10000));
}

TEST(StringPlaneText, ALineBreakTakingTheLastRecordButOneIsStoredButRefused) {
  qnStringPlaneText text = MakeText(MakeSetup(3));
  ASSERT_EQ(text.AddChar('a'), 1);
  const int32_t pen_y = text.pen_y();
  // With capacity 3, 'a' takes record 0 and the break takes record 1. The break is stored, yet the
  // call returns 0 and the pen stays on its line.
  EXPECT_EQ(text.AddChar(0), 0);
  EXPECT_EQ(text.count(), 2);
  EXPECT_EQ(text.pen_y(), pen_y);
  EXPECT_EQ(text.AddChar('b'), 0);  // one record always stays free
}

TEST(StringPlaneText, AdvanceDependsOnTheCodeWidth) {
  qnStringPlaneSetup setup = MakeSetup();
  setup.char_spacing = 2;
  qnStringPlaneText text = MakeText(setup);
  text.AddChar(0x82A0);
  text.AddChar('a');
  EXPECT_EQ(text.records()[0].width, 24);
  // A one-byte code is narrower than the size: 21 / 2 gives 10 in integer division, plus 4 makes
  // 14. The two-byte code before it takes the full 24, and the spacing of 2 puts this one at x 26.
  EXPECT_EQ(text.records()[1].width, (24 - 3) / 2 + 4);
  EXPECT_EQ(text.records()[1].x, 26);
  EXPECT_EQ(text.pen_x(), 26 + 14 + 2);
}

TEST(StringPlaneText, KinsokuWrapsEarlyButKeepsTableOneCharactersOnTheLine) {
  qnStringPlaneSetup setup = MakeSetup();
  setup.width = 200;
  setup.kinsoku = 1;
  setup.look_ahead = 2;
  setup.table1_count = 1;
  setup.table1[0] = 0x8141;  // 、
  for (uint32_t code : {0x82A0u, 0x8141u}) {
    qnStringPlaneText text = MakeText(setup);
    // The 48 is two look-ahead characters of 24. The sum is 202 against a width of 200, while the
    // character alone would end at 154 and fit, so it is the look-ahead that forces the wrap.
    text.SetPen(130, 0);  // 130 + 48 + 24 reaches the edge
    ASSERT_EQ(text.AddChar(code), 1);
    const qnStringGlyph& last = text.records()[text.count() - 1];
    if (code == 0x8141) {
      EXPECT_EQ(text.count(), 1);
      EXPECT_EQ(last.x, 130);
    } else {
      EXPECT_EQ(text.count(), 2);  // a line break went first
      EXPECT_EQ(last.x, 0);
      EXPECT_EQ(last.y, 24);
    }
  }
}

TEST(StringPlaneText, CharactersThatMayNotEndALineMoveWithTheOneThatDoesNotFit) {
  qnStringPlaneSetup setup = MakeSetup();
  setup.width = 90;
  setup.kinsoku = 1;
  setup.table1_count = 1;
  setup.table1[0] = 0x8141;  // 、 may not start a line
  setup.table2_count = 1;
  setup.table2[0] = 0x8175;  // 「 may not end one
  qnStringPlaneText text = MakeText(setup);
  // Three characters of 24 end at 72, and a fourth would end at 96, past the width of 90. The
  // fourth may not start a line and the third may not end one, so both move down behind a break,
  // which makes five records out of four characters.
  for (uint32_t code : {0x82A0u, 0x82A0u, 0x8175u, 0x8141u}) ASSERT_EQ(text.AddChar(code), 1);
  ASSERT_EQ(text.count(), 5);
  EXPECT_EQ(text.records()[2].code, 0u);  // the break went in before 「
  EXPECT_EQ(text.records()[3].code, 0x8175u);
  EXPECT_EQ(text.records()[3].x, 0);
  EXPECT_EQ(text.records()[4].x, 24);
}

TEST(StringPlaneText, RubyGoesBehindTheTextOverItsBase) {
  qnStringPlaneText text = MakeText(MakeSetup());
  // [漢字/かんじ]
  ASSERT_EQ(text.AppendText("[\x8a\xbf\x8e\x9a/\x82\xa9\x82\xf1\x82\xb6]"), 1);
  ASSERT_EQ(text.count(), 5);
  EXPECT_EQ(text.records()[0].code, 0x8ABFu);
  EXPECT_EQ(text.records()[1].code, 0x8E9Au);
  const uint32_t ruby[] = {0x82A9, 0x82F1, 0x82B6};
  for (int i = 0; i < 3; ++i) {
    const qnStringGlyph& record = text.records()[2 + i];
    EXPECT_EQ(record.code, ruby[i]);
    EXPECT_EQ(record.ruby, 1);
    EXPECT_EQ(record.size, 10);
    // The base index must name one of the two base records, and x must fall within their joint
    // span of 2 * 24 = 48.
    EXPECT_GE(record.base, 0);
    EXPECT_LE(record.base, 1);
    EXPECT_GE(record.x, 0);
    EXPECT_LT(record.x, 48);
  }
  EXPECT_LE(text.records()[2].x, text.records()[4].x);
}

TEST(StringPlaneText, RubyIsBoundedByThePendingListAndTheRecords) {
  std::string many = "[\x8a\xbf/";
  for (int i = 0; i < 40; ++i) many += "\x82\xa0";
  many += "]";
  qnStringPlaneText roomy = MakeText(MakeSetup(100));
  roomy.AppendText(many.c_str());
  EXPECT_EQ(roomy.count(), 1 + kPendingRubyLimit);

  // One base character and four ruby characters make 5 records; the remaining ruby is dropped, not
  // written past the end.
  qnStringPlaneText tight = MakeText(MakeSetup(6));
  tight.AppendText(many.c_str());
  EXPECT_EQ(tight.count(), 5);  // stops at capacity - 1

  qnStringPlaneText empty_base = MakeText(MakeSetup(8));
  EXPECT_EQ(empty_base.AppendText("[/x]"), 0);
  EXPECT_EQ(empty_base.count(), 0);
}

TEST(StringPlaneText, MarkupChangesSizeColourAndLines) {
  struct Case {
    const char* text;
    int32_t size;
    uint32_t colour;
    int32_t count;
  } cases[] = {
      {"\\F+4;a", 28, 0xFFFFFFFF, 1}, {"\\F-4a", 20, 0xFFFFFFFF, 1},    {"\\F30;a", 30, 0xFFFFFFFF, 1},
      {"\\FLLa", 24, 0xFFFFFFFF, 1},  {"\\C0x00FF00;a", 24, 0xFF00, 1}, {"\\C12a", 24, 12, 1},
      {"\\Ca", 24, 0xFFFFFFFF, 1},    {"a\\Nb", 24, 0xFFFFFFFF, 3},     {"\\\\", 24, 0xFFFFFFFF, 1},
      {"\\q", 24, 0xFFFFFFFF, 0},     {"\\", 24, 0xFFFFFFFF, 0},        {"\\\x82\xa0", 24, 0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) {
    qnStringPlaneText text = MakeText(MakeSetup());
    text.AppendText(c.text);
    EXPECT_EQ(text.count(), c.count) << c.text;
    EXPECT_EQ(text.size(), c.size) << c.text;
    EXPECT_EQ(text.colour(), c.colour) << c.text;
    if (c.count == 1) {
      EXPECT_EQ(text.records()[0].size, c.size) << c.text;
    }
  }
  qnStringPlaneText sized = MakeText(MakeSetup());
  // A bare "\F;" goes back to the middle entry, 16, and "\FLL" takes the last, 48. "\FS" also
  // works when the next command follows without a semicolon.
  const int32_t sizes[5] = {8, 12, 16, 32, 48};
  sized.SetSizes(sizes);
  sized.AppendText("\\FSS;\\FS\\FLL;");
  EXPECT_EQ(sized.size(), 48);
  sized.AppendText("\\F;");
  EXPECT_EQ(sized.size(), 16);
}

TEST(StringPlaneText, MarkupOffShowsEveryByte) {
  qnStringPlaneSetup setup = MakeSetup();
  setup.markup = 0;
  qnStringPlaneText text = MakeText(setup);
  // With markup off, the brackets, the slash and the backslash are ordinary characters, so six
  // bytes give six records.
  EXPECT_EQ(text.AppendText("[a/b]\\"), 1);
  EXPECT_EQ(text.count(), 6);
}

TEST(StringPlaneText, BottomAlignmentLinesCharactersUpOnTheirBase) {
  qnStringPlaneSetup setup = MakeSetup();
  setup.start_y = 5;
  setup.line_spacing = 3;
  setup.vertical_align = 2;
  setup.ruby_offset = -11;
  qnStringPlaneText text = MakeText(setup);
  text.AppendText("a\\F30;b\\N\\F20;[c/x]");
  const auto& r = text.records();
  // The line is as tall as its largest character, 30, so the one of 24 starts 6 lower, at 11, and
  // both end at 35. Record 2 is the break, which is why the second line is read from index 3.
  EXPECT_EQ(r[0].y, 5 + 30 - 24);
  EXPECT_EQ(r[1].y, 5);
  EXPECT_EQ(r[3].y, 5 + 30 + 3);  // second line's top
  EXPECT_EQ(r[4].ruby, 1);
  EXPECT_EQ(r[4].y, r[3].y - 11);

  setup.vertical_align = 1;
  qnStringPlaneText top = MakeText(setup);
  top.AppendText("a\\F30;b");
  // With alignment 1 both characters share one y although their sizes are 24 and 30.
  EXPECT_EQ(top.records()[0].y, 10);
  EXPECT_EQ(top.records()[1].y, 10);
}

TEST(StringPlaneText, RevealTimesFollowTheCharacterDelay) {
  qnStringPlaneSetup setup = MakeSetup();
  setup.reveal_mode = 1;
  setup.char_delay = 2;
  qnStringPlaneText text = MakeText(setup);
  text.AppendText("ab[c/x]");
  text.AssignRevealTimes(0, 1000, 60);
  const auto& r = text.records();
  // The offsets from the start time 1000 are 1, 2 and 4, so the steps are not even. Ruby has no
  // step of its own: it appears together with the character its base index names.
  EXPECT_EQ(r[0].reveal_time, 1001u);
  EXPECT_EQ(r[1].reveal_time, 1002u);
  EXPECT_EQ(r[2].reveal_time, 1004u);
  EXPECT_EQ(r[3].reveal_time, r[r[3].base].reveal_time);

  setup.reveal_mode = 0;
  qnStringPlaneText at_once = MakeText(setup);
  at_once.AppendText("ab");
  at_once.AssignRevealTimes(0, 77, 60);
  EXPECT_EQ(at_once.records()[1].reveal_time, 77u);
}

TEST(StringPlaneText, TextBelowTheImageIsRefused) {
  qnStringPlaneSetup setup = MakeSetup();
  setup.height = 50;
  qnStringPlaneText text = MakeText(setup);
  // Lines of 24 start at 0, 24 and 48; the third would end at 72, below the height of 50. The
  // string still returns 1 although its last character was refused, so the return value does not
  // tell that the whole text went in.
  EXPECT_EQ(text.AppendText("a\\Nb\\Nc"), 1);
  ASSERT_EQ(text.count(), 4);  // the second break is kept, "c" is not
  EXPECT_EQ(text.records()[2].code, uint32_t{'b'});
  EXPECT_EQ(text.records()[3].code, 0u);
}

// Signed overflow is undefined in C++, so each sum must be held in range before it is stored. In
// the third case the pen starts 3 short of the limit, and a single advance of 24 would already
// pass it.
TEST(StringPlaneText, ExtremeSpacingsAndPensHoldToTheIntegerRange) {
  // Spacings, sizes and pens come from scripts; sums never wrap.
  struct Case {
    int32_t char_spacing, line_spacing, ruby_size, ruby_offset, pen_x;
  } cases[] = {
      {INT32_MAX, 0, 10, 0, 0},
      {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 0},
      {-4, INT32_MIN + 5, INT32_MAX, INT32_MAX, INT32_MAX - 3},
  };
  for (const Case& c : cases) {
    qnStringPlaneSetup setup = MakeSetup();
    setup.char_spacing = c.char_spacing;
    setup.line_spacing = c.line_spacing;
    setup.ruby_size = c.ruby_size;
    setup.ruby_offset = c.ruby_offset;
    qnStringPlaneText text = MakeText(setup);
    text.set_bracket_indent_option(1);
    text.SetPen(c.pen_x, 0);
    // 「[漢字/かんじ]あ\nい
    text.AppendText("\x81\x75[\x8a\xbf\x8e\x9a/\x82\xa9\x82\xf1\x82\xb6]\x82\xa0\\n\x82\xa2");
    // Both alignments run in turn on the same records, so the second works on positions the first
    // has already moved.
    text.AlignLines(1);
    text.AlignLines(2);
    for (int32_t i = 0; i < text.count(); ++i) {
      const qnStringGlyph& record = text.records()[size_t(i)];
      if (record.ruby) {
        EXPECT_GE(record.x, 0);
      }
    }
    EXPECT_LT(text.count(), text.capacity());
  }
}

}  // namespace
