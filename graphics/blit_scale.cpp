/*
 * Resizes a source rectangle into a destination rectangle of the same depth, either by blending
 * four neighbouring pixels or by averaging a box of them. Both scalers refuse a source rectangle
 * that leaves its block, then limit the work to the destination pixels inside theirs. Sampling
 * positions are still counted from the rectangle's own corner, so a picture hanging over an edge
 * is cut and not squeezed. Callers must pass positive sizes and filled strides, because the sizes
 * are divisors and the strides are used as given.
 */
#include "graphics/blit_scale.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qn::blit {
namespace {

bool SourceInsideBlock(const qnBlitRequest& q) {
  return q.source_x >= 0 && q.source_y >= 0 && int64_t(q.source_x) + q.source_w <= q.source_width &&
         int64_t(q.source_y) + q.source_h <= q.source_height;
}

// The destination rows and columns of the rectangle that lie inside the block,
// as offsets from the rectangle's corner.
struct Visible {
  // The ends are exclusive.
  int32_t first_col, end_col, first_row, end_row;
};

// With dest_x -3, dest_w 10 and a block 5 wide, the columns are 3 to 7. False means that nothing
// shows, which the scalers report as success.
bool VisibleRange(const qnBlitRequest& q, Visible* v) {
  v->first_col = int32_t(std::max<int64_t>(0, -int64_t(q.dest_x)));
  v->first_row = int32_t(std::max<int64_t>(0, -int64_t(q.dest_y)));
  v->end_col = int32_t(std::min<int64_t>(q.dest_w, int64_t(q.dest_width) - q.dest_x));
  v->end_row = int32_t(std::min<int64_t>(q.dest_h, int64_t(q.dest_height) - q.dest_y));
  return v->first_col < v->end_col && v->first_row < v->end_row;
}

uint8_t* DestPixel(const qnBlitRequest& q, int32_t col, int32_t row) {
  return q.dest_pixels + (int64_t(q.dest_y) + row) * q.dest_stride + (int64_t(q.dest_x) + col) * q.dest_bpp;
}

// Takes block coordinates, whereas DestPixel takes offsets from the rectangle's corner.
const uint8_t* SourcePixel(const qnBlitRequest& q, int64_t x, int64_t y) {
  return q.source_pixels + y * q.source_stride + x * q.source_bpp;
}

}  // namespace

int ScaleBilinear(const qnBlitRequest& q) {
  if (q.dest_bpp != 4 || q.source_bpp != 4 || !SourceInsideBlock(q)) return 0;
  Visible v;
  if (!VisibleRange(q, &v)) return 1;
  // Steps in 15-bit fixed point; 64-bit so that large rectangles cannot wrap.
  const int64_t step_x = int64_t(q.source_w) * 32768 / q.dest_w;
  const int64_t step_y = int64_t(q.source_h) * 32768 / q.dest_h;
  const int64_t last_x = int64_t(q.source_x) + q.source_w - 1;
  const int64_t last_y = int64_t(q.source_y) + q.source_h - 1;
  for (int32_t row = v.first_row; row < v.end_row; ++row) {
    int64_t pos_y = (int64_t(q.source_y) << 15) + row * step_y;
    int64_t y0 = pos_y >> 15;
    uint32_t fy = uint32_t(pos_y & 0x7FFF);
    // Clamped to the rectangle's last row, not the block's, so neighbouring pictures in a shared
    // block do not bleed in.
    int64_t y1 = y0 < last_y ? y0 + 1 : y0;
    uint8_t* d = DestPixel(q, v.first_col, row);
    for (int32_t col = v.first_col; col < v.end_col; ++col, d += 4) {
      // Going from 2 to 4 columns the step is 16384: column 1 lies halfway between source columns
      // 0 and 1, while column 3 lands at 1.5 and blends column 1 with itself.
      int64_t pos_x = (int64_t(q.source_x) << 15) + col * step_x;
      int64_t x0 = pos_x >> 15;
      uint32_t fx = uint32_t(pos_x & 0x7FFF);
      int64_t x1 = x0 < last_x ? x0 + 1 : x0;
      const uint8_t* p00 = SourcePixel(q, x0, y0);
      const uint8_t* p10 = SourcePixel(q, x1, y0);
      const uint8_t* p01 = SourcePixel(q, x0, y1);
      const uint8_t* p11 = SourcePixel(q, x1, y1);
      // Where all four are transparent the destination keeps its pixel; otherwise all four bytes
      // are overwritten, alpha included.
      if ((p00[3] | p10[3] | p01[3] | p11[3]) == 0) continue;
      // The products reach 2^30 at most and fit 32 bits. Each weight is rounded down, so the sum
      // can fall just short of 32768 and 255 can come out as 254.
      uint32_t w00 = ((32768 - fx) * (32768 - fy)) >> 15;
      uint32_t w10 = (fx * (32768 - fy)) >> 15;
      uint32_t w01 = ((32768 - fx) * fy) >> 15;
      uint32_t w11 = (fx * fy) >> 15;
      for (int c = 0; c < 4; ++c) d[c] = uint8_t((p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11) >> 15);
    }
  }
  return 1;
}

int ScaleBox(const qnBlitRequest& q) {
  if (q.dest_bpp != q.source_bpp || (q.dest_bpp != 3 && q.dest_bpp != 4) || !SourceInsideBlock(q)) return 0;
  Visible v;
  if (!VisibleRange(q, &v)) return 1;
  const uint32_t bpp = q.dest_bpp;
  // Column j covers [a(j), a(j + 1)) with a(j) = j * source width / destination width, at least one column.
  // Only the visible columns: the rectangle itself may be far larger than its block.
  std::vector<int64_t> col_start(size_t(v.end_col - v.first_col) + 1);
  // The extra last entry closes the final box. 10 columns into 4 start at 0, 2, 5, 7 and end at
  // 10, so each source column is counted once.
  for (int64_t j = v.first_col; j <= v.end_col; ++j) col_start[size_t(j - v.first_col)] = j * q.source_w / q.dest_w;
  for (int32_t row = v.first_row; row < v.end_row; ++row) {
    int64_t r0 = int64_t(row) * q.source_h / q.dest_h;
    // An axis that grows while the other shrinks can give an empty box: for 2 rows into 4, row 0
    // would cover 0 to 0, so it is widened to one source row.
    int64_t r1 = std::max((int64_t(row) + 1) * q.source_h / q.dest_h, r0 + 1);
    uint8_t* d = DestPixel(q, v.first_col, row);
    for (int32_t col = v.first_col; col < v.end_col; ++col, d += bpp) {
      int64_t c0 = col_start[size_t(col - v.first_col)];
      int64_t c1 = std::max(col_start[size_t(col - v.first_col) + 1], c0 + 1);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int64_t y = r0; y < r1; ++y) {
        const uint8_t* s = SourcePixel(q, q.source_x + c0, q.source_y + y);
        for (int64_t x = c0; x < c1; ++x, s += bpp) {
          for (uint32_t c = 0; c < bpp; ++c) sum[c] += s[c];
        }
      }
      // At least 1, as both spans were widened above, so the division is defined. The average is
      // rounded down, and alpha is averaged like a colour, without weighting the others.
      uint64_t count = uint64_t(r1 - r0) * uint64_t(c1 - c0);
      for (uint32_t c = 0; c < bpp; ++c) d[c] = uint8_t(sum[c] / count);
    }
  }
  return 1;
}

}  // namespace qn::blit
