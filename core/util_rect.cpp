/*
 * Grows a copy of the first rectangle over the others and stores it last, so result may point at
 * one of the inputs.
 */
#include "core/util_rect.h"

#include <algorithm>

namespace qn {

int UnionRects(int count, const qnRect* rectangles, qnRect* result) {
  if (count <= 0 || !rectangles || !result) return 0;
  // Starting from zeros instead would pull the origin into the union.
  qnRect united = rectangles[0];
  for (int i = 1; i < count; ++i) {
    const qnRect& r = rectangles[i];
    united.left = std::min(united.left, r.left);
    united.top = std::min(united.top, r.top);
    united.right = std::max(united.right, r.right);
    united.bottom = std::max(united.bottom, r.bottom);
  }
  *result = united;
  return 1;
}

}  // namespace qn
