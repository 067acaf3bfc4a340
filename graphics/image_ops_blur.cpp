// Tent-filter blur of 24- and 32-bit pictures: the picture first grows into
// its canvas by the radii, then a horizontal pass into a new block and a
// vertical pass in place.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/shared_buffer.h"
#include "graphics/image.h"

namespace {

int ClampRadius(int32_t r) { return r < 1 ? 0 : (r > 255 ? 255 : r); }

struct Tent {
  int r;
  std::vector<uint32_t> w;  // w[k + r] for k = -r..r
  uint64_t t;               // 65536 / (r + 1)
  explicit Tent(int radius) : r(radius), w(size_t(2 * radius + 1)), t(65536u / uint32_t(radius + 1)) {
    for (int k = -r; k <= r; ++k) {
      int ak = k < 0 ? -k : k;
      w[size_t(k + r)] = uint32_t(((r + 1) * 256 + r / 2 - 256 * ak) / (r + 1));
    }
  }
  // The weighted sum scaled back to 0..255, rounded at the 2^23 bit. The same
  // normalisation serves 24- and 32-bit pictures, so a flat picture stays flat
  // at every radius.
  uint8_t Finish(uint64_t weighted) const {
    uint64_t x = t * weighted;
    return uint8_t((x >> 24) + ((x >> 23) & 1));
  }
};

// One line of n pixels (contiguous in `in`), written to out with a step of
// out_step bytes between pixels. `ext` is scratch space.
template <int kBpp>
void FilterLine(const uint8_t* in, int n, const Tent& tent, uint8_t* out, size_t out_step, std::vector<uint8_t>& ext) {
  const int r = tent.r;
  // The line with r copies of its first pixel before it and of its last after it.
  ext.resize(size_t(n + 2 * r) * kBpp);
  for (int i = 0; i < n + 2 * r; ++i) {
    int from = std::clamp(i - r, 0, n - 1);
    std::memcpy(&ext[size_t(i) * kBpp], in + size_t(from) * kBpp, kBpp);
  }
  for (int x = 0; x < n; ++x, out += out_step) {
    const uint8_t* win = &ext[size_t(x) * kBpp];  // window of 2r + 1 pixels
    if constexpr (kBpp == 3) {
      uint64_t sum[3] = {0, 0, 0};
      for (int k = 0; k <= 2 * r; ++k) {
        const uint8_t* p = win + size_t(k) * 3;
        uint32_t wk = tent.w[size_t(k)];
        sum[0] += wk * p[0];
        sum[1] += wk * p[1];
        sum[2] += wk * p[2];
      }
      for (int c = 0; c < 3; ++c) out[c] = tent.Finish(sum[c]);
    } else {
      // The mean colour of the window's visible pixels stands in for the
      // colour of transparent ones, so clear areas do not bleed black.
      uint32_t count = 0, mean_sum[3] = {0, 0, 0};
      for (int k = 0; k <= 2 * r; ++k) {
        const uint8_t* p = win + size_t(k) * 4;
        if (p[3] == 0) continue;
        ++count;
        mean_sum[0] += p[0];
        mean_sum[1] += p[1];
        mean_sum[2] += p[2];
      }
      if (count == 0) continue;
      const int M[3] = {int(mean_sum[0] / count), int(mean_sum[1] / count), int(mean_sum[2] / count)};
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int k = 0; k <= 2 * r; ++k) {
        const uint8_t* p = win + size_t(k) * 4;
        uint32_t wk = tent.w[size_t(k)];
        int a = p[3];
        for (int c = 0; c < 3; ++c) {
          int v = a == 255 ? p[c] : (a == 0 ? M[c] : (a * p[c] + (255 - a) * M[c]) >> 8);
          sum[c] += uint64_t(wk) * uint32_t(v);
        }
        sum[3] += uint64_t(wk) * uint32_t(a);
      }
      for (int c = 0; c < 4; ++c) out[c] = tent.Finish(sum[c]);
    }
  }
}

template <int kBpp>
int Blur(qnImage& image, int32_t horizontal_radius, int32_t vertical_radius) {
  if (image.bpp != kBpp || !image.pixels) return 0;
  const int rh = ClampRadius(horizontal_radius), rv = ClampRadius(vertical_radius);
  if (!image.GrowWithinCanvas(rh, rh, rv, rv)) return 0;
  const uint32_t w = image.width, h = image.height, stride = image.stride;
  if (w == 0 || h == 0) return 1;
  auto* block = static_cast<uint8_t*>(qn::AllocSharedBuffer(uint64_t(stride) * h));
  if (!block) return 0;
  std::memset(block, 0, uint64_t(stride) * h);
  std::vector<uint8_t> ext;
  const Tent th(rh), tv(rv);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* src = image.PixelAddress(0, y);
    uint8_t* dst = block + uint64_t(y) * stride;
    if (rh == 0) {
      std::memcpy(dst, src, uint64_t(w) * kBpp);
    } else {
      FilterLine<kBpp>(src, int(w), th, dst, kBpp, ext);
    }
  }
  if (rv > 0) {
    std::vector<uint8_t> column(uint64_t(h) * kBpp);
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* top = block + uint64_t(x) * kBpp;
      for (uint32_t y = 0; y < h; ++y) std::memcpy(&column[uint64_t(y) * kBpp], top + uint64_t(y) * stride, kBpp);
      FilterLine<kBpp>(column.data(), int(h), tv, top, stride, ext);
    }
  }
  image.AdoptPixels(block, w, h, kBpp, stride, uint32_t(uint64_t(stride) * h));
  if (kBpp == 4) image.transparency = kTransparencyUnknown;
  return 1;
}

}  // namespace

int qnImage::Blur24(int32_t horizontal_radius, int32_t vertical_radius) {
  return Blur<3>(*this, horizontal_radius, vertical_radius);
}

int qnImage::Blur32(int32_t horizontal_radius, int32_t vertical_radius) {
  return Blur<4>(*this, horizontal_radius, vertical_radius);
}
