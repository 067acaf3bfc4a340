/*
 * Tests the matrix and vector functions by known results, and FvfVertexSize by a table of formats.
 * Vectors are rows multiplied from the left, so in a product the left matrix acts first and the
 * translation sits in row 3.
 */
#include "platform/gfx/d3dx_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/gfx/fvf.h"

namespace {

constexpr float kHalfPi = 1.5707963267948966f;

TEST(D3dxMath, RowVectorsTransformOnTheLeft) {
  pf::Matrix s, r, t, m;
  pf::MatrixScaling(&s, 2, 3, 4);
  pf::MatrixRotationZ(&r, kHalfPi);
  pf::MatrixTranslation(&t, 10, 20, 30);
  // Scale, then rotate, then translate: p x S x R x T.
  pf::MatrixMultiply(&m, &s, &r);
  // The output is also the left input, so MatrixMultiply must not overwrite `m` while it still
  // reads from it.
  pf::MatrixMultiply(&m, &m, &t);
  // w is 1 so that the translation applies: (-3, 2, 4) plus (10, 20, 30) is (7, 22, 34).
  pf::Vector4 p{1, 1, 1, 1}, out;
  pf::Vec4Transform(&out, &p, &m);
  // (2, 3, 4) turned a quarter about z is (-3, 2, 4).
  EXPECT_NEAR(out.x, 7, 1e-5);
  EXPECT_NEAR(out.y, 22, 1e-5);
  EXPECT_NEAR(out.z, 34, 1e-5);
  EXPECT_NEAR(out.w, 1, 1e-6);
  pf::Matrix rx, ry;
  pf::MatrixRotationX(&rx, kHalfPi);
  pf::MatrixRotationY(&ry, kHalfPi);
  pf::Vector4 y{0, 1, 0, 0}, z{0, 0, 1, 0};
  pf::Vec4Transform(&out, &y, &rx);  // y turns into z about x
  EXPECT_NEAR(out.z, 1, 1e-6);
  pf::Vec4Transform(&out, &z, &ry);  // z turns into x about y
  EXPECT_NEAR(out.x, 1, 1e-6);
}

TEST(D3dxMath, InverseAndSingularMatrices) {
  pf::Matrix a, b, m, inv, id;
  pf::MatrixRotationY(&a, 0.7f);
  pf::MatrixTranslation(&b, 3, -2, 5);
  pf::MatrixMultiply(&m, &a, &b);
  float det = 0;
  ASSERT_NE(pf::MatrixInverse(&inv, &det, &m), nullptr);
  // A rotation has determinant 1, and adding a translation does not change it.
  EXPECT_NEAR(det, 1, 1e-5);
  pf::MatrixMultiply(&id, &m, &inv);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(id.m[r][c], r == c ? 1 : 0, 1e-5);
  pf::Matrix singular;
  // A zero scale on y makes the determinant 0, so no inverse exists.
  pf::MatrixScaling(&singular, 1, 0, 1);
  pf::Matrix keep = inv;
  EXPECT_EQ(pf::MatrixInverse(&inv, &det, &singular), nullptr);
  EXPECT_EQ(det, 0);
  // On failure the determinant is still written, but the output matrix must keep its old bytes.
  EXPECT_EQ(std::memcmp(&keep, &inv, sizeof inv), 0);
  pf::Matrix tr;
  pf::MatrixTranspose(&tr, &m);
  EXPECT_EQ(tr.m[0][3], m.m[3][0]);
}

TEST(D3dxMath, NormalizeKeepsZeroVectors) {
  pf::Vector3 v{3, 0, 4}, out;
  pf::Vec3Normalize(&out, &v);
  EXPECT_FLOAT_EQ(out.x, 0.6f);
  EXPECT_FLOAT_EQ(out.z, 0.8f);
  pf::Vector4 z{0, 0, 0, 0}, o4;
  pf::Vec4Normalize(&o4, &z);
  EXPECT_EQ(o4.x, 0);
  EXPECT_FALSE(std::isnan(o4.w));
}

TEST(FvfVertexSize, FormatsTheEngineUses) {
  struct Case {
    uint32_t fvf, size;
  };
  // From 0x44 to 0x144 the extra texture coordinate pair adds two floats: 20 + 8 = 28. The high
  // bits change the number of floats in that set: 0x102 has two (12 + 8 = 20), 0x10102 three (24)
  // and 0x30102 one (16).
  const Case cases[] = {{0x44, 20},  {0x144, 28}, {0x002, 12}, {0x012, 24},   {0x102, 20},  {0x112, 32},
                        {0x0C4, 24}, {0x006, 16}, {0x00E, 32}, {0x10102, 24}, {0x30102, 16}};
  for (const Case& c : cases) EXPECT_EQ(pf::FvfVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

}  // namespace
