#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "graphics/geometry_2d.h"
#include "graphics/geometry_vector.h"
#include "graphics/matrix_ops.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

pf::Vector4 P(float x, float y) { return {x, y, 0.0f, 1.0f}; }

void ExpectMatrixNear(const pf::Matrix& actual, const float (&expected)[4][4], float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected[r][c], tolerance) << "m" << r << c;
}

// Twice the signed area of a polygon.
double SignedArea2(const pf::Vector4* points, int count) {
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    const pf::Vector4& a = points[i];
    const pf::Vector4& b = points[(i + 1) % count];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return sum;
}

TEST(Vectors, InterpolateClamped) {
  struct Case {
    float t, expected;
  } cases[] = {{0.25f, 12.5f}, {-1.0f, 10.0f}, {0.0f, 10.0f}, {1.0f, 20.0f}, {2.0f, 20.0f}, {0.5f, 15.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(qn::InterpolateClamped(10, 20, 0, 1, c.t), c.expected) << c.t;
  pf::Vector4 a{0, 10, 20, 7}, b{10, 20, 40, 9}, out{0, 0, 0, 5};
  qn::InterpolateVec3Clamped(&a, &out, &b, 0, 2, 1);
  EXPECT_FLOAT_EQ(out.x, 5);
  EXPECT_FLOAT_EQ(out.y, 15);
  EXPECT_FLOAT_EQ(out.z, 30);
  EXPECT_FLOAT_EQ(out.w, 5);  // w is not interpolated
}

TEST(Vectors, ArithmeticDistanceAndCentroid) {
  pf::Vector4 a{1, 2, 3, 4}, b{10, 20, 30, 40};
  qn::Vec4Add(&a, &b);
  EXPECT_FLOAT_EQ(a.w, 44);
  qn::Vec4Subtract(&a, &b);
  qn::Vec4Scale(&a, 2);
  EXPECT_FLOAT_EQ(a.x, 2);
  EXPECT_FLOAT_EQ(a.w, 8);
  pf::Vector4 v{1, 2, 2, 4};
  EXPECT_FLOAT_EQ(qn::Vec4LengthSq(&v), 25);
  EXPECT_FLOAT_EQ(qn::Vec4Length(&v), 5);
  qn::Vec4Normalize(&v);
  EXPECT_FLOAT_EQ(v.w, 0.8f);
  pf::Vector4 o{0, 0, 0, 99}, p{3, 4, 12, -5};
  EXPECT_FLOAT_EQ(qn::Vec3Distance(&o, &p), 13);  // w does not count
  EXPECT_FLOAT_EQ(qn::Vec3DistanceSq(&o, &p), 169);
  pf::Vector4 centroid{0, 0, 0, 7};
  pf::Vector4 q{3, 6, 9, 0};
  qn::Vec3Centroid(&centroid, &o, &p, &q);
  EXPECT_FLOAT_EQ(centroid.x, 2);
  EXPECT_FLOAT_EQ(centroid.y, 10.0f / 3.0f);
  EXPECT_FLOAT_EQ(centroid.w, 7);
}

TEST(Vectors, RotationSignConventions) {
  const float quarter = kPi / 2;
  pf::Vector4 out;
  pf::Vector4 x{1, 0, 0, 1}, y{0, 1, 0, 1}, z{0, 0, 1, 1};
  // About Z: x' = c x + s y, y' = c y - s x.
  qn::Vec4RotateZ(&x, &out, quarter);
  EXPECT_NEAR(out.x, 0, 1e-6);
  EXPECT_NEAR(out.y, -1, 1e-6);
  // About X: y' = c y + s z, z' = c z - s y.
  qn::Vec4RotateX(&y, &out, quarter);
  EXPECT_NEAR(out.y, 0, 1e-6);
  EXPECT_NEAR(out.z, -1, 1e-6);
  // About Y: x' = c x - s z, z' = s x + c z.
  qn::Vec4RotateY(&z, &out, quarter);
  EXPECT_NEAR(out.x, -1, 1e-6);
  EXPECT_NEAR(out.z, 0, 1e-6);
  EXPECT_FLOAT_EQ(out.w, 1);
  // In place.
  pf::Vector4 v{2, 0, 0, 3};
  qn::Vec4RotateZ(&v, &v, kPi);
  EXPECT_NEAR(v.x, -2, 1e-6);
  EXPECT_FLOAT_EQ(v.w, 3);
}

TEST(Matrices, AppendOrderIsRowVector) {
  // m = m x N: translate first, then rotate, acts on a point in that order.
  pf::Matrix m;
  qn::MatrixIdentity(&m);
  qn::MatrixTranslate(&m, 10, 0, 0);
  qn::MatrixRotateZ(&m, kPi / 2);
  pf::Vector4 p{1, 0, 0, 1};
  qn::Vec4Transform(&m, &p);
  EXPECT_NEAR(p.x, 0, 1e-5);
  EXPECT_NEAR(p.y, 11, 1e-5);
  // Hand-computed: T(10,0,0) x Rz(90°).
  const float expected[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 10, 0, 1}};
  ExpectMatrixNear(m, expected);

  qn::MatrixIdentity(&m);
  qn::MatrixScale(&m, 2, 3, 4);
  qn::MatrixTranslate(&m, 1, 1, 1);
  const float scaled_then_moved[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 1, 1, 1}};
  ExpectMatrixNear(m, scaled_then_moved);

  pf::Matrix inverse = m;
  qn::MatrixInvert(&inverse);
  pf::Matrix product;
  pf::MatrixMultiply(&product, &m, &inverse);
  const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ExpectMatrixNear(product, identity);
}

