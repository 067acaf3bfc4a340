/*
 * Keeps two lists of named values, one searched by name and one in arrival order with texts
 * attached, and turns both into flat blobs and back. A name passes through NameFieldText before it
 * is compared or stored, so two long names that agree in the bytes kept count as one. SetText and
 * GetText pick an ordered entry by a clamped index. Saving takes two Serialize calls: one without
 * buffers to learn the sizes, then one that fills buffers of those sizes.
 */
#include "script/name_list.h"

#include <algorithm>
#include <cstring>

#include "platform/os/ascii_case.h"
#include "script/natives_texts_support.h"

namespace {

bool SameListName(const char* stored, std::string_view name) { return pf::EqualIgnoringAsciiCase(stored, name); }

// The name as the 32-byte field holds it: up to its first NUL, cut on a
// character boundary to 31 bytes.
std::string_view NameFieldText(std::string_view name) {
  name = name.substr(0, std::min(name.size(), name.find('\0')));
  return name.substr(0, qn::WholeCharsWithin(name, qnNameList::kMaxNameBytes));
}

// The name must already be cut to 31 bytes, as NameFieldText does: the copy has no check of its
// own, and the closing NUL comes from the zeroed field.
qnNameEntry NewNameEntry(std::string_view name, int32_t value) {
  qnNameEntry entry;
  std::memcpy(entry.name, name.data(), name.size());
  entry.value = value;
  return entry;
}

// As unsigned numbers, negative values beat all positive ones: merging -1 with 5 keeps -1, while
// merging 3 with 5 keeps 5.
int32_t UnsignedMax(int32_t a, int32_t b) { return uint32_t(a) >= uint32_t(b) ? a : b; }

void PutNameText(qnNameText* item, std::string_view text) {
  text = text.substr(0, std::min(text.size(), text.find('\0')));
  const size_t n = qn::WholeCharsWithin(text, qnNameList::kMaxTextBytes);
  // Zeroing the whole field gives the two closing NULs and clears the tail of a longer text stored
  // before, which would otherwise reach the saved blob.
  std::memset(item->text, 0, sizeof item->text);
  std::memcpy(item->text, text.data(), n);
}

void WriteNameList(const std::vector<qnNameEntry>& list, uint8_t* out, size_t* size) {
  size_t total = 0;
  for (const qnNameEntry& e : list) {
    if (out) {
      qnNameEntryRecord record{};
      std::memcpy(record.name, e.name, sizeof record.name);
      record.value = e.value;
      record.text_count = int32_t(e.texts.size());
      std::memcpy(out + total, &record, sizeof record);
      if (!e.texts.empty())
        std::memcpy(out + total + sizeof record, e.texts.data(), e.texts.size() * sizeof(qnNameText));
    }
    // Counted with or without a buffer, so the sizing call and the filling call agree: an entry
    // with two texts takes 40 + 2 x 72 = 184 bytes.
    total += sizeof(qnNameEntryRecord) + e.texts.size() * sizeof(qnNameText);
  }
  if (size) *size = total;
}

// Entries while whole ones remain; a text count that does not fit the rest
// of the blob ends the reading (a damaged or cut save).
void ReadNameList(const uint8_t* blob, size_t size, bool drop_unnamed, std::vector<qnNameEntry>* list) {
  list->clear();
  size_t at = 0;
  // The position never passes size, because each advance is checked against the rest first, so
  // this unsigned subtraction cannot wrap.
  while (size - at >= sizeof(qnNameEntryRecord)) {
    qnNameEntryRecord record;
    std::memcpy(&record, blob + at, sizeof record);
    at += sizeof record;
    // Dividing the rest avoids a product: with 100 bytes left, 100 / 72 allows one text, so a
    // count of 2 stops here, before resize can ask for memory.
    if (record.text_count < 0 || uint64_t(record.text_count) > (size - at) / sizeof(qnNameText)) return;
    qnNameEntry entry;
    std::memcpy(entry.name, record.name, sizeof entry.name);
    entry.name[sizeof entry.name - 1] = '\0';
    entry.value = record.value;
    entry.texts.resize(size_t(record.text_count));
    if (record.text_count) std::memcpy(entry.texts.data(), blob + at, entry.texts.size() * sizeof(qnNameText));
    for (qnNameText& t : entry.texts) t.text[sizeof t.text - 2] = t.text[sizeof t.text - 1] = '\0';
    at += entry.texts.size() * sizeof(qnNameText);
    if (drop_unnamed && entry.name[0] == '\0') continue;
    list->push_back(std::move(entry));
  }
}

}  // namespace

