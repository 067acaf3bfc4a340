// qnCharTable: the character table of part codes, a file of exactly
// 86,400 bytes: 20 characters x 8 variants of 540-byte records. Record
// (character k, variant v) is number 8 k + v:
//
//   0    int32         in use (0 = an empty variant)
//   4    16 bytes      name, NUL-terminated
//   20   int32         count of code sets A (at most 16)
//   24   16 x 16 bytes code sets A: 16 code characters each ('0' or 0 = no code)
//   280  int32         count of code sets B (at most 16)
//   284  16 x 16 bytes code sets B
//
// ComposeCodeList turns a character, a variant and one set of each kind
// into a layered-image code string: the name, then one comma-separated code per
// layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class qnCharTable {
 public:
  static constexpr int32_t kCharacters = 20;
  static constexpr int32_t kVariants = 8;
  static constexpr size_t kRecordBytes = 540;
  static constexpr size_t kFileBytes = kCharacters * kVariants * kRecordBytes;  // 86,400
  static constexpr size_t kNameOffset = 4, kNameBytes = 16;
  static constexpr size_t kCountAOffset = 20, kSetsAOffset = 24;
  static constexpr size_t kCountBOffset = 280, kSetsBOffset = 284;
  static constexpr int32_t kSets = 16;
  static constexpr size_t kCodes = 16;

  // Takes a copy of a block of exactly kFileBytes; else 0 and the previous
  // table stays.
  int Load(const void* bytes, size_t size);
  // The number of the character's variants in use; 0 for no such character.
  int32_t CountVariants(int32_t character) const;
  // 1 and the code string (cut to capacity), or 0 for a missing table or record or
  // a set index outside the record's counts.
  int ComposeCodeList(int32_t character, int32_t variant, int32_t set_a, int32_t set_b, char* destination,
                      size_t capacity) const;
  // The code string itself; none when ComposeCodeList gives 0.
  std::optional<std::string> CodeList(int32_t character, int32_t variant, int32_t set_a, int32_t set_b) const;

  // The number of characters with at least one variant in use (0 without a table).
  int32_t CharactersInUse() const { return in_use_; }
  // A record field, 0 outside the table.
  int32_t RecordWord(int32_t character, int32_t variant, size_t offset) const;
  bool loaded() const { return bytes_ != nullptr; }

 private:
  const uint8_t* Record(int32_t character, int32_t variant) const;

  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  int32_t in_use_ = 0;
};
