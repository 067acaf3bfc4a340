// Any bytes handed to the picture decoder: the codec choice reads only what
// the buffer holds and a buffer of no known format leaves the handle empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/shared_buffer.h"
#include "graphics/image_codec_registry.h"
#include "graphics/image_handle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qnSharedBufferRef source;
  source.Borrow(const_cast<uint8_t*>(data), uint32_t(size));
  DetectImageCodec(data, uint32_t(size));
  qnImageFrameInfo info;
  QueryImageFrameInfo(&info, source, 0);
  qnImageHandle handle;
  // No codec is registered in this program: nothing may decode.
  if (handle.DecodeMemory(source, 1, 0) != nullptr || handle.image != nullptr) std::abort();
  source.Reset();
  return 0;
}
