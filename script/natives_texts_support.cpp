/*
 * Moves Shift-JIS text between script memory and C++ strings without splitting a double-byte
 * character. CharLengthAt is the base: WholeCharsWithin steps with it to find a cut, and
 * FindOnCharBoundary uses it to reject matches that begin on a trail byte. The two writers resolve
 * the destination first, then take their cut from WholeCharsWithin, so the span's size decides how
 * much is copied.
 */
#include "script/natives_texts_support.h"

#include <cstring>

#include "core/util_text.h"
#include "script/natives_common.h"
#include "script/script_native_table.h"
#include "script/script_vm.h"

namespace qn {

std::string ScriptTextCopy(const qnScriptVm* vm, uint32_t address) {
  const std::string_view text = vm->ReadText(address);
  return text.data() ? std::string(text) : std::string();
}

const char* ExpandIntoTextBuffer(const qnScriptVm* vm, uint32_t address, bool second) {
  return second ? ExpandScriptText(vm, address, qnScriptTextBuffer2, kScriptTextBuffer2Size)
                : ExpandScriptText(vm, address, qnScriptTextBuffer, kScriptTextBufferSize);
}

size_t CharLengthAt(std::string_view text, size_t at) {
  // A lead byte that ends the text counts as one byte, so no walk steps past the end.
  if (at + 1 < text.size() && IsDoubleByteChar(text.data() + at)) return 2;
  return 1;
}

size_t WholeCharsWithin(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t n = 0;
  while (n < text.size()) {
    const size_t step = CharLengthAt(text, n);
    if (n + step > limit) break;
    n += step;
  }
  return n;
}

size_t FindOnCharBoundary(std::string_view text, std::string_view pattern, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  if (pattern.empty()) return from;
  size_t boundary = from;  // walks forward only, so the whole search is one pass over the text
  size_t search = from;
  while (search + pattern.size() <= text.size()) {
    // With the bytes 83 5C 5C and the pattern 5C, the first hit is at 1, boundary moves from 0 to
    // 2, and the search resumes at 2, where the next hit is accepted.
    const void* hit = memmem(text.data() + search, text.size() - search, pattern.data(), pattern.size());
    if (!hit) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    while (boundary < at) boundary += CharLengthAt(text, boundary);
    if (boundary == at) return at;
    // The match starts on the trail byte of a character: the next possible
    // start is the boundary just past it.
    search = boundary;
  }
  return std::string_view::npos;
}

int64_t WriteScriptTextCut(qnScriptVm* vm, uint32_t address, std::string_view text, size_t limit) {
  const ScriptSpan span = vm->Resolve(address);
  if (!span.ptr || span.size < 2) return -1;
  const size_t room = span.size - 2;
  // A 6-byte span leaves room for 4, so three double-byte characters are cut to two and the NULs
  // go to offsets 4 and 5.
  const size_t n = WholeCharsWithin(text, room < limit ? room : limit);
  std::memmove(span.ptr, text.data(), n);
  span.ptr[n] = 0;
  span.ptr[n + 1] = 0;
  return static_cast<int64_t>(n);
}

bool WriteScriptList(qnScriptVm* vm, uint32_t address, std::string_view list) {
  const ScriptSpan span = vm->Resolve(address);
  if (!span.ptr || span.size < 2) return false;
  // A list that fits is copied as it stands, so it must already carry its own ending NULs.
  if (list.size() <= span.size) {
    std::memmove(span.ptr, list.data(), list.size());
    return true;
  }
  // Too long: whole characters up to the last two bytes, then the list's end.
  const size_t n = WholeCharsWithin(list, span.size - 2);
  std::memmove(span.ptr, list.data(), n);
  span.ptr[n] = 0;
  span.ptr[n + 1] = 0;
  return true;
}

}  // namespace qn
