// qnNameTable: a lookup a script builds from names to two integers. Records
// are filled from the first one on and never freed one by one, so the used
// records come first and the first free record (an empty name) ends every
// search. The table knows its record count, so no search or add runs past
// its last record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct qnNameTableRecord {
  char name[32];  // at most 31 bytes and a NUL; empty marks a free record
  int32_t first;
  int32_t second;
};
static_assert(sizeof(qnNameTableRecord) == 40);

class qnNameTable {
 public:
  // A table asks at most this many records (40 MB); a larger or non-positive
  // product of the dimensions is refused.
  static constexpr int64_t kMaxRecords = int64_t{1} << 20;

  // The record count for the dimensions a script gives, or 0 when their
  // product is not positive or too large (computed without overflow).
  static int64_t RecordCountFor(int32_t a, int32_t b, int32_t c);

  explicit qnNameTable(size_t records) : records_(records) {}

  size_t size() const { return records_.size(); }
  const qnNameTableRecord& record(size_t i) const { return records_[i]; }

  // Writes the name (cut to 31 bytes on a character boundary) and values
  // into the first free record; false when every record is in use.
  bool Add(std::string_view name, int32_t first, int32_t second);
  // The first used record whose name equals `name` (cut as Add cuts it),
  // ignoring ASCII case; null when none.
  const qnNameTableRecord* FindName(std::string_view name) const;
  // The first used record with both values; null when none.
  const qnNameTableRecord* FindValues(int32_t first, int32_t second) const;

 private:
  std::vector<qnNameTableRecord> records_;
};
