/*
 * Draws a rotated and scaled 32-bit picture onto a 32-bit destination by working backwards from
 * the destination. BlitRotated checks the request and copies it, and Prepare fills the copy with a
 * clip rectangle, the inverse matrix and the pivot. Draw then visits each destination pixel in
 * that rectangle, maps it back into the source, blends four neighbouring source pixels and mixes
 * the result in. Draw depends on Prepare having succeeded. Coordinates are 17.15 fixed point, so
 * 32768 stands for one pixel.
 */
#include "graphics/rotate_blit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/util_fixed.h"
#include "core/util_number.h"
#include "graphics/composite_pixel.h"
#include "graphics/image.h"

namespace {

using qn::composite::OpacityTable;

constexpr float kPi = 3.14159265358979323846f;
// Larger scales would overflow the 17.15 matrix; no picture is drawn that large.
constexpr float kMaxScale = 16384.0f;

// Multiplying two 17.15 numbers leaves 30 fraction bits, and the shift returns to 15. For 1.5 *
// 2.0, 49152 * 65536 >> 15 gives 98304, which is 3.0.
int64_t FixedProduct(int64_t a, int64_t b) { return (a * b) >> 15; }

// The matrix inverted by cofactors in 17.15. False when the determinant is
// (nearly) zero: a zero scale makes the picture vanish. 128-bit intermediates,
// and entries limited to +-2^30 so that mapping a pixel stays within 64 bits.
bool InvertFixed(const int32_t m[9], int32_t inv[9]) {
  using Wide = __int128;
  // The determinant of the 2x2 block at rows r0, r1 and columns c0, c1, with each product brought
  // back to 17.15.
  auto minor = [&](int r0, int r1, int c0, int c1) {
    return ((Wide(m[r0 * 3 + c0]) * m[r1 * 3 + c1]) >> 15) - ((Wide(m[r0 * 3 + c1]) * m[r1 * 3 + c0]) >> 15);
  };
  const Wide cof[9] = {
      minor(1, 2, 1, 2),  -minor(1, 2, 0, 2), minor(1, 2, 0, 1),   //
      -minor(0, 2, 1, 2), minor(0, 2, 0, 2),  -minor(0, 2, 0, 1),  //
      minor(0, 1, 1, 2),  -minor(0, 1, 0, 2), minor(0, 1, 0, 1),
  };
  // Determinant from the first row, in units of 2^-30.
  const Wide det = Wide(m[0]) * cof[0] + Wide(m[1]) * cof[1] + Wide(m[2]) * cof[2];
  // A mirrored picture has a negative determinant; near zero on either side
  // there is no usable inverse.
  if (det > -32768 && det < 32768) return false;
  // The check above also keeps this divisor from being zero, as det >> 15 is at least 1 or at most
  // -1. A determinant of 4.0 becomes 131072 after the shift, and 2^30 / 131072 = 8192, which is
  // 0.25.
  const Wide recip = (Wide(1) << 30) / (det >> 15);  // 1 / det in 17.15
  constexpr Wide kLimit = Wide(1) << 30;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      Wide v = (cof[c * 3 + r] * recip) >> 15;  // the adjugate is the transposed cofactors
      inv[r * 3 + c] = int32_t(v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v));
    }
  }
  return true;
}

