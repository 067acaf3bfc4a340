// Icon files named by a game's settings are outside input.
#include <cstddef>
#include <cstdint>

#include "platform/ui/icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pf::IconImage image;
  if (pf::DecodeIconFile({data, size}, image)) {
    if (image.bgra.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) __builtin_trap();
  }
  return 0;
}
