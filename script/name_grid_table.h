// qnNameGridTable: a grid of names read whole from a file: an int32 row
// count R, then R rows of four 32-byte NUL-terminated names (cell c of row r
// at 4 + 128 r + 32 c). Only the rows the file really holds are read: a
// count larger than the file answers for the rows present, a negative one
// for none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class qnNameGridTable {
 public:
  static constexpr size_t kHeaderBytes = 4;
  static constexpr size_t kCellBytes = 32;
  static constexpr size_t kColumns = 4;
  static constexpr size_t kRowBytes = kCellBytes * kColumns;

  // Keeps a shared copy of the bytes. False (and the previous grid stays)
  // for a block shorter than the row count.
  bool Load(const void* bytes, size_t size);
  // 1 and the name (cut to capacity with its NUL) when 0 <= row < the rows
  // present, 0 <= column <= 3 and the cell is not empty; else 0.
  int GetCell(int32_t row, int32_t column, char* destination, size_t capacity) const;
  // The row count as the file gives it (0 without a grid).
  int32_t FirstWord() const;
  // The rows the bytes really hold.
  int32_t RowCount() const;

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};