TEST(Matrices, NullWorksOnTheCurrentMatrix) {
  EXPECT_EQ(qn::MatrixIdentity(nullptr), &qnCurrentMatrix.matrices[0]);
  qn::MatrixTranslate(nullptr, 5, 6, 7);
  EXPECT_FLOAT_EQ(qnCurrentMatrix.matrices[0].m[3][0], 5);
  EXPECT_FLOAT_EQ(qnCurrentMatrix.matrices[0].m[3][2], 7);
  qn::MatrixIdentity(nullptr);
}

TEST(Matrices, PerspectiveScale) {
  struct Case {
    float z0, z1, distance;
    float s, inverse_d;
  } cases[] = {
      {0, 10, 1000, 100, 0.1f},  // d = 10
      {7, 7, 1000, 1000, 1.0f},  // equal depths: d = 1
      {0, 10, -1000, 0, 0.1f},   // negative distance: no scaling
      {10, 0, 1000, 0, -0.1f},   // d negative makes s negative: 0
  };
  for (const Case& c : cases) {
    pf::Matrix m;
    qn::MatrixIdentity(&m);
    qn::MatrixPerspectiveScale(&m, c.z0, c.z1, c.distance);
    const float expected[4][4] = {{c.s, 0, 0, 0}, {0, c.s, 0, 0}, {0, 0, 1.0f / 65000, 0}, {0, 0, 0, c.inverse_d}};
    ExpectMatrixNear(m, expected, 1e-6f);
  }
}

TEST(Matrices, PerspectiveFovRightHanded) {
  pf::Matrix m;
  qn::MatrixPerspectiveFovRH(&m, 1, 101, kPi / 2, kPi / 3);
  const float m22 = -(101.0f / 100.0f);
  const float expected[4][4] = {{1, 0, 0, 0}, {0, 1.0f / std::tan(kPi / 6), 0, 0}, {0, 0, m22, -1}, {0, 0, m22, 0}};
  ExpectMatrixNear(m, expected);
}

