// Any bytes as a bitmap: the loader's test and the decode fail cleanly or
// give a 32-bit picture of the stated size.
#include <cstdlib>

#include "fuzz/picture_fuzz_util.h"
#include "graphics/image_bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0) IsBmpData(data, uint32_t(size));
  qnImageBmp image;
  if (!image.Decode(FuzzSource(data, size), 0)) return 0;
  if (image.bpp != 4 || uint64_t(image.stride) * image.height > image.byte_size) std::abort();
  return 0;
}
