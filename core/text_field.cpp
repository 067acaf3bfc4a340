#include "core/text_field.h"

#include <cstring>

#include "platform/os/fs_path.h"

namespace qn {

size_t CopySjisBounded(char* destination, size_t capacity, std::string_view text) {
  if (capacity == 0) return 0;
  size_t limit = capacity - 1;
  size_t used = 0;
  while (used < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[used]);
    if (lead == 0) break;
    // Code page 932 lead bytes, the NEC and IBM rows (0xED-0xFC) included.
    size_t width = pf::IsSjisLeadByte(lead) ? 2 : 1;
    if (used + width > text.size()) width = 1;
    if (used + width > limit) break;
    used += width;
  }
  std::memcpy(destination, text.data(), used);
  destination[used] = '\0';
  return used;
}

}  // namespace qn
