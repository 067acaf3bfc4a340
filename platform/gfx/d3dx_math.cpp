/*
 * Builds, multiplies, transposes and inverts 4 x 4 float matrices and transforms or normalises
 * vectors, without any shared state. Each function writes through `out` and returns it, so calls
 * can be nested, and the inverse alone can return null instead. The builders start from the
 * identity and overwrite only the cells that differ from it. Product, transpose and vector
 * transform collect their result in a local and copy it at the end, so the output may also be an
 * input.
 */
#include "platform/gfx/d3dx_math.h"

#include <cmath>

namespace pf {

Matrix* MatrixIdentity(Matrix* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out->m[r][c] = r == c ? 1.0f : 0.0f;
  return out;
}

// With row vectors the left factor acts first: a scaling by 2 times a translation by 5 sends x = 1
// to 7, while the other order sends it to 12.
Matrix* MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b) {
  Matrix t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      t.m[r][c] = a->m[r][0] * b->m[0][c] + a->m[r][1] * b->m[1][c] + a->m[r][2] * b->m[2][c] + a->m[r][3] * b->m[3][c];
  *out = t;
  return out;
}

Matrix* MatrixTranslation(Matrix* out, float x, float y, float z) {
  MatrixIdentity(out);
  out->m[3][0] = x;
  out->m[3][1] = y;
  out->m[3][2] = z;
  return out;
}

Matrix* MatrixScaling(Matrix* out, float sx, float sy, float sz) {
  MatrixIdentity(out);
  out->m[0][0] = sx;
  out->m[1][1] = sy;
  out->m[2][2] = sz;
  return out;
}

// A positive angle turns y towards z: at a quarter turn c is about 0 and s is 1, so (0, 1, 0)
// becomes (0, 0, 1).
Matrix* MatrixRotationX(Matrix* out, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  MatrixIdentity(out);
  out->m[1][1] = c;
  out->m[1][2] = s;
  out->m[2][1] = -s;
  out->m[2][2] = c;
  return out;
}

// Here z turns towards x, which is why the minus sign sits in row 0 and not below the diagonal as
// in the other two rotations.
Matrix* MatrixRotationY(Matrix* out, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  MatrixIdentity(out);
  out->m[0][0] = c;
  out->m[0][2] = -s;
  out->m[2][0] = s;
  out->m[2][2] = c;
  return out;
}

Matrix* MatrixRotationZ(Matrix* out, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  MatrixIdentity(out);
  out->m[0][0] = c;
  out->m[0][1] = s;
  out->m[1][0] = -s;
  out->m[1][1] = c;
  return out;
}

Matrix* MatrixTranspose(Matrix* out, const Matrix* m) {
  // Transposing straight into `out` would overwrite cells still to be read when `out` is `m`.
  Matrix t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[r][c] = m->m[c][r];
  *out = t;
  return out;
}

Matrix* MatrixInverse(Matrix* out, float* determinant, const Matrix* m) {
  // Cofactor expansion in double, so near-singular matrices keep their precision.
  double a[16], inv[16];
  // Flattens row by row, so a[4 * r + c] is cell (r, c). Nothing reads `m` after this, so `out`
  // may be the same matrix.
  for (int i = 0; i < 16; ++i) a[i] = m->m[i / 4][i % 4];
  // inv receives the cofactors already transposed: inv[4] is the cofactor of a[1], not of a[4].
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  // The first row of the input times the first column of inv. For the diagonal 2, 4, 5, 1 this is
  // 2 * 20 = 40, and the first cell of the result becomes 20 / 40 = 0.5.
  double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // Stored before the test below, so the caller gets the determinant even when null is returned.
  if (determinant) *determinant = static_cast<float>(det);
  // Only an exact zero or a non-finite value counts as having no inverse; a tiny determinant still
  // goes through.
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  for (int i = 0; i < 16; ++i) out->m[i / 4][i % 4] = static_cast<float>(inv[i] / det);
  return out;
}

Vector4* Vec4Transform(Vector4* out, const Vector4* v, const Matrix* m) {
  // x is still needed for the y, z and w sums, so the result waits in a local in case `out` is
  // `v`.
  Vector4 t;
  t.x = v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0] + v->w * m->m[3][0];
  t.y = v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1] + v->w * m->m[3][1];
  t.z = v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2] + v->w * m->m[3][2];
  t.w = v->x * m->m[0][3] + v->y * m->m[1][3] + v->z * m->m[2][3] + v->w * m->m[3][3];
  *out = t;
  return out;
}

Vector4* Vec4Normalize(Vector4* out, const Vector4* v) {
  float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w);
  // Without this case the divisions would be 0 / 0 and fill the result with NaN.
  if (len == 0.0f) {
    *out = Vector4{0, 0, 0, 0};
    return out;
  }
  *out = Vector4{v->x / len, v->y / len, v->z / len, v->w / len};
  return out;
}

Vector3* Vec3Normalize(Vector3* out, const Vector3* v) {
  // For (3, 4, 0) the length is 5 and the result (0.6, 0.8, 0). The result is built in full before
  // it is stored, so a vector can be normalised in place.
  float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  if (len == 0.0f) {
    *out = Vector3{0, 0, 0};
    return out;
  }
  *out = Vector3{v->x / len, v->y / len, v->z / len};
  return out;
}

}  // namespace pf
