// CSV tables, text lines, grouped tables, marked tables, name grids and the
// character table, read from texts and blocks the tests build.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/bg_table.h"
#include "script/char_table.h"
#include "script/csv_table.h"
#include "script/marked_csv_table.h"
#include "script/name_grid_table.h"
#include "script/text_lines.h"

namespace {

// Parses a text and copies each cell out, so a whole table can be compared in one check. Both
// indexes stay below the table's own counts, which is why Cell can be dereferenced here.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  qnCsvTable table;
  EXPECT_EQ(table.Parse(text.data(), text.size()), 1);
  std::vector<std::vector<std::string>> rows(table.RowCount());
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < table.CellCount(r); ++c) rows[r].push_back(*table.Cell(int32_t(r), int32_t(c)));
  }
  return rows;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(CsvTable, CellsAndRowsOfTheFormsItReads) {
  // In "a,,b," the empty cell between the commas is kept but the last comma opens no further cell.
  // The case with the NUL passes its length of 9, since a plain literal would end at the NUL and
  // not test it.
  const struct {
    std::string text;
    Rows rows;
  } cases[] = {
      {"a,\"b,c\",\"d\"\"e\"", {{"a", "b,c", "d\"e"}}},
      {"a,\"b\"x,c", {{"a", "b", "c"}}},                            // text after a closing quote is dropped
      {"x\r\n\r\ny", {{"x"}, {}, {"y"}}},                           // an empty line is a row without cells
      {"x\ry\nz\n", {{"x"}, {"y"}, {"z"}}},                         // CR, LF; a final break adds no row
      {"a\tb,c", {{"a\tb", "c"}}},                                  // a tab is an ordinary character
      {"ab\"cd,e", {{"ab", "e"}}},                                  // a lone quote ends a plain cell
      {"\"open,to\nend", {{"open,to"}, {"end"}}},                   // an unbalanced quote ends at the line
      {"\x82\xA0\x2C\x82\xA2,z", {{"\x82\xA0", "\x82\xA2", "z"}}},  // no split inside a pair
      {"\x83\x5C,q", {{"\x83\x5C", "q"}}},
      {"a,,b,", {{"a", "", "b"}}},
      {"", {}},
      {std::string("a,b\0c,d\ne", 9), {{"a", "b"}}},  // the text ends at a NUL
  };
  for (const auto& c : cases) EXPECT_EQ(CsvRows(c.text), c.rows) << c.text;
}

TEST(CsvTable, ALongCellIsCutOnACharacterBoundary) {
  // The single leading byte makes each whole-character length odd, so the cell's limit falls
  // inside a pair and the cut has to step back.
  std::string cell = "a";
  while (cell.size() < 3000) cell += "\x82\xA0";
  const Rows rows = CsvRows(cell + ",next");
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 2u);
  EXPECT_EQ(rows[0][0], cell.substr(0, 1021));                 // 1 + 510 pairs; a 1022nd byte would split a pair
  EXPECT_EQ(CsvRows(cell + "z")[0][0], cell.substr(0, 1021));  // nothing after the cut
  // The rest of the long cell is skipped up to its comma, so the cut does not shift the cells
  // after it.
  EXPECT_EQ(rows[0][1], "next");
}

TEST(CsvTable, GetCellCopiesIntoTheDestinationsRoom) {
  qnCsvTable table;
  const std::string text = "abc,\x82\xA0\x82\xA2\n";
  table.Parse(text.data(), text.size());
  char small[4];
  EXPECT_EQ(table.GetCell(0, 0, small, sizeof small), 1);
  EXPECT_STREQ(small, "abc");
  // Four bytes of room hold three and a NUL, which would split the second pair. The result is 1
  // although the text was cut, so 1 means that the cell exists, not that it was copied whole.
  EXPECT_EQ(table.GetCell(0, 1, small, sizeof small), 1);
  EXPECT_STREQ(small, "\x82\xA0");  // the second pair does not fit
  EXPECT_EQ(table.GetCell(0, 2, small, sizeof small), 0);
  // The text ends with a line break, which adds no row, so row 1 does not exist.
  EXPECT_EQ(table.GetCell(1, 0, nullptr, 0), 0);
  EXPECT_EQ(table.GetCell(-1, 0, nullptr, 0), 0);
  EXPECT_EQ(table.GetCell(0, -1, nullptr, 0), 0);
}

std::vector<std::string> Lines(const qnTextLines& lines) {
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) out.push_back(lines.GetLine(int32_t(i)));
  return out;
}

