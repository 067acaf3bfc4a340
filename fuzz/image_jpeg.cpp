// Any bytes as a JPEG: the loader's test, the header query and the decode
// leave libjpeg cleanly on every error and never write past the rows.
#include <cstdlib>

#include "fuzz/picture_fuzz_util.h"
#include "graphics/image_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qnSharedBufferRef source = FuzzSource(data, size);
  IsJpegData(data, uint32_t(size));
  qnImageFrameInfo info;
  if (!QueryJpegInfo(source, &info) || !SmallFrame(info)) return 0;
  qnImageJpeg image;
  if (!image.Decode(source, 0)) return 0;
  if (image.bpp != 3 || uint64_t(image.stride) * image.height > image.byte_size) std::abort();
  return 0;
}
