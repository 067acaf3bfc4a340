#include "script/natives_common.h"

namespace qn {

char* ExpandScriptText(const qnScriptVm* vm, uint32_t address, char* buffer, size_t capacity) {
  if (capacity == 0) return buffer;
  buffer[0] = 0;
  const std::string_view text = vm->ReadText(address);
  if (text.data()) vm->FormatText(text, buffer, capacity);
  return buffer;
}

}  // namespace qn
