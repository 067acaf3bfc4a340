// Pixel blocks shared by the blitter benchmarks: a 1280 x 720 picture with
// soft alpha edges, as layers and glyphs have, and a destination screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/blit_request.h"

namespace blitbench {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Picture {
  uint32_t bpp;
  int w, h;
  std::vector<uint8_t> bytes;
  Picture(uint32_t bytes_per_pixel, int width, int height) : bpp(bytes_per_pixel), w(width), h(height) {
    bytes.resize(size_t(width) * height * bytes_per_pixel);
    uint32_t s = 12345;
    for (size_t i = 0; i < bytes.size(); ++i) {
      s = s * 1103515245u + 12345u;
      bytes[i] = uint8_t(s >> 16);
    }
    if (bpp == 4) {
      // A third clear, a third opaque, a third in between.
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          int band = (x / 16 + y / 16) % 3;
          uint8_t& a = bytes[(size_t(y) * w + x) * 4 + 3];
          a = band == 0 ? 0 : (band == 1 ? 255 : uint8_t(a | 1));
        }
      }
    }
  }
  size_t stride() const { return size_t(w) * bpp; }
};

inline qnBlitRequest Request(Picture& dest, const Picture& source, int w, int h) {
  qnBlitRequest q;
  q.dest_bpp = dest.bpp;
  q.dest_pixels = dest.bytes.data();
  q.dest_width = dest.w;
  q.dest_height = dest.h;
  q.dest_w = w;
  q.dest_h = h;
  q.dest_stride = uint32_t(dest.stride());
  q.source_bpp = source.bpp;
  q.source_pixels = source.bytes.data();
  q.source_width = source.w;
  q.source_height = source.h;
  q.source_w = source.w < w ? source.w : w;
  q.source_h = source.h < h ? source.h : h;
  q.source_stride = uint32_t(source.stride());
  return q;
}

}  // namespace blitbench