TEST(TextLines, InsertTextCutsAtEachBreakOnce) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\rc\nd\n", {"a", "b", "c", "d"}}, {"a\n\nb", {"a", "", "b"}}, {"a\r\n", {"a"}}, {"\n", {""}}, {"", {}},
  };
  for (const auto& c : cases) {
    qnTextLines lines;
    EXPECT_EQ(lines.InsertText(c.text.c_str(), 0), 1);
    EXPECT_EQ(Lines(lines), c.lines) << c.text;
  }
  // A text block read from a file ends at its first NUL.
  for (const auto& c : cases) {
    qnTextLines lines;
    // The four bytes added are a NUL, a break, 'z' and a break. None may show up as a line. The
    // view points into a temporary string that lives until the call has returned.
    EXPECT_EQ(lines.InsertText(std::string_view(c.text + std::string("\0\nz\n", 4)), 0), 1);
    EXPECT_EQ(Lines(lines), c.lines) << c.text;
  }
  qnTextLines lines;
  EXPECT_EQ(lines.InsertText(nullptr, 0), 0);
  lines.InsertText("a\nd", 0);
  // The position is that of the line to insert before, so "b" and "c" go between "a" and "d".
  // Positions past either end are moved to that end: 99 appends and -5 puts the line first.
  lines.InsertText("b\nc", 1);
  lines.InsertText("e", 99);
  lines.InsertText("z", -5);
  EXPECT_EQ(Lines(lines), (std::vector<std::string>{"z", "a", "b", "c", "d", "e"}));
}

TEST(TextLines, EditsOfOneLine) {
  qnTextLines lines(4);
  lines.InsertText("hello  big   world", 0);
  // Returns the position just after the new text: "hello" and two blanks are 7 characters, "small"
  // adds 5, giving 12. A caller can pass it as the next start without matching the replacement
  // again.
  EXPECT_EQ(lines.ReplaceText(0, 0, "big", "small"), 12);
  EXPECT_STREQ(lines.GetLine(0), "hello  small   world");
  EXPECT_EQ(lines.ReplaceText(0, 13, "small", "x"), -1);  // only at or after the start
  EXPECT_EQ(lines.ReplaceText(3, 0, "a", "b"), -1);
  EXPECT_EQ(lines.CollapseSpaces(0), 1);
  EXPECT_STREQ(lines.GetLine(0), "hello small world");
  // A negative start counts as 0 and does not shorten the count: all 6 characters of "hello " go,
  // not 3.
  EXPECT_EQ(lines.EraseChars(0, -3, 6), 1);
  EXPECT_STREQ(lines.GetLine(0), "small world");
  // A count past the end of the line erases just what is there.
  EXPECT_EQ(lines.EraseChars(0, 5, 1000), 1);
  EXPECT_STREQ(lines.GetLine(0), "small");
  EXPECT_EQ(lines.EraseChars(1, 0, 1), 0);
  EXPECT_EQ(lines.GetLine(1), nullptr);
  EXPECT_EQ(lines.DeleteLine(1), 0);
  EXPECT_EQ(lines.DeleteLine(0), 1);
  EXPECT_EQ(lines.size(), 0u);
}

