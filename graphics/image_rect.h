// Rectangle helpers of the imaging code on the engine's rectangle (left and
// top inside, right and bottom past the last column and row).
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/util_rect.h"

inline bool RectIsEmpty(const qnRect& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool RectsEqual(const qnRect& a, const qnRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The common part of two rectangles; empty (and false) when they do not meet.
inline bool IntersectImageRect(const qnRect& a, const qnRect& b, qnRect* out) {
  qnRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (RectIsEmpty(r)) {
    *out = qnRect{0, 0, 0, 0};
    return false;
  }
  *out = r;
  return true;
}
