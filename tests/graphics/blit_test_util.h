// Small pixel blocks and requests for the blitter tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/blit_request.h"

namespace blittest {

struct Block {
  uint32_t bpp;
  int32_t w, h;
  uint32_t stride;
  std::vector<uint8_t> bytes;
  Block(uint32_t bytes_per_pixel, int32_t width, int32_t height, uint8_t fill = 0)
      : bpp(bytes_per_pixel),
        w(width),
        h(height),
        stride((uint32_t(width) * bytes_per_pixel + 3) & ~3u),
        bytes(size_t(stride) * size_t(height), fill) {}
  uint8_t* at(int32_t x, int32_t y) { return bytes.data() + size_t(y) * stride + size_t(x) * bpp; }
  const uint8_t* at(int32_t x, int32_t y) const { return bytes.data() + size_t(y) * stride + size_t(x) * bpp; }
};

// A request over the whole of both blocks (same size), strides left 0.
inline qnBlitRequest WholeRequest(Block& dest, const Block& source) {
  qnBlitRequest q;
  q.dest_bpp = dest.bpp;
  q.dest_pixels = dest.bytes.data();
  q.dest_width = dest.w;
  q.dest_height = dest.h;
  q.dest_w = dest.w;
  q.dest_h = dest.h;
  q.source_bpp = source.bpp;
  q.source_pixels = source.bytes.data();
  q.source_width = source.w;
  q.source_height = source.h;
  q.source_w = source.w;
  q.source_h = source.h;
  return q;
}

// Deterministic bytes for a block.
inline void FillPattern(Block& b, uint32_t seed) {
  uint32_t s = seed * 2654435761u + 1;
  for (auto& v : b.bytes) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    v = uint8_t(s >> 7);
  }
}

}  // namespace blittest
