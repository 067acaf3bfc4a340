// Quaternion and camera helpers in the conventions of d3dx_math.h (row
// vectors, translation in the fourth row, radians). Quaternions are
// (x, y, z, w); "q1 then q2" is the rotation that applies q1 first.
#pragma once

#include "platform/gfx/d3dx_math.h"

namespace pf {

struct Quaternion {
  float x, y, z, w;
};

Quaternion* QuaternionIdentity(Quaternion* out);
// q1 then q2: the Hamilton product q2 * q1. out may be q1 or q2.
Quaternion* QuaternionMultiply(Quaternion* out, const Quaternion* q1, const Quaternion* q2);
// A rotation by `angle` about the axis (normalised first; a zero axis gives
// the identity).
Quaternion* QuaternionRotationAxis(Quaternion* out, const Vector3* axis, float angle);
// The rotation part of a matrix (its upper 3 x 3, taken as a pure rotation).
Quaternion* QuaternionRotationMatrix(Quaternion* out, const Matrix* m);
// The rotation matrix of a unit quaternion.
Matrix* MatrixRotationQuaternion(Matrix* out, const Quaternion* q);
// Scaling, then rotation, then translation, both centres at the origin.
Matrix* MatrixScaleRotateTranslate(Matrix* out, const Vector3* scale, const Quaternion* rotation,
                                   const Vector3* translation);
// v rotated by q (v x the rotation matrix of q).
Vector3* Vec3Rotate(Vector3* out, const Vector3* v, const Quaternion* q);

// Right-handed view matrix looking from eye towards at.
Matrix* MatrixLookAtRH(Matrix* out, const Vector3* eye, const Vector3* at, const Vector3* up);
// Right-handed perspective projection onto depth 0..1.
Matrix* MatrixPerspectiveFovRH(Matrix* out, float fov_y, float aspect, float z_near, float z_far);

}  // namespace pf
