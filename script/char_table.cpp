/*
 * Keeps a fixed-size block of records and builds code strings from it on demand. Loading stores
 * the bytes first and then counts the characters in use from them; later calls reach fields
 * through the bounds-checked Record. The counts also serve as index limits, so characters and
 * variants in use have to be packed from 0.
 */
#include "script/char_table.h"

#include <cstring>
#include <string_view>

#include "script/csv_table.h"

int qnCharTable::Load(const void* bytes, size_t size) {
  if (!bytes || size != kFileBytes) return 0;
  const auto* first = static_cast<const uint8_t*>(bytes);
  bytes_ = std::make_shared<const std::vector<uint8_t>>(first, first + size);
  in_use_ = 0;
  for (int32_t k = 0; k < kCharacters; ++k) in_use_ += CountVariants(k) > 0 ? 1 : 0;
  return 1;
}

const uint8_t* qnCharTable::Record(int32_t character, int32_t variant) const {
  if (!bytes_ || character < 0 || character >= kCharacters || variant < 0 || variant >= kVariants) return nullptr;
  // Character 2, variant 3 is record 19, at byte 10,260.
  return bytes_->data() + static_cast<size_t>(character * kVariants + variant) * kRecordBytes;
}

int32_t qnCharTable::RecordWord(int32_t character, int32_t variant, size_t offset) const {
  const uint8_t* record = Record(character, variant);
  int32_t word = 0;
  if (record && offset + 4 <= kRecordBytes) std::memcpy(&word, record + offset, sizeof word);
  return word;
}

int32_t qnCharTable::CountVariants(int32_t character) const {
  int32_t count = 0;
  for (int32_t v = 0; v < kVariants; ++v) count += RecordWord(character, v, 0) != 0 ? 1 : 0;
  return count;
}

std::optional<std::string> qnCharTable::CodeList(int32_t character, int32_t variant, int32_t set_a,
                                                 int32_t set_b) const {
  const uint8_t* record = Record(character, variant);
  if (!record || set_a < 0 || set_a >= kSets || set_b < 0 || set_b >= kSets) return std::nullopt;
  if (character >= in_use_ || variant >= CountVariants(character)) return std::nullopt;
  // The counts come from the file and may exceed 16; the kSets check above is what keeps a set
  // index inside the record.
  if (set_a >= RecordWord(character, variant, kCountAOffset) || set_b >= RecordWord(character, variant, kCountBOffset))
    return std::nullopt;
  char codes[kCodes] = {};
  for (const uint8_t* set : {record + kSetsAOffset + static_cast<size_t>(set_a) * kCodes,
                             record + kSetsBOffset + static_cast<size_t>(set_b) * kCodes}) {
    for (size_t p = 0; p < kCodes; ++p) {
      // B is laid over A, so its code wins where both have one, while '0' or NUL lets A's show: A
      // "12" with B "03" gives 1, 3.
      if (set[p] != 0 && set[p] != '0') codes[p] = static_cast<char>(set[p]);
    }
  }
  // The name field may fill its 16 bytes: at most 15 of them are a name.
  const char* name = reinterpret_cast<const char*>(record + kNameOffset);
  std::string list(name, strnlen(name, kNameBytes - 1));
  size_t last = kCodes;
  for (size_t p = 0; p < kCodes; ++p) {
    if (codes[p]) last = p;
  }
  // Gaps before the last code are written as '0' and positions after it are left out, so codes at
  // 0 and 2 give three entries; with no code at all the list is the name alone.
  for (size_t p = 0; last != kCodes && p <= last; ++p) {
    list += ',';
    list += codes[p] ? codes[p] : '0';
  }
  return list;
}

int qnCharTable::ComposeCodeList(int32_t character, int32_t variant, int32_t set_a, int32_t set_b, char* destination,
                                 size_t capacity) const {
  const std::optional<std::string> list = CodeList(character, variant, set_a, set_b);
  if (!list) return 0;
  // A cut string still returns 1.
  if (destination && capacity) qn::CopyTextCut(*list, destination, capacity);
  return 1;
}
