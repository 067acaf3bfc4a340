/*
 * Derives orientation signs, point-in-triangle tests and segment crossings from one cross product
 * and combines them to cut a triangle by a quad. ClipTriangleToQuad gathers candidate points in no
 * useful order, moves the leftmost to the front and lets SortByAngle turn the set into an outline.
 * The sorter's work arrays are the only state kept between calls, one set per thread.
 */
#include "graphics/geometry_2d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/util_sort.h"

namespace qn {

namespace {

// Differences and products are taken in double: for float inputs the
// products are exact, so the signs below do not flip on rounding.
double Cross(const pf::Vector4* a, const pf::Vector4* b, const pf::Vector4* c) {
  return (static_cast<double>(b->x) - a->x) * (static_cast<double>(c->y) - a->y) -
         (static_cast<double>(b->y) - a->y) * (static_cast<double>(c->x) - a->x);
}

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Exact comparison without tolerance: points that differ by one rounding step stay two points.
bool SamePoint(const pf::Vector4& a, const pf::Vector4& b) { return a.x == b.x && a.y == b.y; }

void AddUnique(pf::Vector4* points, int* count, const pf::Vector4& p) {
  for (int i = 0; i < *count; ++i)
    if (SamePoint(points[i], p)) return;
  points[(*count)++] = p;
}

struct AngleRecord {
  double angle;
  pf::Vector4 point;
};

// The larger angle compares as smaller, which gives the descending order.
int CompareAngleDescending(const void* element, const void* pivot) {
  double a = static_cast<const AngleRecord*>(element)->angle;
  double b = static_cast<const AngleRecord*>(pivot)->angle;
  return a > b ? -1 : (a == b ? 0 : 1);
}

constexpr int kSortStore = 128;

}  // namespace

int Orientation2D(const pf::Vector4* a, const pf::Vector4* b, const pf::Vector4* c) { return Sign(Cross(a, b, c)); }

// With q = (0,0), p = (1,0), r = (0,1) and s = (0,-1) the signs are 1 and -1, so the result is -1.
int SameSide2D(const pf::Vector4* p, const pf::Vector4* q, const pf::Vector4* r, const pf::Vector4* s) {
  // d x (r - p) with d = p - q has the sign of Cross(q, p, r).
  return Sign(Cross(q, p, r)) * Sign(Cross(q, p, s));
}

int SegmentsCross2D(const pf::Vector4* a, const pf::Vector4* b, const pf::Vector4* c, const pf::Vector4* d) {
  // An endpoint lying on the other segment has orientation 0, which differs from 1 and -1, so
  // touching counts: (0,0)-(2,0) and (1,0)-(1,1) cross. Collinear segments give 0 throughout and
  // fail.
  return Orientation2D(a, b, c) != Orientation2D(a, b, d) && Orientation2D(c, d, a) != Orientation2D(c, d, b) ? 1 : 0;
}

int LineIntersection2D(const pf::Vector4* a, const pf::Vector4* b, const pf::Vector4* c, const pf::Vector4* d,
                       pf::Vector4* out) {
  double ax = a->x, ay = a->y, bx = b->x, by = b->y, cx = c->x, cy = c->y, dx = d->x, dy = d->y;
  double denominator = (ax - bx) * (cy - dy) - (ay - by) * (cx - dx);
  if (denominator == 0.0) return 0;
  double ab = ax * by - ay * bx, cd = cx * dy - cy * dx;
  // For (0,0)-(2,2) and (0,2)-(2,0) the denominator is -8, ab is 0 and cd is -4, which gives the
  // point (1,1). It is written even if the segments themselves do not reach it.
  out->x = static_cast<float>((ab * (cx - dx) - (ax - bx) * cd) / denominator);
  out->y = static_cast<float>((ab * (cy - dy) - (ay - by) * cd) / denominator);
  return SegmentsCross2D(a, b, c, d);
}

int PointInTriangle2D(const pf::Vector4* t0, const pf::Vector4* t1, const pf::Vector4* t2, const pf::Vector4* p) {
  double first = (static_cast<double>(t0->y) - t1->y) * (static_cast<double>(t0->x) - t2->x);
  double second = (static_cast<double>(t0->y) - t2->y) * (static_cast<double>(t0->x) - t1->x);
  // Equal products mean zero area. Without this exit each side test would yield 0 for collinear
  // corners, and any point would pass as inside.
  if (first == second) return 0;
  return SameSide2D(t1, t0, t2, p) >= 0 && SameSide2D(t2, t0, t1, p) >= 0 && SameSide2D(t2, t1, t0, p) >= 0 ? 1 : 0;
}

void TriangleBounds(const pf::Vector4 triangle[3], pf::Vector4 out[2]) {
  out[0].x = std::min({triangle[0].x, triangle[1].x, triangle[2].x});
  out[0].y = std::min({triangle[0].y, triangle[1].y, triangle[2].y});
  out[1].x = std::max({triangle[0].x, triangle[1].x, triangle[2].x});
  out[1].y = std::max({triangle[0].y, triangle[1].y, triangle[2].y});
}

int ClipTriangleToQuad(pf::Vector4* out, const pf::Vector4 triangle[3], const pf::Vector4 quad[4]) {
  pf::Vector4 points[kMaxClipPoints];
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    const pf::Vector4* v = &triangle[i];
    // The quad is split along the diagonal from corner 0 to corner 2. A vertex on that diagonal
    // fits both halves but is added once.
    if (PointInTriangle2D(&quad[0], &quad[1], &quad[2], v) || PointInTriangle2D(&quad[0], &quad[2], &quad[3], v))
      points[count++] = *v;
  }
  // A quad corner may coincide with a triangle vertex already stored, hence the check for
  // duplicates.
  for (int i = 0; i < 4; ++i)
    if (PointInTriangle2D(&triangle[0], &triangle[1], &triangle[2], &quad[i])) AddUnique(points, &count, quad[i]);
  for (int e = 0; e < 3; ++e) {
    const pf::Vector4* a = &triangle[e];
    const pf::Vector4* b = &triangle[(e + 1) % 3];
    for (int q = 0; q < 4; ++q) {
      // Starts as a copy of a because LineIntersection2D fills in just x and y.
      pf::Vector4 crossing = *a;
      if (LineIntersection2D(a, b, &quad[q], &quad[(q + 1) % 4], &crossing)) AddUnique(points, &count, crossing);
    }
  }
  if (count == 0) return 0;
  // About the leftmost, then lowest-y point the others have dx >= 0, so their angles fall in [pi,
  // 2 pi) and the sorted order cannot wrap round.
  int pivot = 0;
  for (int i = 1; i < count; ++i)
    if (points[i].x < points[pivot].x || (points[i].x == points[pivot].x && points[i].y < points[pivot].y)) pivot = i;
  std::swap(points[0], points[pivot]);
  SortByAngle(out, points, count);
  return count;
}

void SortByAngle(pf::Vector4* destination, const pf::Vector4* source, int count) {
  if (count <= 0) return;
  if (count > kSortStore) {
    std::copy(source, source + count, destination);
    return;
  }
  // One store per thread: the routine is called on the game thread, and a
  // worker calling it too must not share the records.
  thread_local AngleRecord records[kSortStore];
  thread_local void* order[kSortStore];
  const pf::Vector4& first = source[0];
  for (int i = 1; i < count; ++i) {
    // Passing dx first measures from the y axis: an offset of (0,1) gives pi and (1,0) gives 1.5
    // pi, so (1,0) comes out first.
    double angle = std::atan2(static_cast<double>(source[i].x) - first.x, static_cast<double>(source[i].y) - first.y) +
                   std::numbers::pi;
    if (angle < 0) angle += 2 * std::numbers::pi;
    records[i] = {angle, source[i]};
    order[i] = &records[i];
  }
  if (count > 2) QuickSortPointers(order, 1, count - 1, CompareAngleDescending);
  destination[0] = first;
  for (int i = 1; i < count; ++i) destination[i] = static_cast<AngleRecord*>(order[i])->point;
}

}  // namespace qn
