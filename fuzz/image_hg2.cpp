// Any bytes as an HG-2 file: queries and decodes by id and by position must
// fail cleanly or give a picture of the size the header states.
#include <cstdlib>

#include "fuzz/picture_fuzz_util.h"
#include "graphics/image_hg2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qnSharedBufferRef source = FuzzSource(data, size);
  qnImageFrameInfo info;
  QueryHg2FrameInfo(&info, source, 0);
  const bool union_known = QueryHg2UnionInfo(&info, source) == 1;
  if (union_known && !SmallFrame(info)) return 0;
  if (!union_known) {
    // Versions without a union: the first frame is the one decoded.
    uint32_t first_id = 0;
    if (size >= 56) first_id = uint32_t(data[52] | data[53] << 8 | data[54] << 16 | uint32_t(data[55]) << 24);
    if (QueryHg2FrameInfo(&info, source, first_id) && !SmallFrame(info)) return 0;
  }
  for (uint32_t index = 0; index < 3; ++index) {
    qnImageHg2 image;
    uint32_t id = 0;
    if (!image.DecodeByIndex(source, index, &id)) break;
    if (!image.pixels || uint64_t(image.stride) * image.height > image.byte_size) std::abort();
    qnImageHg2 again;
    if (!again.Decode(source, id)) std::abort();
  }
  return 0;
}
