/*
 * Keeps the string variables in one map ordered by id, and copies them into texts and save
 * buffers. The map's order gives GetNth its numbering and Serialize its entry order. ExpandRefs
 * looks up each reference there and writes through AppendCut, which holds the length limit.
 * Serialize and Restore share one layout through WriteI32 and ReadI32, so a change to either needs
 * the same change in the other.
 */
#include "script/string_variables.h"

#include <cstring>

#include "core/util_number.h"
#include "core/util_text.h"

namespace {

void WriteI32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t ReadI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Appends the text to out[*n] while it fits below limit, whole characters only;
// false once something had to be left out.
bool AppendCut(char* out, size_t* n, size_t limit, const char* text, size_t length) {
  size_t i = 0;
  while (i < length) {
    // A lead byte that ends the text counts as one byte, so the copy stays within length.
    const size_t step = (i + 1 < length && qn::IsDoubleByteChar(text + i)) ? 2 : 1;
    if (*n + step > limit) return false;
    std::memcpy(out + *n, text + i, step);
    *n += step;
    i += step;
  }
  return true;
}

}  // namespace

// Steps through the map from its start, so the cost grows with n. The returned pointer holds until
// that entry's text is changed or removed.
const char* qnStrVarTable::GetNth(int32_t n, std::string* text, int32_t* id) const {
  if (n < 0 || n >= Count()) return nullptr;
  auto it = texts_.begin();
  std::advance(it, n);
  if (text != nullptr) *text = it->second;
  if (id != nullptr) *id = it->first;
  return it->second.c_str();
}

const char* qnStrVarTable::Get(int32_t id, std::string* text) const {
  auto it = texts_.find(id);
  if (it == texts_.end()) return nullptr;
  if (text != nullptr) *text = it->second;
  return it->second.c_str();
}

int qnStrVarTable::Set(int32_t id, const char* text) {
  // A null text is stored as an empty one, so the id still counts as present.
  texts_[id] = text != nullptr ? text : "";
  return 1;
}

int qnStrVarTable::ExpandRefs(const char* source, char* destination, size_t capacity) const {
  if (source == nullptr || destination == nullptr || capacity < 2) return 0;
  const size_t limit = capacity - 2;  // room for the two NULs
  size_t n = 0;
  const char* p = source;
  while (*p != '\0') {
    // The tests stop at the first mismatch, so a NUL inside a partial "$str" ends them before the
    // source is overrun. If no integer follows, the '$' is copied like any other character.
    if (p[0] == '$' && p[1] == 's' && p[2] == 't' && p[3] == 'r') {
      int used = 0;
      int32_t id = 0;
      if (qn::ParseInteger(&used, p + 4, &id) != 0) {
        auto it = texts_.find(id);
        // An absent id adds nothing, yet its reference is still skipped. With capacity 6 the limit
        // is 4, so a text "abcdef" leaves "abcd" and the two NULs.
        if (it != texts_.end() && !AppendCut(destination, &n, limit, it->second.data(), it->second.size())) break;
        p += 4 + used;
        continue;
      }
    }
    const size_t step = qn::IsDoubleByteChar(p) ? 2 : 1;
    if (!AppendCut(destination, &n, limit, p, step)) break;
    p += step;
  }
  destination[n] = '\0';
  destination[n + 1] = '\0';
  return 1;
}

size_t qnStrVarTable::Serialize(uint8_t* destination, size_t capacity) const {
  size_t size = 4;
  // One entry holding "abc" needs 4 + 4 + 3 + 1 = 12 bytes. That is the capacity tested below,
  // while the value returned is 20.
  for (const auto& [id, text] : texts_) size += 4 + text.size() + 1;
  if (destination != nullptr) {
    if (capacity < size) return 0;
    WriteI32(destination, Count());
    uint8_t* p = destination + 4;
    for (const auto& [id, text] : texts_) {
      WriteI32(p, id);
      std::memcpy(p + 4, text.c_str(), text.size() + 1);
      p += 4 + text.size() + 1;
    }
  }
  return size + 8;
}

int qnStrVarTable::Restore(const uint8_t* data, size_t size) {
  if (data == nullptr) return 0;
  texts_.clear();
  if (size < 4) return 1;
  const int32_t count = ReadI32(data);
  size_t offset = 4;
  for (int32_t i = 0; i < count; ++i) {
    // offset never exceeds size, as it only moves to just past a NUL found inside the data, so the
    // subtraction cannot wrap.
    if (size - offset < 4) break;
    const int32_t id = ReadI32(data + offset);
    const uint8_t* text = data + offset + 4;
    const size_t room = size - offset - 4;
    const void* nul = std::memchr(text, '\0', room);
    if (nul == nullptr) break;
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - text);
    // A repeated id overwrites the earlier text.
    texts_[id].assign(reinterpret_cast<const char*>(text), length);
    offset += 4 + length + 1;
  }
  return 1;
}
