// Shared helpers of the picture codec tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/shared_buffer.h"
#include "graphics/image.h"
#include "graphics/image_codecs.h"

namespace codec_test {

// A buffer holder that borrows the bytes (the codecs never write to their source).
inline qnSharedBufferRef Source(std::vector<uint8_t>& bytes) {
  qnSharedBufferRef ref;
  ref.Borrow(bytes.data(), uint32_t(bytes.size()));
  return ref;
}

// Deterministic pixel bytes: a smooth ramp with some noise.
inline std::vector<uint8_t> Pixels(uint32_t w, uint32_t h, uint32_t bpp, uint32_t seed = 1) {
  std::vector<uint8_t> p(uint64_t(w) * h * bpp);
  uint32_t s = seed * 2654435761u + 12345;
  for (uint64_t i = 0; i < p.size(); ++i) {
    s = s * 1103515245u + 12345;
    p[i] = uint8_t((i * 7 / bpp) + ((s >> 16) & 15));
  }
  return p;
}

// The bytes the image's own writer makes (Encode with these arguments);
// empty when the writer refuses.
inline std::vector<uint8_t> Encoded(qnImage& image, uint32_t frame_id = 0, int32_t base_x = 0, int32_t base_y = 0,
                                    int clear_flag = 1) {
  qnSharedBufferRef out;
  std::vector<uint8_t> bytes;
  if (image.Encode(&out, frame_id, base_x, base_y, clear_flag)) bytes.assign(out.data, out.data + out.size);
  out.Release();
  return bytes;
}

// The picture's rows without padding, top-down.
inline std::vector<uint8_t> Rows(const qnImage& image) {
  std::vector<uint8_t> out;
  const uint64_t row = uint64_t(image.width) * image.bpp;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* p = image.pixels + uint64_t(y) * image.stride;
    out.insert(out.end(), p, p + row);
  }
  return out;
}

// Every test of the codecs starts with the real codecs in the table (other
// tests of the program put stand-ins there).
class CodecTest : public testing::Test {
 protected:
  void SetUp() override { RegisterPictureCodecs(); }
};

}  // namespace codec_test
