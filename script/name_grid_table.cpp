/*
 * Holds a copy of a binary table, a header followed by fixed-size rows of fixed-size cells, and
 * finds a cell by offset alone.
 */
#include "script/name_grid_table.h"

#include <cstring>
#include <string_view>

#include "script/csv_table.h"

bool qnNameGridTable::Load(const void* bytes, size_t size) {
  // Refusing anything shorter than the header keeps the subtraction in RowCount from wrapping.
  if (!bytes || size < kHeaderBytes) return false;
  const auto* first = static_cast<const uint8_t*>(bytes);
  bytes_ = std::make_shared<const std::vector<uint8_t>>(first, first + size);
  return true;
}

int32_t qnNameGridTable::FirstWord() const {
  if (!bytes_) return 0;
  int32_t word = 0;
  std::memcpy(&word, bytes_->data(), sizeof word);
  return word;
}

int32_t qnNameGridTable::RowCount() const {
  const int32_t stated = FirstWord();
  if (!bytes_ || stated <= 0) return 0;
  // Counts whole rows only; a stated 10 with bytes for 7 gives 7, so GetCell stays inside the
  // data.
  const size_t present = (bytes_->size() - kHeaderBytes) / kRowBytes;
  return static_cast<size_t>(stated) < present ? stated : static_cast<int32_t>(present);
}

int qnNameGridTable::GetCell(int32_t row, int32_t column, char* destination, size_t capacity) const {
  if (row < 0 || row >= RowCount() || column < 0 || static_cast<size_t>(column) >= kColumns) return 0;
  const char* cell = reinterpret_cast<const char*>(bytes_->data()) + kHeaderBytes +
                     static_cast<size_t>(row) * kRowBytes + static_cast<size_t>(column) * kCellBytes;
  // A name may fill its cell with no NUL, hence the bounded length.
  const std::string_view name(cell, strnlen(cell, kCellBytes));
  if (name.empty()) return 0;
  // Without a destination the call only tells whether the cell has a name.
  if (destination && capacity) qn::CopyTextCut(name, destination, capacity);
  return 1;
}
