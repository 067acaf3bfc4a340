// qnMarkedCsvTable: a CSV table whose rows are chosen by a mark ("○") in
// their first cell; in a marked row, cell 0 holds the mark, cell 1 a key and
// data column c is cell c + 2. Cells are read through buffers of
// kCellBuffer bytes, so a cell gives at most kCellBuffer - 1 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "script/csv_table.h"

class qnMarkedCsvTable {
 public:
  static constexpr size_t kCellBuffer = 260;
  // "○" in Shift-JIS.
  static constexpr const char* kMark = "\x81\x9B";

  // Replaces the table by one parsed from the text and counts the marked
  // rows. 1.
  int Load(const char* text, size_t length);
  // The row index of the n-th marked row (n from 0), or 0 when there is none.
  // 0 also stands for "none", so a marked row 0 is counted but never found.
  int32_t FindMarkedRow(int32_t n) const;
  // Copies data column `column` of the n-th marked row into the destination
  // (capacity bytes, at most kCellBuffer used); 1, or 0 when n is not below
  // the marked count, the row or cell is missing, or the cell is empty.
  int GetMarkedCell(char* destination, size_t capacity, int32_t n, int32_t column) const;
  // 1 when that cell exists and is not empty.
  int HasMarkedCell(int32_t n, int32_t column) const;

  int32_t marked_count() const { return marked_count_; }
  const qnCsvTable* table() const { return table_.get(); }

 private:
  bool IsMarkedRow(size_t row) const;
  const std::string* MarkedCell(int32_t n, int32_t column) const;

  std::unique_ptr<qnCsvTable> table_;
  int32_t marked_count_ = 0;
};
