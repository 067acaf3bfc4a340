#include "platform/ui/low_depth_picture.h"

#include <cstddef>

namespace pf {

namespace {

// The 4 x 4 ordered-dither thresholds: neighbouring pixels take the next
// step up at spread-out levels, so a region's mean stays its colour.
constexpr uint32_t kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The step of an 8-bit channel value at a threshold (0-15), for a channel
// of `top` + 1 steps: the value is taken to the steps' scale (where step q
// shows as q * 255 / top) and rounded up past the threshold's fraction.
inline uint32_t StepOf(uint32_t value, uint32_t top, uint32_t threshold) {
  const uint32_t step = (value * top * 32 + (2 * threshold + 1) * 255) / (255 * 32);
  return step > top ? top : step;
}

}  // namespace

void DitherToPacked16(const uint8_t* bgrx, int32_t width, int32_t height, int32_t pitch, const Packed16Layout& layout,
                      std::vector<uint16_t>& out) {
  out.clear();
  if (!bgrx || width <= 0 || height <= 0) return;
  out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  uint32_t top[3];
  for (int k = 0; k < 3; ++k) top[k] = (1u << layout.bits[k]) - 1;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bgrx + static_cast<ptrdiff_t>(y) * pitch;
    uint16_t* dest = out.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t threshold = kBayer4[y & 3][x & 3];
      const uint8_t* p = row + static_cast<ptrdiff_t>(x) * 4;
      // B, G, R in memory: red is byte 2.
      const uint32_t r = StepOf(p[2], top[0], threshold);
      const uint32_t g = StepOf(p[1], top[1], threshold);
      const uint32_t b = StepOf(p[0], top[2], threshold);
      dest[x] = static_cast<uint16_t>(r << layout.shift[0] | g << layout.shift[1] | b << layout.shift[2]);
    }
  }
}

uint8_t NearestStepLevel(uint8_t value, int bits) {
  if (bits <= 0 || bits >= 8) return value;
  const uint32_t top = (1u << bits) - 1;
  const uint32_t step = (value * top + 127) / 255;
  // The step's level rounded up: its top bits are the step, and taken back
  // to the steps' scale it lies on the step or just above it, under half a
  // step away.
  return static_cast<uint8_t>((step * 255 + top - 1) / top);
}

void ToNearestSteps(uint8_t rgb[3], const Packed16Layout& layout) {
  for (int k = 0; k < 3; ++k) rgb[k] = NearestStepLevel(rgb[k], layout.bits[k]);
}

}  // namespace pf
