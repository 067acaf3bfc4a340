// Maths that several native tables share: the triangle wave and the cubic
// spline of key frames (the script task's table and the motion scripts'
// table both offer them). Single precision throughout, as scripts see it.
#pragma once

#include <cstddef>

namespace qn {

// A wave of period |period| through 0, 1, 0, -1, 0 at each quarter of the
// period, for |x| (so even in x). A zero period gives NaN, never a trap.
float TriangleWave(float x, float period);

// One key of a spline: the script evaluates it between x and the next key's
// x as y + b t + c t^2 + d t^3 with t = u - x.
struct SplineRecord {
  float x, y, b, c, d;
};
static_assert(sizeof(SplineRecord) == 20);

// Fills b, c and d of n records (x increasing) with the interpolating cubic
// spline of Forsythe, Malcolm and Moler: the end conditions match the third
// divided differences at either end (so four points on a cubic give that
// cubic, and three points give the parabola through them). Fewer than three
// records are left as they are.
void ComputeSplineCoefficients(SplineRecord* records, size_t n);

}  // namespace qn
