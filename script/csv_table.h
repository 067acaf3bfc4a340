// qnCsvTable: rows of text cells read from a comma-separated Shift-JIS text,
// the form gallery and list screens keep their tables in.
//
// A row ends at LF, CR or CR LF; every row begun is kept, so an empty line is
// a row without cells. A cell that starts with a double quote runs to the
// next lone quote ("" stands for one quote) and may hold commas; in a plain
// cell a comma ends it and a lone quote ends it too. Text between a closing
// quote and the next comma is dropped. A tab is an ordinary character and a
// double-byte character is never split. A cell keeps at most kMaxCellBytes
// bytes; the rest of a longer cell is dropped. The text ends at its first NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class qnCsvTable {
 public:
  static constexpr size_t kMaxCellBytes = 1022;

  qnCsvTable() = default;

  // Clears the table and parses `length` bytes of text. 1.
  int Parse(const char* text, size_t length);
  // 1 when the row and column exist; the cell's text (cut on a character
  // boundary to capacity - 1 bytes) and a NUL go to the destination when
  // one is given with a capacity.
  int GetCell(int32_t row, int32_t column, char* destination, size_t capacity) const;
  // The cell's text, or null when the row or column does not exist.
  const std::string* Cell(int32_t row, int32_t column) const;
  void Clear() { rows_.clear(); }

  size_t RowCount() const { return rows_.size(); }
  size_t CellCount(size_t row) const { return row < rows_.size() ? rows_[row].size() : 0; }
  // Parsing always sets comma mode: every table of the engine is comma-separated.
  int separator_mode() const { return 0; }

 private:
  using Row = std::vector<std::string>;
  std::vector<Row> rows_;
};

namespace qn {

// 1 for a Shift-JIS lead byte (0x81-0x9F, 0xE0-0xFC).
inline bool IsSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Copies text and a NUL into a destination of `capacity` bytes, cut on a
// character boundary. False when nothing fits (capacity 0) or when cut.
bool CopyTextCut(std::string_view text, char* destination, size_t capacity);

}  // namespace qn
