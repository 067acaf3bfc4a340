/*
 * Looks up image entries in a binary table and remembers which image variants have been seen. Walk
 * steps through the table's groups and entries, and the lookups by number or by name are built on
 * it. A value's text is split into a key and codes, which form a path through a tree of nested
 * maps; MarkSeen adds the path and IsSeen follows it. The tree is saved as flat records, parents
 * before children, and ReadSeen rebuilds it from them. The table and the tree are independent:
 * replacing the table keeps the marks.
 */
#include "script/seen_image_table.h"

#include <cstring>

#include "platform/os/ascii_case.h"
#include "script/csv_table.h"

namespace {

// Copied rather than read through a cast, because offsets taken from the table need not be
// aligned.
int32_t ReadInt32At(const uint8_t* at) {
  int32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void WriteInt32At(uint8_t* at, int32_t value) { std::memcpy(at, &value, sizeof value); }

// A field filled to its last byte has no NUL, so the room bounds the length.
std::string_view FixedText(const uint8_t* at, size_t room) {
  const char* text = reinterpret_cast<const char*>(at);
  return std::string_view(text, strnlen(text, room));
}

// The key as the tree keeps it: at most the room of the saved key field,
// cut on a character boundary.
std::string TreeKey(std::string_view key) {
  // Marking, lookup and reading back all cut keys here, so long keys that agree up to the cut
  // share one set of marks.
  char cut[qnSeenImageTable::kMaxKeyBytes + 1];
  qn::CopyTextCut(key, cut, sizeof cut);
  return cut;
}

// Splits at commas and drops empty tokens: ",a,,b" gives "a" and "b". The limit leaves room for a
// key, a variant and the greatest number of codes.
std::vector<std::string_view> SpecTokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t at = 0;
  while (at < text.size() && tokens.size() < qn::kMaxImageSpecCodes + 2) {
    const size_t comma = std::min(text.find(',', at), text.size());
    if (comma > at) tokens.push_back(text.substr(at, comma - at));
    at = comma + 1;
  }
  return tokens;
}

// Writes each code's record and then, before its next sibling, everything below it. With a null
// out it only adds up the size, so measuring and writing take the same path.
void SerializeCodes(const qnSeenImageTable::CodeMap* map, uint8_t*& out, size_t& size) {
  if (!map) return;
  for (const auto& [code, next] : map->codes) {
    if (out) {
      WriteInt32At(out, next ? static_cast<int32_t>(next->codes.size()) : 0);
      WriteInt32At(out + 4, code);
      out += qnSeenImageTable::kCodeRecordBytes;
    }
    size += qnSeenImageTable::kCodeRecordBytes;
    SerializeCodes(next.get(), out, size);
  }
}

}  // namespace

namespace qn {

// The first token is the name, and each later one gives only its first byte as a code: "ev01,a,b"
// becomes "ev01" with 97 and 98. Bytes from 0x80 up become negative codes.
bool SplitImageSpec(std::string_view text, std::string* name, std::vector<int32_t>* codes) {
  const std::vector<std::string_view> tokens = SpecTokens(text);
  if (tokens.empty()) return false;
  name->assign(tokens[0]);
  codes->clear();
  for (size_t i = 1; i < tokens.size() && codes->size() < kMaxImageSpecCodes; ++i)
    codes->push_back(static_cast<signed char>(tokens[i][0]));
  return true;
}

// The second token joins the key instead of becoming a code: "ev01,a,b" becomes "ev01_a" with the
// single code 98. Text without tokens answers false and leaves the outputs alone.
bool SplitImageVariantSpec(std::string_view text, std::string* key, std::vector<int32_t>* codes) {
  const std::vector<std::string_view> tokens = SpecTokens(text);
  if (tokens.empty()) return false;
  key->assign(tokens[0]);
  if (tokens.size() > 1) key->append("_").append(tokens[1]);
  codes->clear();
  for (size_t i = 2; i < tokens.size() && codes->size() < kMaxImageSpecCodes; ++i)
    codes->push_back(static_cast<signed char>(tokens[i][0]));
  return true;
}

}  // namespace qn

qnSeenImageTable::qnSeenImageTable() : tree_(std::make_unique<KeyMap>()) {}
qnSeenImageTable::~qnSeenImageTable() = default;

