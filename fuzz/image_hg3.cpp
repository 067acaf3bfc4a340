// Any bytes as an HG-3 file: queries and decodes must fail cleanly or give a
// picture whose rows lie inside its block.
#include <cstdlib>

#include "fuzz/picture_fuzz_util.h"
#include "graphics/image_hg3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qnSharedBufferRef source = FuzzSource(data, size);
  qnImageFrameInfo info;
  QueryHg3FrameInfo(&info, source, 0);
  if (QueryHg3UnionInfo(&info, source) && !SmallFrame(info)) return 0;
  for (uint32_t index = 0; index < 3; ++index) {
    qnImageHg3 image;
    uint32_t id = 0;
    if (!image.DecodeByIndex(source, index, &id)) break;
    if (!image.pixels || uint64_t(image.stride) * image.height > image.byte_size) std::abort();
  }
  qnImageHg3 by_id;
  by_id.Decode(source, 0);
  return 0;
}
