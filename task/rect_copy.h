// Copying one rectangle into two places at once (the plane, button and frame
// code keep a rectangle and a copy of it side by side).
#pragma once

#include <cstdint>
#include <cstring>

// Copies the four 32-bit edges (left, top, right, bottom) of `rect` into both
// destinations and returns the first.
inline int32_t* CopyRectToBoth(const int32_t* rect, int32_t* first, int32_t* second) {
  int32_t edges[4];
  std::memcpy(edges, rect, sizeof edges);  // the source may be one of the destinations
  std::memcpy(first, edges, sizeof edges);
  std::memcpy(second, edges, sizeof edges);
  return first;
}