// Keeps its own copy of the bytes; null or empty input leaves no table, and lookups then find
// nothing.
int qnSeenImageTable::SetTable(const void* bytes, size_t size) {
  blob_.reset();
  if (bytes && size) {
    const auto* first = static_cast<const uint8_t*>(bytes);
    blob_ = std::make_shared<const std::vector<uint8_t>>(first, first + size);
  }
  return 1;
}

// Visits entries in table order until visit answers true. The found entry's name and values point
// into the table's bytes, so they must not be used once those are released.
template <typename Visit>
bool qnSeenImageTable::Walk(Visit visit, Entry* found) const {
  if (!blob_) return false;
  const uint8_t* base = blob_->data();
  const uint64_t size = blob_->size();
  int32_t number = 0;
  uint64_t group_at = 0;
  while (group_at + kGroupHeaderBytes <= size) {
    const int32_t next_group = ReadInt32At(base + group_at);
    const int32_t key = ReadInt32At(base + group_at + 4);
    const int32_t count = ReadInt32At(base + group_at + 8);
    uint64_t entry_at = group_at + kGroupHeaderBytes;
    for (int32_t visited = 0; visited < count && entry_at + kEntryHeaderBytes <= size; ++visited) {
      const int32_t next_entry = ReadInt32At(base + entry_at);
      const int32_t values = ReadInt32At(base + entry_at + 68);
      // The count comes from the data: multiplying in 64 bits and comparing with the bytes left
      // keeps the values inside the table. A bad entry ends its group, and the walk goes on with
      // the next one.
      if (values < 0 || kEntryHeaderBytes + uint64_t(values) * kValueBytes > size - entry_at) break;
      Entry entry{key, number, FixedText(base + entry_at + 4, kNameBytes), base + entry_at + kEntryHeaderBytes,
                  static_cast<uint32_t>(values)};
      if (visit(entry)) {
        if (found) *found = entry;
        return true;
      }
      // An entry that ends its group's walk shares its number with the next
      // group's first entry.
      if (next_entry <= 0) break;
      ++number;
      entry_at += uint64_t(next_entry);
    }
    // Steps are relative to the current group and must be positive, so the walk always moves
    // forward and comes to an end.
    if (next_group <= 0) break;
    group_at += uint64_t(next_group);
  }
  return false;
}

// When two entries share a number, the one that comes first in the table is found.
bool qnSeenImageTable::FindByNumber(int32_t number, Entry* entry) const {
  return Walk([number](const Entry& e) { return e.number == number; }, entry);
}

bool qnSeenImageTable::Find(int32_t group, std::string_view name, Entry* entry) const {
  return Walk([group, name](const Entry& e) { return e.group == group && pf::EqualIgnoringAsciiCase(e.name, name); },
              entry);
}

// Searches all groups, so a name used in several gives the number of its first entry; -1 when
// there is none.
int32_t qnSeenImageTable::GetEntryNumber(std::string_view name) const {
  Entry entry;
  return Walk([name](const Entry& e) { return pf::EqualIgnoringAsciiCase(e.name, name); }, &entry) ? entry.number : -1;
}

namespace {
// A null value only asks whether the index exists.
bool CopyEntryValue(const uint8_t* values, uint32_t count, uint32_t index, std::string* value) {
  if (index >= count) return false;
  if (value)
    value->assign(FixedText(values + size_t(index) * qnSeenImageTable::kValueBytes, qnSeenImageTable::kValueBytes));
  return true;
}
}  // namespace

bool qnSeenImageTable::CopyValueByNumber(int32_t number, uint32_t index, std::string* value) const {
  Entry entry;
  return FindByNumber(number, &entry) && CopyEntryValue(entry.values, entry.value_count, index, value);
}

bool qnSeenImageTable::CopyValue(int32_t group, std::string_view name, uint32_t index, std::string* value) const {
  Entry entry;
  return Find(group, name, &entry) && CopyEntryValue(entry.values, entry.value_count, index, value);
}

