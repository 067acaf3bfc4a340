// Any text as a layered picture parts from a script: the parser and the part
// names must stay within their bounds whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/layered_image_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  qnLayeredImageParts parts;
  if (!ParseLayeredImageName(text.c_str(), &parts)) return 0;
  if (parts.codes.size() > kLayeredImageMaxCodes) std::abort();
  if (parts.base.empty() || parts.base.size() > text.size()) std::abort();
  for (size_t i = 0; i <= parts.codes.size(); ++i) {
    if (i < parts.codes.size() && (parts.codes[i].empty() || parts.codes[i].size() > 2)) std::abort();
    std::string name;
    if (!LayeredPartName(parts, i, &name)) continue;
    if (i == parts.codes.size() || name.size() > kImageFileNameMax) std::abort();
    if (name.compare(0, parts.base.size(), parts.base) != 0) std::abort();
  }
  return 0;
}
