// Matrix helpers in the engine's conventions: 4 x 4 floats in the device
// maths' layout, row vectors (a point p becomes p x M), and "multiply m by N"
// meaning m = m x N, so the operation applied last acts last on a point.
//
// Every routine takes the matrix to work on, or null for the current matrix
// (qnCurrentMatrix), and returns the matrix it worked on.
#pragma once

#include "platform/gfx/d3dx_math.h"

// A process-wide store of sixteen matrices with a selection index. Nothing
// changes the index, so the first matrix is always the current one; the store
// is for the game thread only.
struct qnCurrentMatrixStore {
  pf::Matrix matrices[16];
  int selected = 0;
};
extern qnCurrentMatrixStore qnCurrentMatrix;

namespace qn {

// The selected matrix of qnCurrentMatrix.
pf::Matrix* CurrentMatrix();

pf::Matrix* MatrixIdentity(pf::Matrix* m);
pf::Matrix* MatrixTranslate(pf::Matrix* m, float x, float y, float z);
pf::Matrix* MatrixScale(pf::Matrix* m, float x, float y, float z);
pf::Matrix* MatrixRotateX(pf::Matrix* m, float angle);
pf::Matrix* MatrixRotateY(pf::Matrix* m, float angle);
pf::Matrix* MatrixRotateZ(pf::Matrix* m, float angle);
// m = inverse of m; a singular matrix is left as it was.
pf::Matrix* MatrixInvert(pf::Matrix* m);

// The scaling step of the plane perspective (depths 0 to 65000):
// d = z1 - z0 (1 when they are equal), s = distance / d (0 when negative),
// m = m x diag(s, s, 1/65000, 1/d).
pf::Matrix* MatrixPerspectiveScale(pf::Matrix* m, float z0, float z1, float distance);

// Sets m to a right-handed projection with separate horizontal and vertical
// fields of view (radians).
pf::Matrix* MatrixPerspectiveFovRH(pf::Matrix* m, float near_z, float far_z, float fov_horizontal, float fov_vertical);

}  // namespace qn
