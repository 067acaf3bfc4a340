// The engine's rectangle (left, top, right, bottom; right and bottom exclusive)
// and the union of several.
#pragma once

#include <cstdint>

struct qnRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

namespace qn {

// The smallest rectangle holding all `count` rectangles (empty ones included,
// as given). 1 on success; 0 when count is 0 or less or a pointer is null
// (the result then untouched).
int UnionRects(int count, const qnRect* rectangles, qnRect* result);

}  // namespace qn
