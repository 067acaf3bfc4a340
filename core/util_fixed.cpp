/*
 * Builds 2D rotate-and-scale matrices and applies them to points; a freshly built matrix moves
 * nothing, because its translation elements 6 and 7 are zero.
 */
#include "core/util_fixed.h"

#include "core/sine_table.h"

namespace qn {
namespace {

int32_t FixedProduct(int64_t a, int64_t b) { return static_cast<int32_t>((a * b) >> 15); }

}  // namespace

void MakeFixedRotationMatrix(int32_t matrix[9], int32_t angle, int32_t x_scale, int32_t y_scale) {
  BuildSineTable();
  int32_t s = FixedSine(angle);
  // 8192 is a quarter turn, so this sine is the cosine of the angle; the 64-bit subtraction cannot
  // overflow for any angle.
  int32_t c = FixedSine(int64_t{8192} - angle);
  matrix[0] = FixedProduct(x_scale, c);
  matrix[1] = static_cast<int32_t>(0u - static_cast<uint32_t>(FixedProduct(y_scale, s)));
  matrix[2] = 0;
  matrix[3] = FixedProduct(x_scale, s);
  matrix[4] = FixedProduct(y_scale, c);
  matrix[5] = 0;
  matrix[6] = 0;
  matrix[7] = 0;
  matrix[8] = 0x8000;
}

void TransformPointFixed(const int32_t matrix[9], int32_t* x, int32_t* y) {
  // Both inputs are copied first, since x is overwritten before y is computed from it.
  int32_t px = *x, py = *y;
  *x = static_cast<int32_t>(static_cast<uint32_t>(FixedProduct(matrix[0], px)) +
                            static_cast<uint32_t>(FixedProduct(matrix[3], py)) + static_cast<uint32_t>(matrix[6]));
  *y = static_cast<int32_t>(static_cast<uint32_t>(FixedProduct(matrix[1], px)) +
                            static_cast<uint32_t>(FixedProduct(matrix[4], py)) + static_cast<uint32_t>(matrix[7]));
}

}  // namespace qn