// Prepares the clip, the inverse and the pivot; false when nothing can be drawn.
bool Prepare(qnRotateBlitRequest& q) {
  // The scale tests are written as a negated <= so that NaN, for which every comparison is false,
  // is refused too.
  if (!std::isfinite(q.angle) || !(std::fabs(q.scale_x) <= kMaxScale) || !(std::fabs(q.scale_y) <= kMaxScale) ||
      !std::isfinite(q.pivot_x) || !std::isfinite(q.pivot_y) || !std::isfinite(q.position_x) ||
      !std::isfinite(q.position_y) || std::fabs(q.position_x) > 1e9f || std::fabs(q.position_y) > 1e9f) {
    return false;
  }
  int32_t m[9];
  qn::MakeFixedRotationMatrix(m, RotateAngleSteps(q.angle), qn::FloatToFixed15(q.scale_x),
                              qn::FloatToFixed15(q.scale_y));
  // Corners are taken relative to the pivot, so the matrix turns the picture around that point.
  // The sums below are made in uint32_t, where overflow wraps instead of being undefined.
  const int32_t cx = qn::FloatToFixed15(0.0f - q.pivot_x), cy = qn::FloatToFixed15(0.0f - q.pivot_y);
  const int32_t wx = q.source_width * 32768, hy = q.source_height * 32768;
  const int32_t corners[4][2] = {{cx, cy},
                                 {int32_t(uint32_t(cx) + uint32_t(wx)), cy},
                                 {cx, int32_t(uint32_t(cy) + uint32_t(hy))},
                                 {int32_t(uint32_t(cx) + uint32_t(wx)), int32_t(uint32_t(cy) + uint32_t(hy))}};
  // After rotation any corner can be the extreme one, so the bounding box is gathered from all
  // four.
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  for (const auto& corner : corners) {
    int32_t x = corner[0], y = corner[1];
    qn::TransformPointFixed(m, &x, &y);
    left = std::min<int64_t>(left, x >> 15);
    right = std::max<int64_t>(right, x >> 15);
    top = std::min<int64_t>(top, y >> 15);
    bottom = std::max<int64_t>(bottom, y >> 15);
  }
  // A picture shrunk below one pixel still gets a box one pixel wide and high.
  right = std::max(right, left + 1);
  bottom = std::max(bottom, top + 1);
  const int64_t px = int64_t(q.position_x), py = int64_t(q.position_y);
  // The extra pixel on each side makes up for the flooring above and for the fraction lost when
  // the position is truncated. Draw tests each pixel against the picture itself, so a box that is
  // slightly too large costs only time. Right and bottom are exclusive.
  const int64_t l = std::max<int64_t>({left + px - 1, q.clip_left, 0});
  const int64_t t = std::max<int64_t>({top + py - 1, q.clip_top, 0});
  const int64_t r = std::min<int64_t>({right + px + 1, q.clip_right, q.dest_width});
  const int64_t b = std::min<int64_t>({bottom + py + 1, q.clip_bottom, q.dest_height});
  if (r <= l || b <= t) return false;
  q.computed_clip = {int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
  if (!InvertFixed(m, q.inverse)) return false;
  q.pivot_fixed_x = qn::FloatToFixed15(q.pivot_x);
  q.pivot_fixed_y = qn::FloatToFixed15(q.pivot_y);
  return true;
}

// The plain kernel's general case, in 64-bit and limited to 0..255: with
// small alphas the weights' rounding pushes the sum up to 509.
inline uint8_t MixPlain(int64_t s, int64_t d, int64_t uv, int64_t w, int64_t W) {
  // 65536 / W is a 16-bit reciprocal, and the other 8 bits of the shift match the 8 taken off W by
  // the caller. With s = 200, d = 100 and both alphas 128, uv = 32768, w = 16384 and W = 192, so
  // 341 * 8192000 >> 24 = 166.
  int64_t v = ((65536 / W) * (s * uv + d * w)) >> 24;
  return uint8_t(std::min<int64_t>(v, 255));
}

// kMode 0 is the plain kernel, 1..5 the blend modes.
template <uint32_t kMode>
void Draw(const qnRotateBlitRequest& q) {
  const OpacityTable t(q.opacity);
  const int32_t* inv = q.inverse;
  const int64_t pos_x = qn::FloatToFixed15(q.position_x), pos_y = qn::FloatToFixed15(q.position_y);
  const int64_t sw = q.source_width, sh = q.source_height;
  for (int32_t y = q.computed_clip.top; y < q.computed_clip.bottom; ++y) {
    uint8_t* d = q.dest_pixels + int64_t(y) * q.dest_stride + int64_t(q.computed_clip.left) * 4;
    const int64_t ry = (int64_t(y) << 15) - pos_y;
    for (int32_t x = q.computed_clip.left; x < q.computed_clip.right; ++x, d += 4) {
      const int64_t rx = (int64_t(x) << 15) - pos_x;
      // Points are row vectors, so source x uses entries 0, 3 and 6 and source y uses 1, 4 and 7.
      // Adding the pivot undoes its subtraction in Prepare and gives coordinates from the
      // picture's top left corner.
      const int64_t sx = FixedProduct(inv[0], rx) + FixedProduct(inv[3], ry) + inv[6] + q.pivot_fixed_x;
      const int64_t sy = FixedProduct(inv[1], rx) + FixedProduct(inv[4], ry) + inv[7] + q.pivot_fixed_y;
      // The shift floors, so positions just left of or above the picture are outside.
      const int64_t x0 = sx >> 15, y0 = sy >> 15;
      if (x0 < 0 || y0 < 0 || x0 >= sw || y0 >= sh) continue;
      // The low 15 bits say how far the sample lies towards the next column and row.
      const uint32_t fx = uint32_t(sx & 0x7FFF), fy = uint32_t(sy & 0x7FFF);
      const uint8_t* p00 = q.source_pixels + y0 * q.source_stride + x0 * 4;
      // In the last column or row the neighbour is the edge pixel itself, which keeps reads inside
      // the picture.
      const uint8_t* p10 = x0 + 1 < sw ? p00 + 4 : p00;
      const uint8_t* p01 = y0 + 1 < sh ? p00 + q.source_stride : p00;
      const uint8_t* p11 = x0 + 1 < sw ? p01 + 4 : p01;
      if ((p00[3] | p10[3] | p01[3] | p11[3]) == 0) continue;
      // The four weights add up to at most 32768, so a sampled channel cannot exceed 255. With fx
      // = 8192 and fy = 0 they are 24576, 8192, 0 and 0, and neighbours of 100 and 200 give 125.
      const uint32_t w00 = ((32768 - fx) * (32768 - fy)) >> 15, w10 = (fx * (32768 - fy)) >> 15;
      const uint32_t w01 = ((32768 - fx) * fy) >> 15, w11 = (fx * fy) >> 15;
      uint8_t s[4];
      for (int c = 0; c < 4; ++c) s[c] = uint8_t((p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11) >> 15);
      // The strength of this pixel, looked up from its sampled alpha in the table built for the
      // request's opacity.
      const uint32_t J = t.t[s[3]];
      if constexpr (kMode != 0) {
        qn::composite::BlendMode32Over32<kMode>(d, s, J, kMode);
      } else {
        if (J == 0) continue;
        const uint32_t a = d[3];
        // Over an empty destination, or at full strength, there is nothing to mix and the source
        // replaces the pixel. Over an opaque one, the next branch blends the colours and leaves
        // alpha at 255.
        if (J == 255 || a == 0) {
          d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = uint8_t(J);
        } else if (a == 255) {
          for (int c = 0; c < 3; ++c) d[c] = uint8_t(qn::composite::Lerp8(d[c], s[c], int(J)));
        } else {
          // u + v equals 256 * J, so W is J plus the part of the destination alpha that still
          // shows through. J is not zero here, so W is at least 1 and MixPlain can divide by it.
          const int64_t u = int64_t(a) * J, v = int64_t(256 - a) * J, w = int64_t(256 - J) * a;
          const int64_t W = (u + v + w) >> 8;
          for (int c = 0; c < 3; ++c) d[c] = MixPlain(s[c], d[c], u + v, w, W);
          d[3] = uint8_t(std::min<int64_t>(W, 255));
        }
      }
    }
  }
}

}  // namespace