TEST(TextLines, InsertLinesCopiesDataWhenItFits) {
  // The constructor's argument is the number of data values kept with each line. Lines are copied
  // with their data into a table with at least as much room. A narrower one gets the text and
  // zeroed data.
  qnTextLines source(2), wide(4), narrow(1);
  source.InsertText("p\nq", 0);
  source.GetLineData(0)[0] = 7;
  source.GetLineData(1)[1] = 9;
  EXPECT_EQ(wide.InsertLines(0, &source), 1);
  EXPECT_EQ(Lines(wide), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(wide.GetLineData(0)[0], 7);
  EXPECT_EQ(wide.GetLineData(1)[1], 9);
  EXPECT_EQ(narrow.InsertLines(0, &source), 1);
  EXPECT_EQ(narrow.GetLineData(0)[0], 0);  // too small for the other's data: left empty
  EXPECT_EQ(narrow.InsertLines(0, nullptr), 0);
}

TEST(TextLines, CommentsAreStrippedAcrossLines) {
  qnTextLines lines;
  // An open block comment carries over to the next lines, but the lines are not joined and emptied
  // ones stay, so eight go in and eight come out. Quotes give no protection: the text after //
  // inside them is cut as well.
  lines.InsertText("a /* b\nc */ d\nx // y\n\"q // r\"\n/*1*/k/*2*/\nm /* n\no\np */", 0);
  lines.StripComments();
  EXPECT_EQ(Lines(lines), (std::vector<std::string>{"a ", " d", "x ", "\"q ", "k", "m ", "", ""}));
}

TEST(TextLines, NormalizeCleansLinesAndDropsEmptyOnes) {
  qnTextLines lines;
  // Tabs count as blanks, and a run of them shrinks to one space: "a", a tab, a space and "b" give
  // "a b". The line holding just a comment is empty once stripped and is dropped, so line indexes
  // change.
  lines.InsertText("\t\tx\n   \n  a\t b  \n// gone\nlast ", 0);
  lines.Normalize();
  EXPECT_EQ(Lines(lines), (std::vector<std::string>{"x", "a b", "last"}));
}

TEST(BgTable, MembersBelongToTheGroupAboveThem) {
  qnBgTable table;
  // "#day" heads "b", and "#night(50)" lists one value, so its 90 and 80 come from day.
  // "#day(1,2,3)" opens day again without changing it, so "c" gets 100, 90, 80. "a" stands above
  // any header and gets 100 three times.
  EXPECT_EQ(table.Load("a\n#day(100,90,80)\nb\n#night(50)\n Big Tree \n#day(1,2,3)\nc\nb\n// #x(1,1,1)\n"), 1);
  qnBgTable::Values v{};
  EXPECT_EQ(table.GetMemberGroupValues("a", &v), 1);
  EXPECT_EQ(v, (qnBgTable::Values{100, 100, 100}));
  // The text defines no group of this name, yet it can be looked up.
  EXPECT_EQ(table.GetGroupValues("__unknown__", &v), 1);
  EXPECT_EQ(table.GetMemberGroupValues("B", &v), 1);
  EXPECT_EQ(v, (qnBgTable::Values{100, 90, 80}));
  EXPECT_EQ(table.GetMemberGroupValues("bigtree", &v), 1);  // blanks removed, case ignored
  EXPECT_EQ(v, (qnBgTable::Values{50, 90, 80}));            // unlisted values carry over
  EXPECT_EQ(table.GetMemberGroupValues("C", &v), 1);
  EXPECT_EQ(v, (qnBgTable::Values{100, 90, 80}));  // the first definition of day stays
  EXPECT_EQ(table.GetGroupValues("DAY", &v), 1);
  EXPECT_EQ(table.GetGroupValues("x", &v), 0);
  EXPECT_EQ(table.GetMemberGroupValues("missing", &v), 0);
}

TEST(BgTable, HeaderForms) {
  qnBgTable table;
  // A value not listed by the first header is 100, and a fourth value is ignored. "#plain" has no
  // parenthesis, so it is a member whose name keeps the '#', and "m2" after it still belongs to
  // hex.
  table.Load("#hex(0x10,-5)\nm1\n#plain\nm2\n#\x82\xA0(1,2,3,4)\nm3\n");
  qnBgTable::Values v{};
  ASSERT_EQ(table.GetMemberGroupValues("m1", &v), 1);
  EXPECT_EQ(v, (qnBgTable::Values{16, -5, 100}));
  EXPECT_EQ(table.GetMemberGroupValues("#plain", &v), 1);  // no "(": a member
  ASSERT_EQ(table.GetGroupValues("\x82\xA0", &v), 1);
  EXPECT_EQ(v, (qnBgTable::Values{1, 2, 3}));
}

// Five rows: marked, plain, empty, marked, marked. In a marked row the mark and a key come first,
// so the cells that callers number from 0 begin at the third column.
std::string MarkedText() {
  const std::string mark = qnMarkedCsvTable::kMark;
  return mark + ",k0,zero\nplain,k1,x\n\n" + mark + ",k3,three,,tail\n" + mark + ",k4," + std::string(400, 'w') + "\n";
}

TEST(MarkedCsvTable, RowZeroIsCountedButNeverFound) {
  qnMarkedCsvTable table;
  const std::string text = MarkedText();
  ASSERT_EQ(table.Load(text.data(), text.size()), 1);
  EXPECT_EQ(table.marked_count(), 3);
  // The argument counts marked rows and the result is a row of the whole table, so 1 gives row 3.
  // Row 0 is also the answer for not found, as for 3, which is why the first marked row cannot be
  // told from a miss.
  EXPECT_EQ(table.FindMarkedRow(0), 0);
  EXPECT_EQ(table.FindMarkedRow(1), 3);
  EXPECT_EQ(table.FindMarkedRow(2), 4);
  EXPECT_EQ(table.FindMarkedRow(3), 0);
  char cell[qnMarkedCsvTable::kCellBuffer];
  EXPECT_EQ(table.GetMarkedCell(cell, sizeof cell, 0, 0), 0);
  EXPECT_EQ(table.GetMarkedCell(cell, sizeof cell, 1, 0), 1);
  EXPECT_STREQ(cell, "three");
  EXPECT_EQ(table.GetMarkedCell(cell, sizeof cell, 1, 1), 0);  // empty
  // Cell 2 is "tail", past the empty cell 1. An empty cell in between does not hide those after
  // it.
  EXPECT_EQ(table.HasMarkedCell(1, 2), 1);
  EXPECT_EQ(table.HasMarkedCell(1, 3), 0);
  EXPECT_EQ(table.HasMarkedCell(1, -1), 0);
  EXPECT_EQ(table.GetMarkedCell(cell, sizeof cell, 2, 0), 1);
  EXPECT_EQ(std::strlen(cell), qnMarkedCsvTable::kCellBuffer - 1);
  EXPECT_EQ(table.GetMarkedCell(cell, sizeof cell, 3, 0), 0);
}

// Builds a 4-byte row count and then rows of four 32-byte cells padded with NULs. Row 0, column 3
// starts at 4 + 96 = 100. The stated count is separate from the rows given, so the two can
// disagree. Names must not exceed 32 bytes, because the copy does not cut them.
std::string GridBytes(int32_t rows_stated, const std::vector<std::array<std::string, 4>>& rows) {
  std::string bytes(4 + 128 * rows.size(), '\0');
  std::memcpy(bytes.data(), &rows_stated, 4);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < 4; ++c) std::memcpy(&bytes[4 + 128 * r + 32 * c], rows[r][c].data(), rows[r][c].size());
  }
  return bytes;
}

