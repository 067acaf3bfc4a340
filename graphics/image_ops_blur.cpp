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
  uint64_t weight_sum = 0;
  explicit Tent(int radius) : r(radius), w(size_t(2 * radius + 1)), t(65536u / uint32_t(radius + 1)) {
    for (int k = -r; k <= r; ++k) {
      int ak = k < 0 ? -k : k;
      w[size_t(k + r)] = uint32_t(((r + 1) * 256 + r / 2 - 256 * ak) / (r + 1));
      weight_sum += w[size_t(k + r)];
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

// Channel planes and running sums of one extended line, kept between lines.
struct Scratch {
  std::vector<uint32_t> plane[4];
  std::vector<uint32_t> not_opaque;  // running count of alphas below 255
  std::vector<uint32_t> visible;     // running count of alphas above 0
  std::vector<uint32_t> visible_sum[3];
};

// sum of w[k] * v[k]; at most 256 * 256 * 255, so 32 bits hold it.
inline uint32_t Dot(const uint32_t* w, const uint32_t* v, int n) {
  uint32_t sum = 0;
  for (int k = 0; k < n; ++k) sum += w[k] * v[k];
  return sum;
}

// One line of n pixels (contiguous in `in`), written to out with a step of
// out_step bytes between pixels.
template <int kBpp>
void FilterLine(const uint8_t* in, int n, const Tent& tent, uint8_t* out, size_t out_step, Scratch& sc) {
  const int r = tent.r, taps = 2 * r + 1, m = n + 2 * r;
  const uint32_t* w = tent.w.data();
  // The line with r copies of its first pixel before it and of its last after
  // it, one plane per channel.
  for (int c = 0; c < kBpp; ++c) sc.plane[c].resize(size_t(m));
  for (int i = 0; i < m; ++i) {
    const uint8_t* p = in + size_t(std::clamp(i - r, 0, n - 1)) * kBpp;
    for (int c = 0; c < kBpp; ++c) sc.plane[c][size_t(i)] = p[c];
  }
  if constexpr (kBpp == 3) {
    for (int x = 0; x < n; ++x, out += out_step) {
      for (int c = 0; c < 3; ++c) out[c] = tent.Finish(Dot(w, &sc.plane[c][size_t(x)], taps));
    }
    return;
  } else {
    const uint32_t* alpha = sc.plane[3].data();
    sc.not_opaque.assign(size_t(m) + 1, 0);
    sc.visible.assign(size_t(m) + 1, 0);
    for (auto& v : sc.visible_sum) v.assign(size_t(m) + 1, 0);
    for (int i = 0; i < m; ++i) {
      const bool vis = alpha[i] != 0;
      sc.not_opaque[size_t(i) + 1] = sc.not_opaque[size_t(i)] + (alpha[i] != 255);
      sc.visible[size_t(i) + 1] = sc.visible[size_t(i)] + vis;
      for (int c = 0; c < 3; ++c)
        sc.visible_sum[c][size_t(i) + 1] = sc.visible_sum[c][size_t(i)] + (vis ? sc.plane[c][size_t(i)] : 0);
    }
    const uint8_t opaque_alpha = tent.Finish(255ull * tent.weight_sum);
    for (int x = 0; x < n; ++x, out += out_step) {
      const size_t lo = size_t(x), hi = size_t(x + taps);
      const uint32_t count = sc.visible[hi] - sc.visible[lo];
      if (count == 0) continue;  // no visible pixel in the window: not written
      if (sc.not_opaque[hi] == sc.not_opaque[lo]) {
        // Every pixel of the window is opaque: the colours are taken as they are.
        for (int c = 0; c < 3; ++c) out[c] = tent.Finish(Dot(w, &sc.plane[c][lo], taps));
        out[3] = opaque_alpha;
        continue;
      }
      // The mean colour of the window's visible pixels stands in for the
      // colour of transparent ones, so clear areas do not bleed black.
      int M[3];
      for (int c = 0; c < 3; ++c) M[c] = int((sc.visible_sum[c][hi] - sc.visible_sum[c][lo]) / count);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int k = 0; k < taps; ++k) {
        const size_t i = lo + size_t(k);
        const int a = int(alpha[i]);
        const uint64_t wk = w[k];
        for (int c = 0; c < 3; ++c) {
          const int v = int(sc.plane[c][i]);
          const int mixed = a == 255 ? v : (a == 0 ? M[c] : (a * v + (255 - a) * M[c]) >> 8);
          sum[c] += wk * uint32_t(mixed);
        }
        sum[3] += wk * uint32_t(a);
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
  Scratch scratch;
  const Tent th(rh), tv(rv);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* src = image.PixelAddress(0, y);
    uint8_t* dst = block + uint64_t(y) * stride;
    if (rh == 0) {
      std::memcpy(dst, src, uint64_t(w) * kBpp);
    } else {
      FilterLine<kBpp>(src, int(w), th, dst, kBpp, scratch);
    }
  }
  if (rv > 0) {
    std::vector<uint8_t> column(uint64_t(h) * kBpp);
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* top = block + uint64_t(x) * kBpp;
      for (uint32_t y = 0; y < h; ++y) std::memcpy(&column[uint64_t(y) * kBpp], top + uint64_t(y) * stride, kBpp);
      FilterLine<kBpp>(column.data(), int(h), tv, top, stride, scratch);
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
