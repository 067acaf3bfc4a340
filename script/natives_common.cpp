/*
 * Carries text between script memory and native code: one function expands a script text into a
 * native buffer, the other copies a text into script memory, bounded by the resolved span.
 */
#include "script/natives_common.h"

#include <cstring>

#include "core/util_text.h"

namespace qn {

char* ExpandScriptText(const qnScriptVm* vm, uint32_t address, char* buffer, size_t capacity) {
  if (capacity == 0) return buffer;
  buffer[0] = 0;
  const std::string_view text = vm->ReadText(address);
  if (text.data()) vm->FormatText(text, buffer, capacity);
  return buffer;
}

bool WriteScriptCString(qnScriptVm* vm, uint32_t address, std::string_view text) {
  const ScriptSpan span = vm->Resolve(address);
  if (span.ptr == nullptr) return false;
  const size_t room = span.size - 1;  // a resolved span holds at least one byte
  size_t n = 0;
  while (n < text.size()) {
    const size_t step = n + 1 < text.size() && IsDoubleByteChar(text.data() + n) ? 2 : 1;
    if (n + step > room) break;
    n += step;
  }
  // An overlapping copy is allowed here, because the text may itself lie in the span being
  // written.
  std::memmove(span.ptr, text.data(), n);
  span.ptr[n] = '\0';
  return n == text.size();
}

}  // namespace qn