int32_t RotateAngleSteps(float angle) {
  // A full turn is 65536 steps, so pi / 2 gives 16384. The fmod brings large values into range
  // before the integer cast, and the mask turns negative angles into their positive equivalent:
  // -16384 becomes 49152.
  const float steps = angle / kPi * 32768.0f;
  if (!std::isfinite(steps)) return 0;  // only angles beyond 1e34 radians get here
  return int32_t(int64_t(std::fmod(std::trunc(double(steps)), 65536.0)) & 0xFFFF);
}

// Returns 0 for a request it refuses and 1 for a valid one, even when nothing ends up visible.
int BlitRotated(const qnRotateBlitRequest& request) {
  if (request.dest_bpp != 4 || request.source_bpp != 4) return 0;
  if (request.blend_mode > 5) return 0;
  if (request.blend_mode == 0 && request.alternative_kernel) return 0;
  if (!request.dest_pixels || !request.source_pixels) return 0;
  if (request.dest_width < 0 || request.dest_height < 0 || request.source_width < 0 || request.source_height < 0 ||
      uint32_t(request.source_width) > kImageMaxSide || uint32_t(request.source_height) > kImageMaxSide ||
      uint32_t(request.dest_width) > kImageMaxSide || uint32_t(request.dest_height) > kImageMaxSide) {
    return 0;
  }
  // The request is const, so default strides and the values from Prepare go into a copy.
  qnRotateBlitRequest q = request;
  // A stride of 0 means tightly packed rows: a width of 100 gives 400 bytes.
  if (q.dest_stride == 0) q.dest_stride = uint32_t(q.dest_width) * 4;
  if (q.source_stride == 0) q.source_stride = uint32_t(q.source_width) * 4;
  if (q.dest_stride < uint64_t(q.dest_width) * 4 || q.source_stride < uint64_t(q.source_width) * 4) return 0;
  if (q.source_width == 0 || q.source_height == 0) return 1;
  if (!Prepare(q)) return 1;
  // Each mode has its own instantiation, so the mode is not tested for every pixel. The entries
  // must stay in mode order, and the check above for modes over 5 keeps the index in range.
  static constexpr void (*kDraw[])(const qnRotateBlitRequest&) = {Draw<0>, Draw<1>, Draw<2>, Draw<3>, Draw<4>, Draw<5>};
  kDraw[q.blend_mode](q);
  return 1;
}
