// qnNameList: the names a story script meets while it shows scene data (the
// speakers of lines, the scene files read), each with a value, and texts
// attached to a name under a position and a key. Scripts keep the values
// their string variables had when a line was shown as such texts, to expand
// the line again later with those values.
//
// Two lists: the keyed list is searched by name; the ordered list keeps names
// in order of arrival, a name equal to the last one merging into it. Names
// compare byte-wise with ASCII letters in either case.
//
// Saved form of one list (little-endian), entry after entry:
//   qnNameEntryRecord  name[32], int32 value, int32 n
//   n x qnNameText     uint32 position, int32 key, text[64]
// The two lists are saved as two blobs; an empty list's blob is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct qnNameText {
  uint32_t position;
  int32_t key;
  char text[64];  // at most 62 bytes of text, then two NULs
};
static_assert(sizeof(qnNameText) == 72);

struct qnNameEntryRecord {
  char name[32];  // at most 31 bytes and a NUL
  int32_t value;
  int32_t text_count;
};
static_assert(sizeof(qnNameEntryRecord) == 40);

struct qnNameEntry {
  char name[32] = {};
  int32_t value = 0;
  std::vector<qnNameText> texts;  // in order of first storage
};

class qnNameList {
 public:
  static constexpr size_t kMaxNameBytes = sizeof(qnNameEntry::name) - 1;
  static constexpr size_t kMaxTextBytes = sizeof(qnNameText::text) - 2;

  // Both lists exist from the start; kept for callers that follow the
  // engine's life cycle. 1.
  int Init() { return 1; }
  // The keyed entry of the name gets the larger value (compared unsigned),
  // or a new entry. Names longer than 31 bytes are cut. 1.
  int AddKeyed(std::string_view name, int32_t value);
  // Merges into the last ordered entry when the names are equal (the larger
  // value, compared unsigned), else appends. 1.
  int AppendOrdered(std::string_view name, int32_t value);
  // The keyed entry's value, or -1.
  int32_t FindKeyed(std::string_view name) const;
  // The ordered entry at the index (past the end: the last one): its name
  // (with its NUL, at most 32 bytes) and value, and the index used. An empty
  // list gives an empty name, value -1 and -1.
  int32_t GetOrdered(uint32_t index, char* name_out, int32_t* value_out) const;
  // Stores the text under (position, key) on the ordered entry at the index
  // (clamped as GetOrdered); a text of more than 62 bytes is cut. 0 when the
  // ordered list is empty, else 1.
  int SetText(uint32_t index, uint32_t position, int32_t key, std::string_view text);
  // The text under (position, key) of the ordered entry at the index; when
  // that position has none, the text of the key at the greatest earlier
  // position that any text of the entry has. 1 and the text (with its two
  // NULs, at most 64 bytes) in text_out, or 0 and an empty text.
  int GetText(uint32_t index, uint32_t position, int32_t key, char* text_out) const;
  int ClearKeyed();
  int ClearOrdered();
  void Destroy();

  // The saved forms' sizes; each buffer given (of that size) is filled.
  void Serialize(uint8_t* keyed, size_t* keyed_size, uint8_t* ordered, size_t* ordered_size) const;
  // Rebuilds each list whose blob is given. Reading stops at an entry that
  // does not fit what is left of its blob (the entries before it stay);
  // keyed entries without a name are dropped, as no search could pass them.
  void Restore(const uint8_t* keyed, size_t keyed_size, const uint8_t* ordered, size_t ordered_size);

  const std::vector<qnNameEntry>& keyed() const { return keyed_; }
  const std::vector<qnNameEntry>& ordered() const { return ordered_; }

 private:
  const qnNameEntry* SelectOrdered(uint32_t index) const;

  std::vector<qnNameEntry> keyed_;
  std::vector<qnNameEntry> ordered_;
};
