// Any bytes as a QNF file or a bare QNLZ block: decodes fail cleanly or give
// rows inside the block; a decoded picture encodes and decodes back the same.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/picture_fuzz_util.h"
#include "graphics/image_qnf.h"
#include "graphics/qnlz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t length = QnlzDecode(nullptr, 0, data, size);
  if (length >= 0 && length <= kFuzzMaxPictureBytes) {
    std::vector<uint8_t> out(uint64_t(length) + 1);
    QnlzDecode(out.data(), uint64_t(length), data, size);
  }
  if (size >= 12) {
    const int64_t picture = QnlzDecode(nullptr, 0, data + 12, size - 12);
    if (picture > kFuzzMaxPictureBytes) return 0;
  }
  qnImageQnf image;
  if (!image.Decode(FuzzSource(data, size), 0)) return 0;
  if (uint64_t(image.stride) * image.height > image.byte_size) std::abort();
  qnSharedBufferRef encoded;
  if (image.bpp != 4 && image.byte_size <= 65536 && image.Encode(&encoded, 0, 0, 0, 0)) {
    qnImageQnf back;
    if (!back.Decode(encoded, 0)) std::abort();
    if (std::memcmp(back.pixels, image.pixels, uint64_t(image.stride) * image.height) != 0) std::abort();
  }
  encoded.Release();
  return 0;
}
