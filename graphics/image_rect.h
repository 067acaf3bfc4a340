// Rectangle of the imaging code: left and top inside, right and bottom past
// the last column and row.
#pragma once

#include <algorithm>
#include <cstdint>

struct qnImageRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;

  bool Empty() const { return right <= left || bottom <= top; }
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const qnImageRect&) const = default;
};

// The common part of two rectangles; empty (and false) when they do not meet.
inline bool IntersectImageRect(const qnImageRect& a, const qnImageRect& b, qnImageRect* out) {
  qnImageRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
  if (r.Empty()) {
    *out = qnImageRect{};
    return false;
  }
  *out = r;
  return true;
}
