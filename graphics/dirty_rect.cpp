#include "graphics/dirty_rect.h"

#include "graphics/image_rect.h"

int qnDirtyRect::Add(const qnRect* rect) {
  const bool limited = !RectIsEmpty(limit);
  if (!rect) {
    // "Everything" is only defined by a limit; without one nothing is marked
    // rather than reporting a change that did not happen.
    if (!limited) return 0;
    area = limit;
    return 1;
  }
  qnRect r = *rect;
  if (limited && !IntersectImageRect(r, limit, &r)) return 0;
  // An empty (or inverted) rectangle marks nothing; taken as the area it
  // would turn the union inside out.
  if (RectIsEmpty(r)) return 0;
  if (RectIsEmpty(area)) {
    area = r;
    return 1;
  }
  int grew = 0;
  if (r.left < area.left) area.left = r.left, grew = 1;
  if (r.top < area.top) area.top = r.top, grew = 1;
  if (r.right > area.right) area.right = r.right, grew = 1;
  if (r.bottom > area.bottom) area.bottom = r.bottom, grew = 1;
  return grew;
}

int qnDirtyRect::Get(qnRect* out) const {
  if (RectIsEmpty(area)) return 0;
  if (out) *out = area;
  return 1;
}

bool qnDirtyRect::IsEmpty() const { return RectIsEmpty(area); }
