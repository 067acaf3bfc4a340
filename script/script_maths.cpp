/*
 * TriangleWave folds x into one period and picks a rising or falling line by the quarter it lands
 * in. ComputeSplineCoefficients solves a tridiagonal system in place. The b, c and d fields of the
 * records are its only working storage, so each pass relies on what the one before left there.
 */
#include "script/script_maths.h"

#include <cmath>

namespace qn {

float TriangleWave(float x, float period) {
  const float a = std::fabs(x);
  const float p = std::fabs(period);
  const float r = a == 0.0f ? 0.0f : std::fmod(a, p);
  const float q = p / 4.0f;
  // The fraction of the current quarter already covered: x = 3 with period 8 gives r = 3, q = 2
  // and u = 0.5, so the second quarter returns 0.5.
  const float u = r == 0.0f ? 0.0f : std::fmod(r, q) / q;
  if (r < q) return u;
  if (r < 2.0f * q) return 1.0f - u;
  if (r < 3.0f * q) return -u;
  return u - 1.0f;
}

void ComputeSplineCoefficients(SplineRecord* records, size_t n) {
  if (!records || n <= 2) return;
  // 1-based views of the fields, as the method is written; while it runs the
  // d fields hold the interval widths h.
  auto x = [records](size_t i) -> float& { return records[i - 1].x; };
  auto y = [records](size_t i) -> float& { return records[i - 1].y; };
  auto b = [records](size_t i) -> float& { return records[i - 1].b; };
  auto c = [records](size_t i) -> float& { return records[i - 1].c; };
  auto d = [records](size_t i) -> float& { return records[i - 1].d; };
  const size_t nm1 = n - 1;

  // The tridiagonal system.
  d(1) = x(2) - x(1);
  c(2) = (y(2) - y(1)) / d(1);
  for (size_t i = 2; i <= nm1; ++i) {
    d(i) = x(i + 1) - x(i);
    b(i) = 2.0f * (d(i - 1) + d(i));
    c(i + 1) = (y(i + 1) - y(i)) / d(i);
    c(i) = c(i + 1) - c(i);
  }
  // End conditions.
  b(1) = -d(1);
  b(n) = -d(nm1);
  c(1) = 0.0f;
  c(n) = 0.0f;
  // The divided differences need four points. With three, the zero right-hand sides make all c
  // equal, which is a parabola.
  if (n > 3) {
    c(1) = c(3) / (x(4) - x(2)) - c(2) / (x(3) - x(1));
    c(n) = c(nm1) / (x(n) - x(n - 2)) - c(n - 2) / (x(nm1) - x(n - 3));
    c(1) = c(1) * (d(1) * d(1)) / (x(4) - x(1));
    c(n) = -c(n) * (d(nm1) * d(nm1)) / (x(n) - x(n - 3));
  }
  // Forward elimination and back substitution.
  for (size_t i = 2; i <= n; ++i) {
    const float t = d(i - 1) / b(i - 1);
    b(i) = b(i) - t * d(i - 1);
    c(i) = c(i) - t * c(i - 1);
  }
  c(n) = c(n) / b(n);
  for (size_t i = nm1; i >= 1; --i) c(i) = (c(i) - d(i) * c(i + 1)) / b(i);
  // The polynomial coefficients.
  b(n) = (y(n) - y(nm1)) / d(nm1) + d(nm1) * (c(nm1) + 2.0f * c(n));
  // Order matters: b(i) needs d(i) while it is still the width, and d(i) needs both c values
  // before they are tripled.
  for (size_t i = 1; i <= nm1; ++i) {
    b(i) = (y(i + 1) - y(i)) / d(i) - d(i) * (c(i + 1) + 2.0f * c(i));
    d(i) = (c(i + 1) - c(i)) / d(i);
    c(i) = 3.0f * c(i);
  }
  c(n) = 3.0f * c(n);
  d(n) = d(nm1);
}

}  // namespace qn
