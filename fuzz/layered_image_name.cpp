// Any text as a layered picture spec from a script: the parser and the part
// names must stay within their bounds whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/layered_image_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  qnLayeredImageSpec spec;
  if (!ParseLayeredImageSpec(text.c_str(), &spec)) return 0;
  if (spec.codes.size() > kLayeredImageMaxCodes) std::abort();
  if (spec.base.empty() || spec.base.size() > text.size()) std::abort();
  for (size_t i = 0; i <= spec.codes.size(); ++i) {
    if (i < spec.codes.size() && (spec.codes[i].empty() || spec.codes[i].size() > 2)) std::abort();
    std::string name;
    if (!LayeredPartName(spec, i, &name)) continue;
    if (i == spec.codes.size() || name.size() > kImageFileNameMax) std::abort();
    if (name.compare(0, spec.base.size(), spec.base) != 0) std::abort();
  }
  return 0;
}
