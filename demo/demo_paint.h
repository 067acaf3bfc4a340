// Painting helpers of the demo's picture generators: colours, shapes given by
// their signed distance (negative inside), soft-edged coverage and layering.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "demo/demo_pictures.h"

namespace demo::paint {

struct Colour {
  float r, g, b;
};

inline Colour Mix(Colour a, Colour b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// Coverage of a shape whose signed distance is d (negative inside): one
// pixel of soft edge, so outlines come out smooth.
inline float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

inline float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
inline float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
  const float k = std::hypot((x - cx) / rx, (y - cy) / ry);
  return (k - 1.0f) * std::min(rx, ry);
}
// A box with rounded corners (half sizes hx, hy, corner radius r).
inline float RoundBox(float x, float y, float cx, float cy, float hx, float hy, float r) {
  const float qx = std::abs(x - cx) - hx + r, qy = std::abs(y - cy) - hy + r;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
// A trapezoid: top from y0 (half width w0) to y1 (half width w1), centred on cx.
inline float Trapezoid(float x, float y, float cx, float y0, float w0, float y1, float w1) {
  const float t = std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f);
  const float half = w0 + (w1 - w0) * t;
  return std::max({std::abs(x - cx) - half, y0 - y, y - y1});
}

// A layer painted over the pixel: colour c with coverage a.
inline void Paint(float* rgba, Colour c, float a) {
  if (a <= 0.0f) return;
  const float out_a = a + rgba[3] * (1.0f - a);
  for (int i = 0; i < 3; ++i) {
    const float src = i == 0 ? c.r : i == 1 ? c.g : c.b;
    rgba[i] = out_a > 0.0f ? (src * a + rgba[i] * rgba[3] * (1.0f - a)) / out_a : 0.0f;
  }
  rgba[3] = out_a;
}

inline void Store(Picture& p, uint32_t x, uint32_t y, const float* rgba) {
  uint8_t* px = &p.bgra[(uint64_t(y) * p.width + x) * 4];
  px[0] = Byte(rgba[2]);
  px[1] = Byte(rgba[1]);
  px[2] = Byte(rgba[0]);
  px[3] = Byte(rgba[3] * 255.0f);
}

}  // namespace demo::paint
