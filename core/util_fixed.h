// 2D rotation and scaling in 17.15 fixed point (1.0 = 0x8000, 32768 angle
// steps per turn). A matrix is nine values row by row; a point is the row
// vector [x y 1], so the third row holds the translation.
#pragma once

#include <cstdint>

namespace qn {

// Row 1: sx*c, -(sy*s), 0; row 2: sx*s, sy*c, 0; row 3: 0, 0, 0x8000, with
// s = sine(angle) and c = sine(8192 - angle); each product is 64-bit and
// shifted right by 15.
void MakeFixedRotationMatrix(int32_t matrix[9], int32_t angle, int32_t x_scale, int32_t y_scale);
// x' = m11*x + m21*y + m31, y' = m12*x + m22*y + m32, each product shifted
// right by 15 on its own; both written back.
void TransformPointFixed(const int32_t matrix[9], int32_t* x, int32_t* y);

}  // namespace qn