TEST(Geometry2D, OrientationSidesAndCrossing) {
  pf::Vector4 a = P(0, 0), b = P(10, 0), above = P(5, -5), below = P(5, 5), on = P(20, 0);
  EXPECT_EQ(qn::Orientation2D(&a, &b, &below), 1);
  EXPECT_EQ(qn::Orientation2D(&a, &b, &above), -1);
  EXPECT_EQ(qn::Orientation2D(&a, &b, &on), 0);
  EXPECT_EQ(qn::SameSide2D(&b, &a, &above, &above), 1);
  EXPECT_EQ(qn::SameSide2D(&b, &a, &above, &below), -1);
  EXPECT_EQ(qn::SameSide2D(&b, &a, &on, &below), 0);

  struct Case {
    pf::Vector4 c, d;
    int crosses;
  } cases[] = {
      {P(5, -5), P(5, 5), 1},    // proper crossing
      {P(5, 1), P(5, 5), 0},     // stops short
      {P(5, 0), P(5, 5), 1},     // endpoint on the segment counts
      {P(2, 0), P(8, 0), 0},     // collinear overlap does not cross
      {P(15, -5), P(15, 5), 0},  // crosses the line beyond the segment
  };
  for (const Case& c : cases) EXPECT_EQ(qn::SegmentsCross2D(&a, &b, &c.c, &c.d), c.crosses) << c.c.x << "," << c.c.y;
}

TEST(Geometry2D, LineIntersection) {
  pf::Vector4 a = P(0, 0), b = P(10, 10), c = P(0, 10), d = P(10, 0), out = P(-1, -1);
  EXPECT_EQ(qn::LineIntersection2D(&a, &b, &c, &d, &out), 1);
  EXPECT_FLOAT_EQ(out.x, 5);
  EXPECT_FLOAT_EQ(out.y, 5);
  // Lines that meet beyond the segments: the point is written, the result is 0.
  pf::Vector4 e = P(20, 0), f = P(20, 5);
  EXPECT_EQ(qn::LineIntersection2D(&a, &b, &e, &f, &out), 0);
  EXPECT_FLOAT_EQ(out.x, 20);
  EXPECT_FLOAT_EQ(out.y, 20);
  // Parallel: 0 and out untouched.
  pf::Vector4 g = P(0, 1), h = P(10, 11), untouched = P(-7, -7);
  EXPECT_EQ(qn::LineIntersection2D(&a, &b, &g, &h, &untouched), 0);
  EXPECT_FLOAT_EQ(untouched.x, -7);
}

