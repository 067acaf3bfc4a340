// qnSeenImageTable: which pictures of a gallery the player has seen.
//
// Two parts. The table blob, read-only from the game's tools, lists gallery
// entries grouped under a group key; each entry names its pictures as value
// strings "base,variant,code,code...". The seen tree is the player's record:
// picture key ("base_variant") -> code -> code -> ..., where the code -1
// marks the end of a recorded path. The tree is saved in a flat form:
//
//   key record   68 bytes  int32 codes in the key's map (0 = none), key[64] with its NUL
//   code record   8 bytes  int32 codes in the next level's map (0 = none), int32 code
//
// pre-order, keys in byte order and codes ascending as signed numbers (so
// the end marker comes first). Keys are cut to kMaxKeyBytes, the room the
// saved form has for them.
//
// Blob layout (little-endian int32):
//   group: next-group offset (0 = last), group key, entry count, entries...
//   entry: next-entry offset (0 ends the group's walk), name[64],
//          value count n, n x value[64]
// Every offset, count and size is checked against the blob: a walk never
// leaves it and always ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class qnSeenImageTable {
 public:
  static constexpr size_t kMaxKeyBytes = 63;
  static constexpr size_t kKeyRecordBytes = 68;
  static constexpr size_t kCodeRecordBytes = 8;
  static constexpr int32_t kEndMarker = -1;
  // Code paths in a flat form nest at most this deep.
  static constexpr size_t kMaxDepth = 64;

  static constexpr size_t kGroupHeaderBytes = 12;
  static constexpr size_t kEntryHeaderBytes = 72;
  static constexpr size_t kNameBytes = 64;
  static constexpr size_t kValueBytes = 64;

  qnSeenImageTable();
  ~qnSeenImageTable();

  // The blob: a copy of the bytes (none for null or size 0). 1.
  int SetTable(const void* bytes, size_t size);
  // The number of the first entry with that name in any group, or -1.
  int32_t GetEntryNumber(std::string_view name) const;
  // One value string of an entry, by entry number or by group key and name;
  // false when the entry or the index does not exist.
  bool CopyValueByNumber(int32_t number, uint32_t index, std::string* value) const;
  bool CopyValue(int32_t group, std::string_view name, uint32_t index, std::string* value) const;

  int MarkSeen(std::string_view key, std::span<const int32_t> codes);
  int IsSeen(std::string_view key, std::span<const int32_t> codes) const;
  // Marks every value string of the entry; 0 when the entry is absent.
  int MarkEntrySeen(int32_t group, std::string_view name);
  int32_t CountSeenValuesByNumber(int32_t number) const;
  // The number of value strings the entry lists; 0 when it is absent.
  int32_t CountValuesByNumber(int32_t number) const;
  int32_t CountValues(int32_t group, std::string_view name) const;
  int32_t CountSeenValues(int32_t group, std::string_view name) const;
  // The k-th seen value string of the entry; false when fewer are seen.
  bool GetSeenValueByNumber(int32_t number, int32_t k, std::string* value) const;
  bool GetSeenValue(int32_t group, std::string_view name, int32_t k, std::string* value) const;
  int AnySeenByNumber(int32_t number) const { return CountSeenValuesByNumber(number) > 0 ? 1 : 0; }
  int AnySeen(int32_t group, std::string_view name) const { return CountSeenValues(group, name) > 0 ? 1 : 0; }

  // The size of the flat form; with a destination of that size also writes it.
  size_t SerializeSeen(uint8_t* destination) const;
  std::vector<uint8_t> SerializeSeen() const;
  void ClearSeen();
  // Inserts the records of a flat form into the tree: 1, or 0 for a
  // repeated key or code, a negative count, a record cut short, nesting
  // deeper than kMaxDepth or a table without a tree. Records read before
  // the fault stay.
  int ReadSeen(const void* form, size_t size);
  int RestoreSeen(const void* form, size_t size);
  void Destroy();

  bool has_table() const { return blob_ != nullptr; }
  size_t KeyCount() const { return tree_ ? tree_->size() : 0; }

  struct CodeMap;
  using KeyMap = std::map<std::string, std::unique_ptr<CodeMap>>;

 private:
  struct Entry {
    int32_t group = 0;
    int32_t number = 0;
    std::string_view name;
    const uint8_t* values = nullptr;
    uint32_t value_count = 0;
  };
  // Calls visit for each entry of the blob in order until it answers true;
  // the entry it stopped at, or none.
  template <typename Visit>
  bool Walk(Visit visit, Entry* found) const;
  bool FindByNumber(int32_t number, Entry* entry) const;
  bool Find(int32_t group, std::string_view name, Entry* entry) const;
  std::vector<std::string> SeenValues(const Entry& entry, size_t limit) const;

  std::unique_ptr<KeyMap> tree_;
  std::shared_ptr<const std::vector<uint8_t>> blob_;
};

struct qnSeenImageTable::CodeMap {
  std::map<int32_t, std::unique_ptr<CodeMap>> codes;
};

namespace qn {

// The most codes a variant string gives; further tokens are ignored.
inline constexpr size_t kMaxImageSpecCodes = 64;

// "name,code,code...": the name and the first character (a signed byte) of
// each further token; runs of commas count as one. False for no token.
bool SplitImageSpec(std::string_view text, std::string* name, std::vector<int32_t>* codes);
// "base,variant,code...": the key "base_variant" (or the only token) and the
// codes of the tokens after the variant. False for no token.
bool SplitImageVariantSpec(std::string_view text, std::string* key, std::vector<int32_t>* codes);

}  // namespace qn
