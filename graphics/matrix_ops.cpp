/*
 * Builds transforms in place on a caller's matrix or, for null, on the selected one of a global
 * store. The translate, scale, rotate and perspective-scale routines each make a temporary matrix
 * and multiply it on from the right, so call order matters; identity, inversion and the
 * field-of-view projection replace the contents instead.
 */
#include "graphics/matrix_ops.h"

#include <cmath>

qnCurrentMatrixStore qnCurrentMatrix = [] {
  qnCurrentMatrixStore store;
  for (pf::Matrix& m : store.matrices) pf::MatrixIdentity(&m);
  return store;
}();

namespace qn {

namespace {

pf::Matrix* Target(pf::Matrix* m) { return m ? m : CurrentMatrix(); }

// Translating by x = 10 and then scaling by 2 takes a point at 0 to 20; the opposite order takes
// it to 10.
pf::Matrix* Append(pf::Matrix* m, const pf::Matrix& n) {
  m = Target(m);
  return pf::MatrixMultiply(m, m, &n);
}

}  // namespace

// The mask keeps the index inside the sixteen matrices: 17 would select matrix 1.
pf::Matrix* CurrentMatrix() { return &qnCurrentMatrix.matrices[qnCurrentMatrix.selected & 15]; }

pf::Matrix* MatrixIdentity(pf::Matrix* m) { return pf::MatrixIdentity(Target(m)); }

pf::Matrix* MatrixTranslate(pf::Matrix* m, float x, float y, float z) {
  pf::Matrix n;
  return Append(m, *pf::MatrixTranslation(&n, x, y, z));
}

pf::Matrix* MatrixScale(pf::Matrix* m, float x, float y, float z) {
  pf::Matrix n;
  return Append(m, *pf::MatrixScaling(&n, x, y, z));
}

pf::Matrix* MatrixRotateX(pf::Matrix* m, float angle) {
  pf::Matrix n;
  return Append(m, *pf::MatrixRotationX(&n, angle));
}

pf::Matrix* MatrixRotateY(pf::Matrix* m, float angle) {
  pf::Matrix n;
  return Append(m, *pf::MatrixRotationY(&n, angle));
}

pf::Matrix* MatrixRotateZ(pf::Matrix* m, float angle) {
  pf::Matrix n;
  return Append(m, *pf::MatrixRotationZ(&n, angle));
}

pf::Matrix* MatrixInvert(pf::Matrix* m) {
  m = Target(m);
  pf::MatrixInverse(m, nullptr, m);
  return m;
}

pf::Matrix* MatrixPerspectiveScale(pf::Matrix* m, float z0, float z1, float distance) {
  // Depths 100 and 300 with distance 400 give d = 200, s = 2 and a last element of 1/200.
  float d = z0 == z1 ? 1.0f : z1 - z0;
  float s = distance / d;
  if (s < 0.0f) s = 0.0f;
  pf::Matrix n{};
  n.m[0][0] = s;
  n.m[1][1] = s;
  n.m[2][2] = 1.0f / 65000.0f;
  n.m[3][3] = 1.0f / d;
  return Append(m, n);
}

pf::Matrix* MatrixPerspectiveFovRH(pf::Matrix* m, float near_z, float far_z, float fov_horizontal, float fov_vertical) {
  m = pf::MatrixIdentity(Target(m));
  m->m[0][0] = 1.0f / static_cast<float>(std::tan(fov_horizontal / 2.0));
  m->m[1][1] = 1.0f / static_cast<float>(std::tan(fov_vertical / 2.0));
  // Needs far_z different from near_z. With 1 and 101 this is -1.01, so z = -1 maps to depth 0 and
  // z = -101 to 101 / 101 = 1.
  m->m[2][2] = -(far_z / (far_z - near_z));
  m->m[3][2] = near_z * m->m[2][2];
  m->m[2][3] = -1.0f;
  m->m[3][3] = 0.0f;
  return m;
}

}  // namespace qn