int qnNameList::AddKeyed(std::string_view name, int32_t value) {
  name = NameFieldText(name);
  // An unnamed keyed entry could never be found again.
  if (name.empty()) return 1;
  for (qnNameEntry& e : keyed_) {
    if (SameListName(e.name, name)) {
      e.value = UnsignedMax(e.value, value);
      return 1;
    }
  }
  keyed_.push_back(NewNameEntry(name, value));
  return 1;
}

int qnNameList::AppendOrdered(std::string_view name, int32_t value) {
  name = NameFieldText(name);
  // Only the last entry is compared: the names A, A, B, A leave A, B, A.
  if (!ordered_.empty() && SameListName(ordered_.back().name, name)) {
    ordered_.back().value = UnsignedMax(ordered_.back().value, value);
    return 1;
  }
  ordered_.push_back(NewNameEntry(name, value));
  return 1;
}

int32_t qnNameList::FindKeyed(std::string_view name) const {
  name = NameFieldText(name);
  if (name.empty()) return -1;
  for (const qnNameEntry& e : keyed_)
    if (SameListName(e.name, name)) return e.value;
  return -1;
}

const qnNameEntry* qnNameList::SelectOrdered(uint32_t index) const {
  if (ordered_.empty()) return nullptr;
  // With three entries, index 7 gives entry 2. The empty check has to come first, since size() - 1
  // would wrap.
  return &ordered_[std::min<size_t>(index, ordered_.size() - 1)];
}

int32_t qnNameList::GetOrdered(uint32_t index, char* name_out, int32_t* value_out) const {
  const qnNameEntry* e = SelectOrdered(index);
  if (!e) {
    if (name_out) name_out[0] = '\0';
    if (value_out) *value_out = -1;
    return -1;
  }
  if (name_out) std::memcpy(name_out, e->name, std::strlen(e->name) + 1);
  if (value_out) *value_out = e->value;
  return int32_t(e - ordered_.data());
}

int qnNameList::SetText(uint32_t index, uint32_t position, int32_t key, std::string_view text) {
  if (ordered_.empty()) return 0;
  qnNameEntry& e = ordered_[std::min<size_t>(index, ordered_.size() - 1)];
  for (qnNameText& t : e.texts) {
    if (t.position == position && t.key == key) {
      PutNameText(&t, text);
      return 1;
    }
  }
  qnNameText item{position, key, {}};
  PutNameText(&item, text);
  e.texts.push_back(item);
  return 1;
}

int qnNameList::GetText(uint32_t index, uint32_t position, int32_t key, char* text_out) const {
  if (text_out) text_out[0] = text_out[1] = '\0';
  const qnNameEntry* e = SelectOrdered(index);
  if (!e || e->texts.empty()) return 0;
  const qnNameText* found = nullptr;
  // Starting at 0 needs no "none found" flag: with no earlier position, the second pass looks for
  // position 0 and finds nothing unless a text is stored there. With texts at 2 and 5, a request
  // for 7 falls back to 5.
  uint32_t best = 0;
  for (const qnNameText& t : e->texts) {
    if (t.position == position && t.key == key) {
      found = &t;
      break;
    }
    if (t.position > best && t.position < position) best = t.position;
  }
  // Only the single greatest earlier position is a fallback: when its texts
  // lack the key, nothing older is looked at.
  for (size_t i = 0; !found && i < e->texts.size(); ++i)
    if (e->texts[i].position == best && e->texts[i].key == key) found = &e->texts[i];
  if (!found) return 0;
  if (text_out) std::memcpy(text_out, found->text, sizeof found->text);
  return 1;
}

int qnNameList::ClearKeyed() {
  keyed_.clear();
  return 1;
}

int qnNameList::ClearOrdered() {
  ordered_.clear();
  return 1;
}

void qnNameList::Destroy() {
  keyed_.clear();
  ordered_.clear();
}

void qnNameList::Serialize(uint8_t* keyed, size_t* keyed_size, uint8_t* ordered, size_t* ordered_size) const {
  WriteNameList(keyed_, keyed, keyed_size);
  WriteNameList(ordered_, ordered, ordered_size);
}

void qnNameList::Restore(const uint8_t* keyed, size_t keyed_size, const uint8_t* ordered, size_t ordered_size) {
  if (keyed) ReadNameList(keyed, keyed_size, true, &keyed_);
  if (ordered) ReadNameList(ordered, ordered_size, false, &ordered_);
}