TEST(NameGridTable, ReadsOnlyTheRowsTheFileHolds) {
  qnNameGridTable grid;
  // The count says 1000 but 132 bytes hold (132 - 4) / 128 = 1 row. The last name fills its cell
  // and leaves no NUL to stop at.
  const std::string bytes = GridBytes(1000, {{"ev01", "", "ev03", std::string(32, 'n')}});
  ASSERT_EQ(bytes.size(), 132u);
  ASSERT_TRUE(grid.Load(bytes.data(), bytes.size()));
  EXPECT_EQ(grid.FirstWord(), 1000);
  EXPECT_EQ(grid.RowCount(), 1);
  char name[40];
  EXPECT_EQ(grid.GetCell(0, 0, name, sizeof name), 1);
  EXPECT_STREQ(name, "ev01");
  EXPECT_EQ(grid.GetCell(0, 1, name, sizeof name), 0);
  EXPECT_EQ(grid.GetCell(0, 3, name, sizeof name), 1);
  EXPECT_EQ(std::string(name), std::string(32, 'n'));  // a full cell ends at its 32 bytes
  for (auto [row, column] : {std::pair{1, 0}, {999, 0}, {-1, 0}, {0, 4}, {0, -1}})
    EXPECT_EQ(grid.GetCell(row, column, name, sizeof name), 0) << row << "," << column;
  // A negative count gives no rows even though a full one follows. Loading also replaces the grid
  // read before.
  const std::string negative = GridBytes(-3, {{"a", "b", "c", "d"}});
  ASSERT_TRUE(grid.Load(negative.data(), negative.size()));
  EXPECT_EQ(grid.RowCount(), 0);
  EXPECT_EQ(grid.GetCell(0, 0, name, sizeof name), 0);
  EXPECT_FALSE(grid.Load("abc", 3));
}

struct CharRecord {
  int32_t in_use = 1;
  std::string name = "girl";
  std::vector<std::string> sets_a, sets_b;
};

// Writes each record at its index in a zeroed file: the in-use word at 0, the name at 4, count A
// at 20 with its sets from 24, count B at 280 with its sets from 284. Sets take 16 bytes each, so
// 16 of set A fill 24 to 280, and a 17th would overwrite count B.
std::string CharTableBytes(const std::vector<std::pair<int, CharRecord>>& records) {
  std::string bytes(qnCharTable::kFileBytes, '\0');
  for (const auto& [index, r] : records) {
    char* at = &bytes[size_t(index) * qnCharTable::kRecordBytes];
    std::memcpy(at, &r.in_use, 4);
    // A name of 16 bytes fills the field and leaves no NUL, which the long-name case depends on.
    std::memcpy(at + 4, r.name.data(), std::min<size_t>(r.name.size(), 16));
    const int32_t a = int32_t(r.sets_a.size()), b = int32_t(r.sets_b.size());
    std::memcpy(at + 20, &a, 4);
    std::memcpy(at + 280, &b, 4);
    for (size_t i = 0; i < r.sets_a.size(); ++i) std::memcpy(at + 24 + 16 * i, r.sets_a[i].data(), r.sets_a[i].size());
    for (size_t i = 0; i < r.sets_b.size(); ++i) std::memcpy(at + 284 + 16 * i, r.sets_b[i].data(), r.sets_b[i].size());
  }
  return bytes;
}

