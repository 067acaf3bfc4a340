// Clipping of a source and a destination rectangle of the same size against
// their own blocks. The two stay aligned: whatever is cut from one side of
// one rectangle is cut from the same side of the other, so a picture hanging
// off the left or top edge is cut, never shifted.
#pragma once

#include <algorithm>
#include <cstdint>

// One axis: source start s, destination start d, length n; the blocks are
// [0, source_limit) and [0, dest_limit). 64-bit so no sum of 32-bit inputs wraps.
// False when nothing remains.
inline bool ClipAlignedSpan(int64_t& s, int64_t& d, int64_t& n, int64_t source_limit, int64_t dest_limit) {
  if (n <= 0) return false;
  int64_t cut = std::max<int64_t>({0, -s, -d});
  s += cut;
  d += cut;
  n -= cut;
  n = std::min({n, source_limit - s, dest_limit - d});
  return n > 0;
}