// Each code opens one level, and the end marker closes the path: codes 98, 99 are kept as key, 98,
// 99, marker. Marking 98 alone later puts a marker beside 99. Repeating a mark changes nothing.
int qnSeenImageTable::MarkSeen(std::string_view key, std::span<const int32_t> codes) {
  if (!tree_) return 0;
  std::unique_ptr<CodeMap>& top = (*tree_)[TreeKey(key)];
  // Points at the owning slot rather than the map, so that a missing level can be created in
  // place.
  std::unique_ptr<CodeMap>* level = &top;
  for (const int32_t code : codes) {
    if (!*level) *level = std::make_unique<CodeMap>();
    level = &(*level)->codes[code];
  }
  if (!*level) *level = std::make_unique<CodeMap>();
  (*level)->codes.try_emplace(kEndMarker);
  return 1;
}

int qnSeenImageTable::IsSeen(std::string_view key, std::span<const int32_t> codes) const {
  if (!tree_) return 0;
  const auto it = tree_->find(TreeKey(key));
  if (it == tree_->end()) return 0;
  const CodeMap* map = it->second.get();
  for (size_t i = 0; i < codes.size(); ++i) {
    // A level without a map ends the path here, so the codes still left may only be zeros.
    if (!map) {
      for (size_t j = i; j < codes.size(); ++j) {
        if (codes[j] != 0) return 0;
      }
      return 1;
    }
    const auto found = map->codes.find(codes[i]);
    if (found == map->codes.end()) return 0;
    map = found->second.get();
  }
  // The marker tells a whole path from the start of a longer one: after marking only 98, 99, the
  // code 98 alone is not seen.
  return !map || map->codes.contains(kEndMarker) ? 1 : 0;
}

// Marks every value of the entry that has a key. The answer 1 means that the entry exists, even
// when it has no values.
int qnSeenImageTable::MarkEntrySeen(int32_t group, std::string_view name) {
  Entry entry;
  if (!Find(group, name, &entry)) return 0;
  std::string key;
  std::vector<int32_t> codes;
  for (uint32_t i = 0; i < entry.value_count; ++i) {
    if (qn::SplitImageVariantSpec(FixedText(entry.values + size_t(i) * kValueBytes, kValueBytes), &key, &codes))
      MarkSeen(key, codes);
  }
  return 1;
}

// Returns seen values in table order and stops at the limit, which spares callers that want only
// the first few.
std::vector<std::string> qnSeenImageTable::SeenValues(const Entry& entry, size_t limit) const {
  std::vector<std::string> seen;
  std::string key;
  std::vector<int32_t> codes;
  for (uint32_t i = 0; i < entry.value_count && seen.size() < limit; ++i) {
    const std::string_view value = FixedText(entry.values + size_t(i) * kValueBytes, kValueBytes);
    if (qn::SplitImageVariantSpec(value, &key, &codes) && IsSeen(key, codes)) seen.emplace_back(value);
  }
  return seen;
}

int32_t qnSeenImageTable::CountSeenValuesByNumber(int32_t number) const {
  Entry entry;
  return FindByNumber(number, &entry) ? static_cast<int32_t>(SeenValues(entry, SIZE_MAX).size()) : 0;
}

int32_t qnSeenImageTable::CountSeenValues(int32_t group, std::string_view name) const {
  Entry entry;
  return Find(group, name, &entry) ? static_cast<int32_t>(SeenValues(entry, SIZE_MAX).size()) : 0;
}

int32_t qnSeenImageTable::CountValuesByNumber(int32_t number) const {
  Entry entry;
  return FindByNumber(number, &entry) ? static_cast<int32_t>(entry.value_count) : 0;
}

int32_t qnSeenImageTable::CountValues(int32_t group, std::string_view name) const {
  Entry entry;
  return Find(group, name, &entry) ? static_cast<int32_t>(entry.value_count) : 0;
}

// k counts seen values, not table positions: when values 0, 3 and 5 are seen, k = 1 gives value 3.
// The limit of k + 1 ends the search there.
bool qnSeenImageTable::GetSeenValueByNumber(int32_t number, int32_t k, std::string* value) const {
  Entry entry;
  if (k < 0 || !FindByNumber(number, &entry)) return false;
  const std::vector<std::string> seen = SeenValues(entry, size_t(k) + 1);
  if (seen.size() <= size_t(k)) return false;
  if (value) *value = seen[size_t(k)];
  return true;
}

