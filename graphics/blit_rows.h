// Row walking shared by the 1:1 kernels: the request is clipped, so every row
// address lies inside its block.
#pragma once

#include <cstdint>

#include "graphics/blit_request.h"

namespace qn::blit {

inline uint8_t* DestRow(const qnBlitRequest& q, int32_t r) {
  return q.dest_pixels + (int64_t(q.dest_y) + r) * q.dest_stride + int64_t(q.dest_x) * q.dest_bpp;
}

// Honours the bottom-up flag: rectangle row y is block row (height - 1 - y).
inline const uint8_t* SourceRow(const qnBlitRequest& q, int32_t r) {
  int64_t y = int64_t(q.source_y) + r;
  if (q.source_bottom_up) y = int64_t(q.source_height) - 1 - y;
  return q.source_pixels + y * q.source_stride + int64_t(q.source_x) * q.source_bpp;
}

// Calls row(dest row, source row, width, row index within the whole clipped
// rectangle) for every row of the request.
template <typename RowFn>
inline int ForEachRow(const qnBlitRequest& q, RowFn&& row) {
  for (int32_t r = 0; r < q.dest_h; ++r) row(DestRow(q, r), SourceRow(q, r), q.dest_w, q.first_row + uint32_t(r));
  return 1;
}

}  // namespace qn::blit
