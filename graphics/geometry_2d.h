// Plane geometry on the x and y of four-float points: orientation tests,
// segment crossing and intersection, point-in-triangle, and the clipping of a
// triangle against a convex quad that cuts textured planes along the tile
// grid. Signs come back as 1, 0 or -1.
#pragma once

#include "platform/gfx/d3dx_math.h"

namespace qn {

// Most points ClipTriangleToQuad can produce: 3 vertices, 4 corners and
// 3 x 4 edge crossings.
inline constexpr int kMaxClipPoints = 19;

// Sign of (b - a) x (c - a).
int Orientation2D(const pf::Vector4* a, const pf::Vector4* b, const pf::Vector4* c);
// With d = p - q: the sign of (d x (r - p)) * (d x (s - p)); 1 when r and s lie
// strictly on the same side of the line through q and p, -1 on opposite sides,
// 0 when either lies on it.
int SameSide2D(const pf::Vector4* p, const pf::Vector4* q, const pf::Vector4* r, const pf::Vector4* s);
// 1 when segment a-b and segment c-d cross: the endpoints of each get
// different orientations about the other. Collinear segments do not cross.
int SegmentsCross2D(const pf::Vector4* a, const pf::Vector4* b, const pf::Vector4* c, const pf::Vector4* d);
// When the lines through a-b and c-d are not parallel (denominator exactly 0),
// writes their intersection's x and y to out and returns SegmentsCross2D;
// otherwise returns 0 and leaves out alone.
int LineIntersection2D(const pf::Vector4* a, const pf::Vector4* b, const pf::Vector4* c, const pf::Vector4* d,
                       pf::Vector4* out);
// 1 when p lies inside the triangle or on an edge; 0 outside and for every
// point of a degenerate triangle.
int PointInTriangle2D(const pf::Vector4* t0, const pf::Vector4* t1, const pf::Vector4* t2, const pf::Vector4* p);
// out[0] = (smallest x, smallest y), out[1] = (largest x, largest y); z and w
// are left alone.
void TriangleBounds(const pf::Vector4 triangle[3], pf::Vector4 out[2]);

// Clips a triangle against a convex quad given as four corners in order
// (top-left, top-right, bottom-right, bottom-left for a grid cell). Writes
// the convex polygon of the intersection to out (room for kMaxClipPoints) in
// fan order starting from the point with the smallest x (then y), and returns
// its point count: 0 when they do not meet, below 3 when they only touch.
// Each point keeps the z and w of the record it came from; crossing points
// carry the z and w of the triangle edge's first vertex.
int ClipTriangleToQuad(pf::Vector4* out, const pf::Vector4 triangle[3], const pf::Vector4 quad[4]);

// Writes source[0] and then the other points in decreasing angle about it,
// the angle being atan2(dx, dy) + pi in [0, 2 pi). More than 128 points are
// copied unchanged. destination and source must not overlap.
void SortByAngle(pf::Vector4* destination, const pf::Vector4* source, int count);

}  // namespace qn
