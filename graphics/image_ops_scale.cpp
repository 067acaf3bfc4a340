// Resampling of a picture to a new canvas size: box average when both sides
// shrink, bilinear otherwise, in single precision.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/shared_buffer.h"
#include "graphics/image.h"

namespace {

// Every pixel as four 8-bit channels B, G, R, A (as the channel reads give them).
std::vector<uint32_t> ReadChannels(const qnImage& image) {
  std::vector<uint32_t> px(uint64_t(image.width) * image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x)
      px[uint64_t(y) * image.width + x] = image.GetPixelChannel(int32_t(x), int32_t(y), 0);
  }
  return px;
}

inline uint32_t Channel(uint32_t v, int c) { return (v >> (8 * c)) & 0xFF; }

// A placement value scaled with + 0.5 truncation; values a 32-bit field cannot
// hold (file data with far offsets) wrap as the field does.
inline uint32_t ScalePlacement(double value, float factor) {
  double v = std::trunc(double(float(value) * factor + 0.5f));
  if (!(v > -9.0e18 && v < 9.0e18)) return 0;
  return uint32_t(uint64_t(int64_t(v)));
}

}  // namespace

int qnImage::ScaleToCanvasSize(int32_t new_canvas_width, int32_t new_canvas_height) {
  if (!pixels || new_canvas_width <= 0 || new_canvas_height <= 0) return 0;
  const int32_t old_cw = EffectiveCanvasWidth(), old_ch = EffectiveCanvasHeight();
  const float fx = float(new_canvas_width) / float(old_cw);
  const float fy = float(new_canvas_height) / float(old_ch);
  const float nwf = float(width) * fx + 0.5f, nhf = float(height) * fy + 0.5f;
  // A new size below one pixel (or beyond the limits) has no picture to keep.
  if (!(nwf >= 1.0f && nhf >= 1.0f) || nwf > float(kImageMaxSide) || nhf > float(kImageMaxSide)) return 0;
  const uint32_t nw = uint32_t(nwf), nh = uint32_t(nhf);
  if (!ImageSizeAllowed(nw, nh, bpp) || width == 0 || height == 0) return 0;

  const std::vector<uint32_t> old = ReadChannels(*this);
  const uint32_t ow = width, oh = height;
  // 4444 pictures carry four channels in two bytes: all four are resampled.
  const int channels = bpp == 3 ? 3 : 4;

  qnImage scaled;
  if (!scaled.Allocate(nw, nh, bpp)) return 0;
  const float rx = float(ow) / float(nw), ry = float(oh) / float(nh);
  const bool box = nw < ow && nh < oh;
  const int32_t box_w = std::max(1, int32_t(rx)), box_h = std::max(1, int32_t(ry));
  for (uint32_t y = 0; y < nh; ++y) {
    for (uint32_t x = 0; x < nw; ++x) {
      uint32_t value[4] = {0, 0, 0, 0};
      if (box) {
        const int64_t x0 = int64_t(float(x) * rx), y0 = int64_t(float(y) * ry);
        const int64_t x1 = std::min<int64_t>(x0 + box_w, ow), y1 = std::min<int64_t>(y0 + box_h, oh);
        uint64_t sum[4] = {0, 0, 0, 0}, count = 0;
        for (int64_t sy = y0; sy < y1; ++sy) {
          for (int64_t sx = x0; sx < x1; ++sx, ++count) {
            uint32_t v = old[uint64_t(sy) * ow + uint64_t(sx)];
            for (int c = 0; c < channels; ++c) sum[c] += Channel(v, c);
          }
        }
        if (count) {
          for (int c = 0; c < channels; ++c) value[c] = uint32_t(sum[c] / count);
        }
      } else {
        const float sx = float(x) * rx, sy = float(y) * ry;
        const uint32_t x0 = std::min(uint32_t(sx), ow - 1), y0 = std::min(uint32_t(sy), oh - 1);
        const float ax = sx - float(x0), ay = sy - float(y0);
        const uint32_t x1 = std::min(x0 + 1, ow - 1), y1 = std::min(y0 + 1, oh - 1);
        const uint32_t p00 = old[uint64_t(y0) * ow + x0], p10 = old[uint64_t(y0) * ow + x1];
        const uint32_t p01 = old[uint64_t(y1) * ow + x0], p11 = old[uint64_t(y1) * ow + x1];
        for (int c = 0; c < channels; ++c) {
          float v = float(Channel(p00, c)) * (1 - ax) * (1 - ay) + float(Channel(p10, c)) * ax * (1 - ay) +
                    float(Channel(p01, c)) * (1 - ax) * ay + float(Channel(p11, c)) * ax * ay;
          value[c] = uint32_t(std::clamp(v, 0.0f, 255.0f));
        }
      }
      for (int c = 0; c < channels; ++c) scaled.SetPixelChannel(value[c], int32_t(y), int32_t(x), c);
    }
  }
  uint32_t new_stride = scaled.stride, size = scaled.byte_size;
  uint8_t* block = scaled.pixels;
  scaled.pixels = nullptr;  // ownership moves to this image
  scaled.byte_size = 0;
  AdoptPixels(block, nw, nh, bpp, new_stride, size);
  canvas_width = int32_t(ScalePlacement(old_cw, fx));
  canvas_height = int32_t(ScalePlacement(old_ch, fy));
  offset_x = ScalePlacement(offset_x, fx);
  offset_y = ScalePlacement(offset_y, fy);
  return 1;
}
