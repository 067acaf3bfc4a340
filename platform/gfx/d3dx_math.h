// Matrix and vector helpers in the layout and conventions of the D3DX maths
// the engine calls: row vectors multiplied on the left (p' = p x M), the
// translation in the fourth row, angles in radians, 4 x 4 floats row by row.
#pragma once

namespace pf {

struct Vector3 {
  float x, y, z;
};

struct Vector4 {
  float x, y, z, w;
};

struct Matrix {
  float m[4][4];
};

Matrix* MatrixIdentity(Matrix* out);
// out = a x b; out may be a or b.
Matrix* MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b);
Matrix* MatrixTranslation(Matrix* out, float x, float y, float z);
Matrix* MatrixScaling(Matrix* out, float sx, float sy, float sz);
Matrix* MatrixRotationX(Matrix* out, float angle);
Matrix* MatrixRotationY(Matrix* out, float angle);
Matrix* MatrixRotationZ(Matrix* out, float angle);
Matrix* MatrixTranspose(Matrix* out, const Matrix* m);
// The inverse, with the determinant when asked; null with `out` left as it
// was when the matrix has none.
Matrix* MatrixInverse(Matrix* out, float* determinant, const Matrix* m);

// out = v x M (all four components).
Vector4* Vec4Transform(Vector4* out, const Vector4* v, const Matrix* m);
// Unit length; a zero vector stays zero.
Vector4* Vec4Normalize(Vector4* out, const Vector4* v);
Vector3* Vec3Normalize(Vector3* out, const Vector3* v);

}  // namespace pf
