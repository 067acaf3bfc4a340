// The software rasteriser: pre-transformed triangles and lines drawn into a
// 32-bit target with one texture stage, alpha test, depth and blending.
//
// Conventions: pixel (X, Y) is sampled at the integer point (X, Y); a pixel
// centre exactly on a triangle's left or top edge is inside, on its right or
// bottom edge outside, so triangles that share an edge never draw a pixel
// twice. Texel i covers [i/W, (i+1)/W) of the texture coordinate.
//
// Colour arithmetic on 8-bit channels rounds to nearest: a * b / 255 is
// Div255(a * b). Blending computes src * SF + dst * DF per channel, the
// destination alpha included, clamped to 255.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/resource.h"

namespace pf {

// round(x / 255) for 0 <= x <= 65535.
inline uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// A vertex in target pixels, colour channels 0..255 as floats.
struct RasterVertex {
  float x, y, z, rhw;
  float b, g, r, a;
  float u, v;
};

struct RasterTarget {
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;  // in pixels
  int32_t width = 0;
  int32_t height = 0;
  bool force_opaque = false;  // X8R8G8B8: alpha is written as 255 and read as 255
  uint8_t* depth = nullptr;   // null: no depth surface
  int32_t depth_pitch = 0;    // in bytes
  uint32_t depth_format = 0;  // D16 or D32
};

// Everything a draw reads of the device's states, gathered once per draw.
struct RasterState {
  RasterTarget target;
  RECT scissor{};  // inside the target

  bool blend = false;
  uint32_t src_blend = Blend::One;
  uint32_t dest_blend = Blend::Zero;
  uint32_t blend_op = BlendOp::Add;
  bool alpha_test = false;
  uint32_t alpha_func = Cmp::Always;
  uint32_t alpha_ref = 0;
  bool z_enable = false;
  bool z_write = true;
  uint32_t z_func = Cmp::LessEqual;
  uint32_t cull = Cull::Ccw;
  uint32_t shade_mode = ShadeMode::Gouraud;
  bool last_pixel = true;
  uint32_t color_write = 0xF;  // bit 0 red, 1 green, 2 blue, 3 alpha
  uint32_t texture_factor = 0xFFFFFFFF;

  // Stage 0.
  uint32_t color_op = TexOp::Modulate;
  uint32_t color_arg1 = TexArg::Texture;
  uint32_t color_arg2 = TexArg::Current;
  uint32_t alpha_op = TexOp::SelectArg1;
  uint32_t alpha_arg1 = TexArg::Texture;
  uint32_t alpha_arg2 = TexArg::Current;
  bool has_texture = false;
  TexelSource texture;
  uint32_t mag_filter = Filter::Point;
  uint32_t min_filter = Filter::Point;
  uint32_t address_u = Address::Wrap;
  uint32_t address_v = Address::Wrap;
  uint32_t border_color = 0;
};

// Number of pixels drawn by the 1:1 texel path and by the general path since
// the last reset (for tests that check a case takes the path meant for it).
struct RasterCounters {
  uint64_t direct_texel_pixels = 0;
  uint64_t general_pixels = 0;
};

// Triangle list: `count` vertices, a multiple of 3. Only rows in
// [row_begin, row_end) are touched, so bands of one draw can run on
// different threads with identical results.
void RasterTriangles(const RasterState& state, const RasterVertex* vertices, size_t count, int32_t row_begin,
                     int32_t row_end, RasterCounters* counters);
// Line list: `count` vertices, a multiple of 2.
void RasterLines(const RasterState& state, const RasterVertex* vertices, size_t count, RasterCounters* counters);

// ---- layers blended in one pass
// A rectangle draw whose 1:1 texels go to the target unchanged by the
// texture stage, blended source-alpha over it, with at most an alpha test
// (source alpha >= alpha_min) and a flat LESSEQUAL test on a 16-bit depth
// surface: within a band of rows, what blending it together with others
// needs.
struct OverLayer {
  const uint32_t* texels = nullptr;                        // the texel under (x_begin, y_begin)
  int32_t texel_pitch = 0;                                 // in texels
  int32_t x_begin = 0, x_end = 0, y_begin = 0, y_end = 0;  // the pixels it covers (ends excluded)
  uint32_t alpha_min = 0;                                  // 0: no alpha test
  bool depth = false;
  uint16_t z = 0;  // its quantised depth, when it tests depth
  bool z_write = false;
  bool Empty() const { return x_begin >= x_end || y_begin >= y_end; }
};

// Whether drawing the triangle list `vertices` over rows [row_begin,
// row_end) is such a layer; true with an empty layer when the draw touches
// none of those rows.
bool OverLayerOf(const RasterState& state, const RasterVertex* vertices, size_t count, int32_t row_begin,
                 int32_t row_end, OverLayer* out);

// A clear the layers start from: the colour (already with the target's
// forced alpha) and/or the quantised 16-bit depth over a rectangle.
struct OverClear {
  int32_t x_begin = 0, x_end = 0, y_begin = 0, y_end = 0;
  bool color = false;
  uint32_t argb = 0;
  bool depth = false;
  uint16_t z = 0;
};

// Runs the clear (when given) and then the layers, in that order, over rows
// [row_begin, row_end) of the target, a row through all of them at a time,
// with the values each would have left on its own. The layers' depth tests
// use the target's 16-bit depth surface.
void BlendOverLayers(const RasterTarget& target, const OverClear* clear, const OverLayer* layers, int count,
                     int32_t row_begin, int32_t row_end, RasterCounters* counters);

// The 16-bit depth value of z, as draws and clears store it.
uint16_t QuantizeDepth16(float z);

// The pixel kernels use AVX2 where the processor has it; off selects the
// SSE2 kernels and the one-sample-at-a-time sampler (for tests of both).
// Returns whether AVX2 kernels are now used.
bool UseAvx2Kernels(bool on);

// Fills `rect` (inside the target) with a colour / a depth value.
void FillColor(const RasterTarget& target, const RECT& rect, uint32_t argb);
void FillDepth(const RasterTarget& target, const RECT& rect, float z);

}  // namespace pf