bool qnSeenImageTable::GetSeenValue(int32_t group, std::string_view name, int32_t k, std::string* value) const {
  Entry entry;
  if (k < 0 || !Find(group, name, &entry)) return false;
  const std::vector<std::string> seen = SeenValues(entry, size_t(k) + 1);
  if (seen.size() <= size_t(k)) return false;
  if (value) *value = seen[size_t(k)];
  return true;
}

// Returns the size in bytes, and writes nothing when destination is null. A caller measures first,
// then passes a buffer of at least that size, with no marks made in between.
size_t qnSeenImageTable::SerializeSeen(uint8_t* destination) const {
  if (!tree_) return 0;
  size_t size = 0;
  uint8_t* out = destination;
  for (const auto& [key, map] : *tree_) {
    if (out) {
      // Zeroed first, so that a short key is followed by NULs and no old buffer bytes reach the
      // saved form.
      std::memset(out, 0, kKeyRecordBytes);
      WriteInt32At(out, map ? static_cast<int32_t>(map->codes.size()) : 0);
      std::memcpy(out + 4, key.data(), std::min(key.size(), kMaxKeyBytes));
      out += kKeyRecordBytes;
    }
    size += kKeyRecordBytes;
    SerializeCodes(map.get(), out, size);
  }
  return size;
}

std::vector<uint8_t> qnSeenImageTable::SerializeSeen() const {
  std::vector<uint8_t> form(SerializeSeen(nullptr));
  SerializeSeen(form.data());
  return form;
}

void qnSeenImageTable::ClearSeen() {
  if (tree_) tree_->clear();
}

// Adds to the tree without clearing it, and a key already there makes it fail. Negative counts,
// repeated codes, cut-off records and too deep nesting also answer 0; what was read before that
// stays in the tree.
int qnSeenImageTable::ReadSeen(const void* form, size_t size) {
  if (!form || !tree_) return 0;
  const auto* bytes = static_cast<const uint8_t*>(form);
  size_t at = 0;
  // One open map and how many of its records are still to come. The maps are owned through
  // pointers, so their addresses hold while the tree grows.
  struct Level {
    CodeMap* map;
    int32_t remaining;
  };
  std::vector<Level> levels;
  while (at < size) {
    if (size - at < kKeyRecordBytes) return 0;
    const int32_t count = ReadInt32At(bytes + at);
    const std::string key = TreeKey(FixedText(bytes + at + 4, kKeyRecordBytes - 4));
    at += kKeyRecordBytes;
    if (count < 0 || tree_->contains(key)) return 0;
    auto& map = (*tree_)[key];
    // The key keeps a null map, which IsSeen takes as the end of a path.
    if (count == 0) continue;
    map = std::make_unique<CodeMap>();
    levels.assign(1, Level{map.get(), count});
    // An explicit stack instead of recursion, so the data cannot exhaust the call stack. Counts 1,
    // 1, 0 on successive records open two levels and then close both.
    while (!levels.empty()) {
      if (levels.back().remaining == 0) {
        levels.pop_back();
        continue;
      }
      // Counted off before a child level is pushed, since back() is then the child and no longer
      // this level.
      --levels.back().remaining;
      if (size - at < kCodeRecordBytes) return 0;
      const int32_t next_count = ReadInt32At(bytes + at);
      const int32_t code = ReadInt32At(bytes + at + 4);
      at += kCodeRecordBytes;
      CodeMap* parent = levels.back().map;
      if (next_count < 0 || parent->codes.contains(code)) return 0;
      auto& next = parent->codes[code];
      if (next_count == 0) continue;
      if (levels.size() >= kMaxDepth) return 0;
      next = std::make_unique<CodeMap>();
      levels.push_back(Level{next.get(), next_count});
    }
  }
  return 1;
}

// Clears first, so a null form also leaves the tree empty, though the answer is 0.
int qnSeenImageTable::RestoreSeen(const void* form, size_t size) {
  if (!tree_) return 0;
  ClearSeen();
  return ReadSeen(form, size);
}

// Drops the tree itself, not just its marks: without it, marking, lookup and restoring answer 0.
void qnSeenImageTable::Destroy() {
  tree_.reset();
  blob_.reset();
}
