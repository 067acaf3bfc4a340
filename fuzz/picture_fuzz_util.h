// Shared limits of the picture fuzz targets: pictures are kept small so that
// every input runs fast (the decoders' own limits are far larger).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/shared_buffer.h"
#include "graphics/image_codec_registry.h"

inline constexpr int64_t kFuzzMaxPictureBytes = 4 << 20;

inline bool SmallFrame(const qnImageFrameInfo& info) {
  return info.width >= 0 && info.height >= 0 && int64_t(info.width) * info.height * 4 <= kFuzzMaxPictureBytes;
}

inline qnSharedBufferRef FuzzSource(const uint8_t* data, size_t size) {
  qnSharedBufferRef ref;
  ref.Borrow(const_cast<uint8_t*>(data), uint32_t(size));
  return ref;
}
