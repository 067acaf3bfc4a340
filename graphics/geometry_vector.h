// Four-float vector helpers shared by the plane models, the effect tasks and
// the script natives. A point is pf::Vector4 (x, y, z, w); the 3D helpers read
// x, y and z only. Results are written in place where a routine takes one
// vector, and the routines return their first argument.
#pragma once

#include "platform/gfx/d3dx_math.h"

namespace qn {

pf::Vector4* Vec4Add(pf::Vector4* a, const pf::Vector4* b);
pf::Vector4* Vec4Subtract(pf::Vector4* a, const pf::Vector4* b);
pf::Vector4* Vec4Scale(pf::Vector4* v, float factor);
float Vec4Length(const pf::Vector4* v);
float Vec4LengthSq(const pf::Vector4* v);
pf::Vector4* Vec4Normalize(pf::Vector4* v);
// v = v x matrix, all four components.
pf::Vector4* Vec4Transform(const pf::Matrix* matrix, pf::Vector4* v);

// Rotations of a point about one axis, angle in radians. The sine and cosine
// are taken in double precision and rounded to float before use, so results
// match bit for bit whatever the caller's float environment.
//   X: y' = c*y + s*z, z' = c*z - s*y
//   Y: x' = c*x - s*z, z' = s*x + c*z
//   Z: x' = c*x + s*y, y' = c*y - s*x
// The other components are copied. source and destination may be the same.
pf::Vector4* Vec4RotateX(const pf::Vector4* source, pf::Vector4* destination, float angle);
pf::Vector4* Vec4RotateY(const pf::Vector4* source, pf::Vector4* destination, float angle);
pf::Vector4* Vec4RotateZ(const pf::Vector4* source, pf::Vector4* destination, float angle);

float Vec3Distance(const pf::Vector4* a, const pf::Vector4* b);
float Vec3DistanceSq(const pf::Vector4* a, const pf::Vector4* b);
// out = (a + b + c) / 3 for x, y and z; out's w is left alone.
pf::Vector4* Vec3Centroid(pf::Vector4* out, const pf::Vector4* a, const pf::Vector4* b, const pf::Vector4* c);

// a when t <= t0, b when t >= t1, else the linear blend between them.
float InterpolateClamped(float a, float b, float t0, float t1, float t);
// The same for x, y and z; out's w is left alone.
pf::Vector4* InterpolateVec3Clamped(const pf::Vector4* a, pf::Vector4* out, const pf::Vector4* b, float t0, float t1,
                                    float t);

}  // namespace qn