TEST(Geometry2D, PointInTriangle) {
  pf::Vector4 t0 = P(0, 0), t1 = P(10, 0), t2 = P(0, 10);
  struct Case {
    pf::Vector4 p;
    int inside;
  } cases[] = {{P(2, 2), 1}, {P(5, 0), 1}, {P(5, 5), 1}, {P(0, 0), 1}, {P(6, 6), 0}, {P(-1, 2), 0}, {P(2, -0.01f), 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(qn::PointInTriangle2D(&t0, &t1, &t2, &c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_EQ(qn::PointInTriangle2D(&t0, &t2, &t1, &c.p), c.inside) << "clockwise " << c.p.x << "," << c.p.y;
  }
  // A degenerate triangle holds no point, not even its own vertices.
  pf::Vector4 d0 = P(0, 0), d1 = P(5, 5), d2 = P(10, 10);
  EXPECT_EQ(qn::PointInTriangle2D(&d0, &d1, &d2, &d1), 0);
  EXPECT_EQ(qn::PointInTriangle2D(&d0, &d0, &d0, &d0), 0);
}

TEST(Geometry2D, TriangleBounds) {
  pf::Vector4 triangle[3] = {P(3, -1), P(-2, 7), P(5, 4)};
  pf::Vector4 bounds[2] = {{0, 0, 9, 9}, {0, 0, 9, 9}};
  qn::TriangleBounds(triangle, bounds);
  EXPECT_FLOAT_EQ(bounds[0].x, -2);
  EXPECT_FLOAT_EQ(bounds[0].y, -1);
  EXPECT_FLOAT_EQ(bounds[1].x, 5);
  EXPECT_FLOAT_EQ(bounds[1].y, 7);
  EXPECT_FLOAT_EQ(bounds[0].z, 9);
}

const pf::Vector4 kSquareCell[4] = {P(0, 0), P(10, 0), P(10, 10), P(0, 10)};

TEST(ClipTriangleToQuad, TriangleInsideKeepsItsPoints) {
  pf::Vector4 triangle[3] = {{2, 2, 7, 1}, {8, 3, 7, 1}, {4, 8, 7, 1}};
  pf::Vector4 out[qn::kMaxClipPoints];
  ASSERT_EQ(qn::ClipTriangleToQuad(out, triangle, kSquareCell), 3);
  EXPECT_FLOAT_EQ(out[0].x, 2);  // pivot: smallest x
  EXPECT_FLOAT_EQ(out[0].z, 7);  // extra words travel with the point
  EXPECT_NEAR(std::fabs(SignedArea2(out, 3)), 34.0, 1e-9);
}

TEST(ClipTriangleToQuad, QuadInsideGivesItsCorners) {
  pf::Vector4 triangle[3] = {P(-100, -100), P(300, -100), P(-100, 300)};
  pf::Vector4 out[qn::kMaxClipPoints];
  ASSERT_EQ(qn::ClipTriangleToQuad(out, triangle, kSquareCell), 4);
  EXPECT_FLOAT_EQ(out[0].x, 0);
  EXPECT_FLOAT_EQ(out[0].y, 0);  // ties on x broken by the smaller y
  EXPECT_NEAR(std::fabs(SignedArea2(out, 4)), 200.0, 1e-9);
}

TEST(ClipTriangleToQuad, TouchingACornerGivesOnePoint) {
  pf::Vector4 triangle[3] = {P(10, 10), P(20, 10), P(10, 20)};
  pf::Vector4 out[qn::kMaxClipPoints];
  EXPECT_EQ(qn::ClipTriangleToQuad(out, triangle, kSquareCell), 1);
  pf::Vector4 far_away[3] = {P(30, 30), P(40, 30), P(30, 40)};
  EXPECT_EQ(qn::ClipTriangleToQuad(out, far_away, kSquareCell), 0);
}

TEST(ClipTriangleToQuad, PartialOverlapIsConvexInFanOrder) {
  // A triangle poking through two sides of the cell.
  pf::Vector4 triangle[3] = {P(-5, 5), P(15, 2), P(5, 15)};
  pf::Vector4 out[qn::kMaxClipPoints];
  int count = qn::ClipTriangleToQuad(out, triangle, kSquareCell);
  ASSERT_GE(count, 5);
  // Every consecutive turn has the same sign: a convex polygon in order.
  int sign = 0;
  for (int i = 0; i < count; ++i) {
    int turn = qn::Orientation2D(&out[i], &out[(i + 1) % count], &out[(i + 2) % count]);
    if (turn == 0) continue;
    if (sign == 0) sign = turn;
    EXPECT_EQ(turn, sign) << i;
  }
  for (int i = 0; i < count; ++i) {
    EXPECT_GE(out[i].x, 0);
    EXPECT_LE(out[i].x, 10);
    EXPECT_GE(out[i].y, 0);
    EXPECT_LE(out[i].y, 10);
  }
}

TEST(SortByAngle, DecreasingAngleAboutTheFirstPoint) {
  // y grows downwards: from the pivot the order runs up, right, down.
  pf::Vector4 source[4] = {P(0, 0), P(5, 5), P(0, -5), P(5, 0)};
  pf::Vector4 out[4];
  qn::SortByAngle(out, source, 4);
  EXPECT_FLOAT_EQ(out[0].x, 0);
  EXPECT_FLOAT_EQ(out[0].y, 0);
  EXPECT_FLOAT_EQ(out[1].y, -5);  // straight up: angle 2 pi
  EXPECT_FLOAT_EQ(out[2].x, 5);
  EXPECT_FLOAT_EQ(out[2].y, 0);
  EXPECT_FLOAT_EQ(out[3].y, 5);
  // More than the working store: copied unchanged.
  std::vector<pf::Vector4> many(129), copy(129);
  for (int i = 0; i < 129; ++i) many[i] = P(static_cast<float>(i % 7), static_cast<float>(i));
  qn::SortByAngle(copy.data(), many.data(), 129);
  for (int i = 0; i < 129; ++i) EXPECT_FLOAT_EQ(copy[i].x, many[i].x);
}

}  // namespace
