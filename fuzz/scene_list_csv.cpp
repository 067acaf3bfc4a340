// Any bytes as scenelist.csv (a file of the game folder): every entry the
// reader keeps has a label and a text A, and each field ends with its NUL
// inside its place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tools/scene_list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  const auto entries = qn::ParseSceneList(text);
  if (entries.size() > lines) std::abort();
  for (const qnSceneListEntry& e : entries) {
    if (::strnlen(e.label, sizeof e.label) == sizeof e.label ||
        ::strnlen(e.text_a, sizeof e.text_a) == sizeof e.text_a ||
        ::strnlen(e.text_b, sizeof e.text_b) == sizeof e.text_b)
      std::abort();
    if (e.label[0] == '\0' || e.text_a[0] == '\0') std::abort();
  }
  return 0;
}
