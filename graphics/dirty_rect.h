// A rectangle accumulator: the union of the rectangles added since it was
// last emptied, optionally kept inside a limit (a page, a tile, the screen).
// Owners redraw or copy only the accumulated area.
#pragma once

#include "core/util_rect.h"

struct qnDirtyRect {
  qnRect limit{0, 0, 0, 0};  // empty: no limit
  qnRect area{0, 0, 0, 0};   // the union so far; empty at start

  // Adds a rectangle (clipped to the limit first): 1 when the area grew, 0
  // when the rectangle is empty, lies outside the limit or inside the area
  // already. Null makes the area the whole limit (1); without a limit it
  // changes nothing (0).
  int Add(const qnRect* rect);
  // 1 and the area when it is not empty.
  int Get(qnRect* out) const;
  bool IsEmpty() const;
  void Empty() { area = qnRect{0, 0, 0, 0}; }
  // A new limit; the area is emptied.
  void Reset(const qnRect& new_limit) {
    limit = new_limit;
    Empty();
  }
};
