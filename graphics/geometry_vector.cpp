/*
 * Adds, scales, measures, transforms, rotates and blends four-float vectors through pointers,
 * keeping no state between calls. Normalizing and transforming go to the platform math library
 * with the caller's vector as both input and output. The rotations share one sine and cosine
 * helper. Lengths and distances are roots of their squared forms, so a comparison can use the
 * squared form and skip the root. Pointers must not be null.
 */
#include "graphics/geometry_vector.h"

#include <cmath>

namespace qn {

pf::Vector4* Vec4Add(pf::Vector4* a, const pf::Vector4* b) {
  a->x += b->x;
  a->y += b->y;
  a->z += b->z;
  a->w += b->w;
  return a;
}

pf::Vector4* Vec4Subtract(pf::Vector4* a, const pf::Vector4* b) {
  a->x -= b->x;
  a->y -= b->y;
  a->z -= b->z;
  a->w -= b->w;
  return a;
}

pf::Vector4* Vec4Scale(pf::Vector4* v, float factor) {
  v->x *= factor;
  v->y *= factor;
  v->z *= factor;
  v->w *= factor;
  return v;
}

// w counts like the other components: (3, 4, 0, 1) gives 26, not 25.
float Vec4LengthSq(const pf::Vector4* v) { return v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w; }

float Vec4Length(const pf::Vector4* v) { return std::sqrt(Vec4LengthSq(v)); }

pf::Vector4* Vec4Normalize(pf::Vector4* v) { return pf::Vec4Normalize(v, v); }

pf::Vector4* Vec4Transform(const pf::Matrix* matrix, pf::Vector4* v) { return pf::Vec4Transform(v, v, matrix); }

namespace {

struct SinCos {
  float s, c;
};

SinCos AngleSinCos(float angle) {
  return {static_cast<float>(std::sin(static_cast<double>(angle))),
          static_cast<float>(std::cos(static_cast<double>(angle)))};
}

}  // namespace

pf::Vector4* Vec4RotateX(const pf::Vector4* source, pf::Vector4* destination, float angle) {
  SinCos t = AngleSinCos(angle);
  // p keeps the old point, so both new components come from old values even in place. A quarter
  // turn takes +y to -z.
  pf::Vector4 p = *source;
  *destination = {p.x, t.c * p.y + t.s * p.z, t.c * p.z - t.s * p.y, p.w};
  return destination;
}

pf::Vector4* Vec4RotateY(const pf::Vector4* source, pf::Vector4* destination, float angle) {
  SinCos t = AngleSinCos(angle);
  pf::Vector4 p = *source;
  *destination = {t.c * p.x - t.s * p.z, p.y, t.s * p.x + t.c * p.z, p.w};
  return destination;
}

pf::Vector4* Vec4RotateZ(const pf::Vector4* source, pf::Vector4* destination, float angle) {
  SinCos t = AngleSinCos(angle);
  pf::Vector4 p = *source;
  *destination = {t.c * p.x + t.s * p.y, t.c * p.y - t.s * p.x, p.z, p.w};
  return destination;
}

float Vec3DistanceSq(const pf::Vector4* a, const pf::Vector4* b) {
  float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
  float sum = dx * dx + dy * dy + dz * dz;
  return sum;
}

float Vec3Distance(const pf::Vector4* a, const pf::Vector4* b) { return std::sqrt(Vec3DistanceSq(a, b)); }

pf::Vector4* Vec3Centroid(pf::Vector4* out, const pf::Vector4* a, const pf::Vector4* b, const pf::Vector4* c) {
  // Each component is read before it is written, so out may be one of the corners.
  out->x = (a->x + b->x + c->x) / 3.0f;
  out->y = (a->y + b->y + c->y) / 3.0f;
  out->z = (a->z + b->z + c->z) / 3.0f;
  return out;
}

float InterpolateClamped(float a, float b, float t0, float t1, float t) {
  // With t0 == t1 a numeric t returns from one of these two tests, so the division below does not
  // meet a zero span. Between the ends, a = 10, b = 20, t0 = 0, t1 = 4, t = 1 gives 12.5.
  if (t <= t0) return a;
  if (t >= t1) return b;
  return a + (t - t0) / (t1 - t0) * (b - a);
}

pf::Vector4* InterpolateVec3Clamped(const pf::Vector4* a, pf::Vector4* out, const pf::Vector4* b, float t0, float t1,
                                    float t) {
  out->x = InterpolateClamped(a->x, b->x, t0, t1, t);
  out->y = InterpolateClamped(a->y, b->y, t0, t1, t);
  out->z = InterpolateClamped(a->z, b->z, t0, t1, t);
  return out;
}

}  // namespace qn
