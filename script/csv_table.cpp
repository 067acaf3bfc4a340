#include "script/csv_table.h"

#include <cstring>
#include <string_view>

namespace qn {

bool CopyTextCut(std::string_view text, char* destination, size_t capacity) {
  if (!destination || capacity == 0) return false;
  size_t n = 0;
  while (n < text.size()) {
    const size_t step = IsSjisLeadByte(static_cast<unsigned char>(text[n])) && n + 1 < text.size() ? 2 : 1;
    if (n + step > capacity - 1) break;
    n += step;
  }
  std::memcpy(destination, text.data(), n);
  destination[n] = 0;
  return n == text.size();
}

}  // namespace qn

namespace {

// Reads one cell starting at `at` and moves `at` past it and past the comma
// that ends it (a line break is left for the row loop).
std::string ParseCsvCell(std::string_view text, size_t& at) {
  std::string cell;
  bool full = false;  // once a character did not fit, the rest of the cell is dropped
  auto keep = [&cell, &full](std::string_view bytes) {
    full = full || cell.size() + bytes.size() > qnCsvTable::kMaxCellBytes;
    if (!full) cell.append(bytes);
  };
  const bool quoted = at < text.size() && text[at] == '"';
  if (quoted) ++at;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      if (at + 1 < text.size() && text[at + 1] == '"') {
        keep("\"");
        at += 2;
        continue;
      }
      ++at;
      break;
    }
    if ((c == ',' && !quoted) || c == '\r' || c == '\n') break;
    const size_t step = qn::IsSjisLeadByte(static_cast<unsigned char>(c)) && at + 1 < text.size() ? 2 : 1;
    keep(text.substr(at, step));
    at += step;
  }
  // On to the next cell: whatever stands before the comma is dropped.
  while (at < text.size()) {
    const char c = text[at];
    if (c == ',') {
      ++at;
      break;
    }
    if (c == '\r' || c == '\n') break;
    at += qn::IsSjisLeadByte(static_cast<unsigned char>(c)) && at + 1 < text.size() ? 2 : 1;
  }
  return cell;
}

}  // namespace

int qnCsvTable::Parse(const char* text, size_t length) {
  Clear();
  if (!text) return 1;
  // A NUL ends the text: the cell reader would stand still on it.
  std::string_view source(text, length);
  source = source.substr(0, source.find('\0'));
  size_t at = 0;
  while (at < source.size()) {
    Row row;
    while (at < source.size()) {
      if (source[at] == '\n') {
        ++at;
        break;
      }
      if (source[at] == '\r') {
        ++at;
        if (at < source.size() && source[at] == '\n') ++at;
        break;
      }
      row.push_back(ParseCsvCell(source, at));
    }
    rows_.push_back(std::move(row));
  }
  return 1;
}

const std::string* qnCsvTable::Cell(int32_t row, int32_t column) const {
  if (row < 0 || column < 0 || static_cast<size_t>(row) >= rows_.size()) return nullptr;
  const Row& cells = rows_[static_cast<size_t>(row)];
  return static_cast<size_t>(column) < cells.size() ? &cells[static_cast<size_t>(column)] : nullptr;
}

int qnCsvTable::GetCell(int32_t row, int32_t column, char* destination, size_t capacity) const {
  const std::string* cell = Cell(row, column);
  if (!cell) return 0;
  if (destination && capacity) qn::CopyTextCut(*cell, destination, capacity);
  return 1;
}