TEST(CharTable, ComposeCodeListLaysSetBOverSetA) {
  CharRecord first;
  first.sets_a = {std::string("a00d"), std::string("e")};
  first.sets_b = {std::string("0b")};
  CharRecord long_name;
  long_name.name = std::string(16, 'L');
  long_name.sets_a = {""};
  long_name.sets_b = {""};
  // A character owns eight records in a row, one for each variant. Records 0 and 1 are variants 0
  // and 1 of character 0, and record 8 is variant 0 of character 1.
  const std::string bytes = CharTableBytes({{0, first}, {1, first}, {8, long_name}});
  qnCharTable table;
  ASSERT_EQ(table.Load(bytes.data(), bytes.size()), 1);
  EXPECT_EQ(table.CharactersInUse(), 2);
  EXPECT_EQ(table.CountVariants(0), 2);
  EXPECT_EQ(table.CountVariants(20), 0);
  char list[64];
  // Set B wins at each position unless it has '0' there or has ended. "a00d" under "0b" gives a,
  // b, 0, d: 'a' stays, 'b' covers a '0', and the rest comes from set A.
  EXPECT_EQ(table.ComposeCodeList(0, 0, 0, 0, list, sizeof list), 1);
  EXPECT_STREQ(list, "girl,a,b,0,d");
  // Set B may be longer than set A: "e" under "0b" gives e, then b.
  EXPECT_EQ(table.ComposeCodeList(0, 1, 1, 0, list, sizeof list), 1);
  EXPECT_STREQ(list, "girl,e,b");
  EXPECT_EQ(table.ComposeCodeList(1, 0, 0, 0, list, sizeof list), 1);
  EXPECT_STREQ(list, std::string(15, 'L').c_str());                    // no codes: the name alone, at most 15 bytes
  EXPECT_EQ(table.ComposeCodeList(0, 0, 2, 0, list, sizeof list), 0);  // beyond count A
  EXPECT_EQ(table.ComposeCodeList(0, 0, 0, 1, list, sizeof list), 0);  // beyond count B
  EXPECT_EQ(table.ComposeCodeList(0, 2, 0, 0, list, sizeof list), 0);  // variant not in use
  EXPECT_EQ(table.ComposeCodeList(2, 0, 0, 0, list, sizeof list), 0);  // character not in use
  EXPECT_EQ(table.ComposeCodeList(20, 0, 0, 0, list, sizeof list), 0);
  EXPECT_EQ(table.ComposeCodeList(0, 0, 16, 0, list, sizeof list), 0);
  EXPECT_EQ(table.ComposeCodeList(0, 0, -1, 0, list, sizeof list), 0);
  char tiny[6];
  // Five bytes and a NUL fit, so the list ends after its first comma and the result is still 1. A
  // result of 1 does not mean that the list is complete.
  EXPECT_EQ(table.ComposeCodeList(0, 0, 0, 0, tiny, sizeof tiny), 1);
  EXPECT_STREQ(tiny, "girl,");
}

TEST(CharTable, OnlyAFileOfTheExactSizeIsTaken) {
  CharRecord record;
  record.sets_a = {"1"};
  record.sets_b = {"2"};
  std::string bytes = CharTableBytes({{0, record}});
  qnCharTable table;
  // One byte short is refused, and a table never loaded answers 0 instead of failing.
  EXPECT_EQ(table.Load(bytes.data(), bytes.size() - 1), 0);
  EXPECT_FALSE(table.loaded());
  EXPECT_EQ(table.CountVariants(0), 0);
  ASSERT_EQ(table.Load(bytes.data(), bytes.size()), 1);
  bytes += "x";
  // One byte too many is refused as well, and the check must come before the old records are
  // replaced.
  EXPECT_EQ(table.Load(bytes.data(), bytes.size()), 0);
  EXPECT_EQ(table.CountVariants(0), 1);  // the previous table stays
}

}  // namespace
