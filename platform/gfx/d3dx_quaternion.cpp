/*
 * Converts rotations between axis and angle, quaternion and matrix form, and builds the view and
 * projection matrices of a camera. Scale-rotate-translate and vector rotation both turn the
 * quaternion into a matrix first and go on with row-vector arithmetic. The signs of the
 * off-diagonal terms must agree between the two conversion functions, or a round trip would give
 * the opposite rotation. Quaternions passed in are used as they are, without being normalised.
 */
#include "platform/gfx/d3dx_quaternion.h"

#include <cmath>

namespace pf {

namespace {

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

Quaternion* QuaternionIdentity(Quaternion* out) {
  *out = {0.0f, 0.0f, 0.0f, 1.0f};
  return out;
}

Quaternion* QuaternionMultiply(Quaternion* out, const Quaternion* q1, const Quaternion* q2) {
  // The operands swap names here, so the plain product a * b below is q2 * q1. Copies keep both
  // readable when `out` is one of them.
  const Quaternion a = *q2, b = *q1;
  *out = {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  return out;
}

Quaternion* QuaternionRotationAxis(Quaternion* out, const Vector3* axis, float angle) {
  Vector3 unit;
  Vec3Normalize(&unit, axis);
  // A quaternion carries half the angle: a quarter turn about z gives about (0, 0, 0.707, 0.707).
  const float s = std::sin(angle * 0.5f);
  *out = {unit.x * s, unit.y * s, unit.z * s, std::cos(angle * 0.5f)};
  // A zero axis stays zero after normalising and would leave (0, 0, 0, cos), which is not of unit
  // length.
  if (unit.x == 0.0f && unit.y == 0.0f && unit.z == 0.0f) QuaternionIdentity(out);
  return out;
}

Quaternion* QuaternionRotationMatrix(Quaternion* out, const Matrix* m) {
  const float(&a)[4][4] = m->m;
  const float trace = a[0][0] + a[1][1] + a[2][2];
  Quaternion q;
  // For a rotation the trace is 4w² - 1, so s is 4w. A quarter turn about z has trace 1, s of
  // about 2.83 and w of about 0.707.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(a[1][2] - a[2][1]) / s, (a[2][0] - a[0][2]) / s, (a[0][1] - a[1][0]) / s, 0.25f * s};
  } else if (a[0][0] >= a[1][1] && a[0][0] >= a[2][2]) {
    // With w near zero the largest diagonal cell picks the divisor, so s stays well away from
    // zero. A half turn about x has the diagonal 1, -1, -1, which makes s = 4 and the result (1,
    // 0, 0, 0).
    const float s = std::sqrt(1.0f + a[0][0] - a[1][1] - a[2][2]) * 2.0f;
    q = {0.25f * s, (a[0][1] + a[1][0]) / s, (a[0][2] + a[2][0]) / s, (a[1][2] - a[2][1]) / s};
  } else if (a[1][1] >= a[2][2]) {
    const float s = std::sqrt(1.0f + a[1][1] - a[0][0] - a[2][2]) * 2.0f;
    q = {(a[0][1] + a[1][0]) / s, 0.25f * s, (a[1][2] + a[2][1]) / s, (a[2][0] - a[0][2]) / s};
  } else {
    const float s = std::sqrt(1.0f + a[2][2] - a[0][0] - a[1][1]) * 2.0f;
    q = {(a[0][2] + a[2][0]) / s, (a[1][2] + a[2][1]) / s, 0.25f * s, (a[0][1] - a[1][0]) / s};
  }
  *out = q;
  return out;
}

// Every term is a product of two components, so q and -q give the same matrix. The formulas hold
// for unit length only.
Matrix* MatrixRotationQuaternion(Matrix* out, const Quaternion* q) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  MatrixIdentity(out);
  out->m[0][0] = 1.0f - 2.0f * (y * y + z * z);
  out->m[0][1] = 2.0f * (x * y + z * w);
  out->m[0][2] = 2.0f * (x * z - y * w);
  out->m[1][0] = 2.0f * (x * y - z * w);
  out->m[1][1] = 1.0f - 2.0f * (x * x + z * z);
  out->m[1][2] = 2.0f * (y * z + x * w);
  out->m[2][0] = 2.0f * (x * z + y * w);
  out->m[2][1] = 2.0f * (y * z - x * w);
  out->m[2][2] = 1.0f - 2.0f * (x * x + y * y);
  return out;
}

Matrix* MatrixScaleRotateTranslate(Matrix* out, const Vector3* scale, const Quaternion* rotation,
                                   const Vector3* translation) {
  Matrix s, r;
  MatrixScaling(&s, scale->x, scale->y, scale->z);
  MatrixRotationQuaternion(&r, rotation);
  // Scaling is the left factor and so acts first. The fourth row of the product is still 0, 0, 0,
  // 1, so the translation added below is neither scaled nor rotated.
  MatrixMultiply(out, &s, &r);
  out->m[3][0] += translation->x;
  out->m[3][1] += translation->y;
  out->m[3][2] += translation->z;
  return out;
}

Vector3* Vec3Rotate(Vector3* out, const Vector3* v, const Quaternion* q) {
  Matrix r;
  MatrixRotationQuaternion(&r, q);
  const Vector3 a = *v;
  *out = {a.x * r.m[0][0] + a.y * r.m[1][0] + a.z * r.m[2][0], a.x * r.m[0][1] + a.y * r.m[1][1] + a.z * r.m[2][1],
          a.x * r.m[0][2] + a.y * r.m[1][2] + a.z * r.m[2][2]};
  return out;
}

Matrix* MatrixLookAtRH(Matrix* out, const Vector3* eye, const Vector3* at, const Vector3* up) {
  // The z axis points from the target back to the eye, because a right-handed view looks along
  // negative z.
  Vector3 z_axis{eye->x - at->x, eye->y - at->y, eye->z - at->z};
  Vec3Normalize(&z_axis, &z_axis);
  // `up` must not be parallel to the viewing direction: the cross product would be zero and leave
  // no x or y axis.
  Vector3 x_axis = Cross(*up, z_axis);
  Vec3Normalize(&x_axis, &x_axis);
  // Already of unit length, as both factors are unit vectors at right angles.
  const Vector3 y_axis = Cross(z_axis, x_axis);
  *out = {{{x_axis.x, y_axis.x, z_axis.x, 0.0f},
           {x_axis.y, y_axis.y, z_axis.y, 0.0f},
           {x_axis.z, y_axis.z, z_axis.z, 0.0f},
           {-Dot(x_axis, *eye), -Dot(y_axis, *eye), -Dot(z_axis, *eye), 1.0f}}};
  return out;
}

Matrix* MatrixPerspectiveFovRH(Matrix* out, float fov_y, float aspect, float z_near, float z_far) {
  const float y_scale = 1.0f / std::tan(fov_y * 0.5f);
  const float x_scale = y_scale / aspect;
  // Negative when far lies beyond near. With near 1 and far 101 it is -100, so z = -1 maps to
  // depth 0 and z = -101 to 101 / 101 = 1.
  const float depth = z_near - z_far;
  *out = {{{x_scale, 0.0f, 0.0f, 0.0f},
           {0.0f, y_scale, 0.0f, 0.0f},
           {0.0f, 0.0f, z_far / depth, -1.0f},
           {0.0f, 0.0f, z_near * z_far / depth, 0.0f}}};
  return out;
}

}  // namespace pf
