/*
 * Parses a CSV text, counts its marked rows once, and answers each lookup by scanning the rows
 * again from the top. The public cell readers both go through MarkedCell, which holds the range
 * checks.
 */
#include "script/marked_csv_table.h"

#include <algorithm>
#include <string_view>

int qnMarkedCsvTable::Load(const char* text, size_t length) {
  // Parsed into a new table first, so a text that fails leaves the old table and its count in
  // place.
  auto table = std::make_unique<qnCsvTable>();
  if (!table->Parse(text, length)) return 0;
  table_ = std::move(table);
  marked_count_ = 0;
  for (size_t row = 0; row < table_->RowCount(); ++row) marked_count_ += IsMarkedRow(row) ? 1 : 0;
  return 1;
}

bool qnMarkedCsvTable::IsMarkedRow(size_t row) const {
  const std::string* first = table_ ? table_->Cell(static_cast<int32_t>(row), 0) : nullptr;
  if (!first) return false;
  char cell[kCellBuffer];
  qn::CopyTextCut(*first, cell, sizeof cell);
  // The whole cell must equal the mark; a mark followed by more text does not count.
  return std::string_view(cell) == kMark;
}

int32_t qnMarkedCsvTable::FindMarkedRow(int32_t n) const {
  if (!table_ || n < 0) return 0;
  int32_t seen = 0;
  for (size_t row = 0; row < table_->RowCount(); ++row) {
    if (!IsMarkedRow(row)) continue;
    // Compared before counting on: with marks in rows 2 and 5, n = 1 passes row 2 and returns 5.
    if (seen++ == n) return static_cast<int32_t>(row);
  }
  return 0;
}

const std::string* qnMarkedCsvTable::MarkedCell(int32_t n, int32_t column) const {
  // The upper limit on column keeps column + 2 from overflowing.
  if (!table_ || n < 0 || n >= marked_count_ || column < 0 || column > INT32_MAX - 2) return nullptr;
  const int32_t row = FindMarkedRow(n);
  if (row == 0) return nullptr;
  const std::string* cell = table_->Cell(row, column + 2);
  return cell && !cell->empty() ? cell : nullptr;
}

int qnMarkedCsvTable::GetMarkedCell(char* destination, size_t capacity, int32_t n, int32_t column) const {
  const std::string* cell = MarkedCell(n, column);
  if (!cell) return 0;
  qn::CopyTextCut(*cell, destination, std::min(capacity, kCellBuffer));
  return 1;
}

int qnMarkedCsvTable::HasMarkedCell(int32_t n, int32_t column) const { return MarkedCell(n, column) ? 1 : 0; }
