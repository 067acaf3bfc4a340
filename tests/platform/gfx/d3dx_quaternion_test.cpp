// Quaternion and camera maths against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/d3dx_quaternion.h"

namespace {

// Checks quaternion and matrix results component by component within 1e-5, since float sines and
// cosines miss the exact values slightly. Some tests compare one result directly; others chain
// several calls, so that a wrong multiplication order or sign shows in the final vector or matrix.
// Comparing components also fixes the sign, as q and -q are the same rotation.
constexpr float kPi = 3.14159265f;
constexpr float kHalfRoot2 = 0.70710678f;

void ExpectQuaternion(const pf::Quaternion& q, float x, float y, float z, float w) {
  EXPECT_NEAR(q.x, x, 1e-5f);
  EXPECT_NEAR(q.y, y, 1e-5f);
  EXPECT_NEAR(q.z, z, 1e-5f);
  EXPECT_NEAR(q.w, w, 1e-5f);
}

void ExpectMatrix(const pf::Matrix& m, const float (&want)[4][4]) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], want[r][c], 1e-5f) << "row " << r << " column " << c;
  }
}

TEST(QuaternionMaths, MultiplyAppliesTheFirstRotationFirst) {
  // Swapping the factors would give (0.7071, 0, 0.7071, 0), so this product alone tells the two
  // orders apart.
  const pf::Quaternion q1{0.5f, 0.5f, 0.5f, 0.5f}, q2{0, 0, kHalfRoot2, kHalfRoot2};
  pf::Quaternion out;
  pf::QuaternionMultiply(&out, &q1, &q2);
  ExpectQuaternion(out, 0, kHalfRoot2, kHalfRoot2, 0);

  // 90 degrees about X, then 90 about Y: (0, 1, 0) goes to (0, 0, 1), then to
  // (1, 0, 0); the other order would end at (0, 0, 1).
  const pf::Vector3 x_axis{1, 0, 0}, y_axis{0, 1, 0};
  pf::Quaternion qx, qy, both;
  pf::QuaternionRotationAxis(&qx, &x_axis, kPi / 2);
  pf::QuaternionRotationAxis(&qy, &y_axis, kPi / 2);
  pf::QuaternionMultiply(&both, &qx, &qy);
  pf::Vector3 v;
  pf::Vec3Rotate(&v, &y_axis, &both);
  EXPECT_NEAR(v.x, 1, 1e-5f);
  EXPECT_NEAR(v.y, 0, 1e-5f);
  EXPECT_NEAR(v.z, 0, 1e-5f);
}

TEST(QuaternionMaths, AxisAngleNormalisesTheAxis) {
  // Length 2 must not matter: 60 degrees gives z = sin 30 and w = cos 30. A zero axis yields the
  // identity, not w = cos 0.5.
  const pf::Vector3 axis{0, 0, 2}, none{0, 0, 0};
  pf::Quaternion q;
  pf::QuaternionRotationAxis(&q, &axis, kPi / 3);
  ExpectQuaternion(q, 0, 0, 0.5f, 0.8660254f);
  pf::QuaternionRotationAxis(&q, &none, 1.0f);
  ExpectQuaternion(q, 0, 0, 0, 1);
}

TEST(QuaternionMaths, RotationMatrixRoundTrips) {
  // Near half a turn w approaches 0, where a conversion that relied on dividing by w would lose
  // its accuracy.
  const struct {
    int axis;
    float angle;
  } cases[] = {{1, 1.0f}, {0, kPi}, {2, -2.5f}, {1, kPi * 0.999f}};
  for (const auto& c : cases) {
    pf::Matrix m, back;
    if (c.axis == 0) pf::MatrixRotationX(&m, c.angle);
    if (c.axis == 1) pf::MatrixRotationY(&m, c.angle);
    if (c.axis == 2) pf::MatrixRotationZ(&m, c.angle);
    pf::Quaternion q;
    pf::QuaternionRotationMatrix(&q, &m);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    pf::MatrixRotationQuaternion(&back, &q);
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.m[r][k], m.m[r][k], 1e-5f) << c.axis << " " << c.angle;
    }
  }
  // A round trip would also pass if both conversions reversed the turn, so the sign is checked on
  // its own.
  pf::Matrix y;
  pf::MatrixRotationY(&y, 1.0f);
  pf::Quaternion q;
  pf::QuaternionRotationMatrix(&q, &y);
  ExpectQuaternion(q, 0, std::sin(0.5f), 0, std::cos(0.5f));
}

TEST(QuaternionMaths, ScaleRotateTranslateOrder) {
  const pf::Vector3 scale{2, 2, 2}, translation{1, 2, 3}, z_axis{0, 0, 1};
  pf::Quaternion q;
  pf::QuaternionRotationAxis(&q, &z_axis, kPi / 2);
  pf::Matrix m;
  pf::MatrixScaleRotateTranslate(&m, &scale, &q, &translation);
  // Scaling gives (2, 0, 0), the quarter turn (0, 2, 0) and the translation (1, 4, 3).
  const pf::Vector4 point{1, 0, 0, 1};
  pf::Vector4 out;
  pf::Vec4Transform(&out, &point, &m);
  EXPECT_NEAR(out.x, 1, 1e-5f);
  EXPECT_NEAR(out.y, 4, 1e-5f);
  EXPECT_NEAR(out.z, 3, 1e-5f);
}

TEST(CameraMaths, LookAtRightHanded) {
  const pf::Vector3 eye{3, 0, 0}, at{0, 0, 0}, up{0, 1, 0};
  pf::Matrix m;
  pf::MatrixLookAtRH(&m, &eye, &at, &up);
  // View z points from the target back to the eye, so the world origin lands at z = -3.
  ExpectMatrix(m, {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, -3, 1}});
}

TEST(CameraMaths, PerspectiveRightHanded) {
  pf::Matrix m;
  pf::MatrixPerspectiveFovRH(&m, kPi / 2, 2.0f, 1.0f, 101.0f);
  // The z scale is 101 / (1 - 101) = -1.01: z = -1 maps to depth 0, z = -101 to 101 / 101 = 1.
  ExpectMatrix(m, {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.01f, -1}, {0, 0, -1.01f, 0}});
}

}  // namespace
