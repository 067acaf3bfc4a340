// Each constant code against values worked out by hand.
#include "model3d/shader_constant_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace shader_constant_values_test {

// Runs ComputeShaderConstants on one set of inputs small enough to work out by hand and compares
// the registers it fills for each code. Inputs builds the common scene, a test changes the few
// fields it is about, and Expect computes and compares. Matrices are listed by columns, so the
// translation shows up as the fourth number of each register. The constant is both the sine and
// the cosine of pi/4, the angle the Y billboard cases turn by.
constexpr float kC = 0.70710677f;

// World: scale 2 then move by (1, 2, 3); view: move by (0, 0, -5);
// projection: scale (1, 2, 0.5).
qnShaderConstantInputs Inputs() {
  qnShaderConstantInputs in;
  pf::Matrix s, t;
  pf::MatrixScaling(&s, 2, 2, 2);
  pf::MatrixTranslation(&t, 1, 2, 3);
  // Scale comes first, so the move stays (1, 2, 3); the other order would scale it to (2, 4, 6).
  pf::MatrixMultiply(&in.world, &s, &t);
  pf::MatrixTranslation(&in.view, 0, 0, -5);
  pf::MatrixScaling(&in.proj, 1, 2, 0.5f);
  // Translation and scale are passed apart from the matrix as well and must be kept in step with
  // it by hand.
  in.world_translation = {1, 2, 3};
  in.world_scale = {2, 2, 2};
  in.eye = {1, 0, 1};
  in.target = {0, 0, 0};
  const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  std::copy(ambient, ambient + 4, in.ambient);
  const float diffuse[4] = {0.5f, 0.5f, 1, 1}, specular[4] = {1, 0, 0, 1};
  std::copy(diffuse, diffuse + 4, in.material.diffuse);
  std::copy(specular, specular + 4, in.material.specular);
  in.material.reflectivity = 0.25f;
  in.fog_near = 10;
  in.fog_far = 20;
  const float fog[4] = {0.25f, 0.5f, 0.75f, 1};
  std::copy(fog, fog + 4, in.fog_color);
  return in;
}

void Expect(const qnShaderConstantInputs& in, int code, const std::vector<float>& want, const char* what) {
  qnShaderConstantValues v;
  ComputeShaderConstants(in, &v);
  // Only as many values are compared as the caller lists; a short list leaves the rest of the
  // code's values unchecked.
  for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(v.value[code][k], want[k], 1e-5f) << what << " [" << k << "]";
}

TEST(ShaderConstantValues, EachCode) {
  // The first row worked through: x is 2 with move 1; y is 2 * 2 = 4 with move 2 * 2 = 4; z is 2 *
  // 0.5 = 1 with move (3 - 5) * 0.5 = -1. For fog from 10 to 20 the pair is 1 / 10 = 0.1 and 20 /
  // 10 = 2.
  struct CodeCase {
    int code;
    std::vector<float> want;  // register by register (columns of the matrix)
    const char* what;
  } cases[] = {
      {kShaderConstWorldViewProj, {2, 0, 0, 1, 0, 4, 0, 4, 0, 0, 1, -1, 0, 0, 0, 1}, "world x view x proj"},
      {kShaderConstWorld, {2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1}, "world"},
      {kShaderConstView, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -5, 0, 0, 0, 1}, "view"},
      {kShaderConstProj, {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}, "proj"},
      // eye - target = (1, 0, 1): turned by pi/2 - atan(1) = pi/4
      {kShaderConstWvpBillY, {2 * kC, 0, 2 * kC, 1, 0, 4, 0, 4, -kC, 0, kC, -1, 0, 0, 0, 1}, "Y billboard"},
      {kShaderConstLightSpot0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "no spot light: identity"},
      {kShaderConstWorldView, {2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, -2, 0, 0, 0, 1}, "world x view"},
      {kShaderConstAmbient, {0.1f, 0.2f, 0.3f, 0.4f}, "ambient"},
      {kShaderConstDiffuse, {0.5f, 0.5f, 1, 1}, "diffuse"},
      {kShaderConstAmbDif, {0.05f, 0.1f, 0.3f, 0.4f}, "ambient x diffuse"},
      {kShaderConstSpecular, {1, 0, 0, 1}, "specular"},
      {kShaderConstTransWorld, {1, 2, 3, 2}, "translation and scale x"},
      {kShaderConstAmbDifPow, {24, 0.05f, 0.1f, 0.3f}, "power and ambient x diffuse"},
      {kShaderConstViewPosition, {1, 0, 1, 0}, "eye"},
      {kShaderConstDirectional0, {0, 0, -1, 0}, "no directional light"},
      {kShaderConstFogCoef, {0.1f, 2, 0, 0}, "fog 10-20"},
      {kShaderConstFogColor, {0.25f, 0.5f, 0.75f, 1}, "fog colour"},
      {kShaderConstSlideX05Y05Z10, {0.5f, 0.5f, 1, 0}, "slide 1"},
      {kShaderConstSlideX05Y05Z00, {0.5f, 0.5f, 0, 0}, "slide 0"},
      {kShaderConstAll1, {1, 1, 1, 1}, "ones"},
      {kShaderConstAll0, {0, 0, 0, 0}, "zeros"},
  };
  for (const CodeCase& c : cases) Expect(Inputs(), c.code, c.want, c.what);
}

TEST(ShaderConstantValues, BillboardsAndLights) {
  qnShaderConstantInputs in = Inputs();
  in.eye = {-1, 0, 1};  // dx < 0: -atan(-1) - pi/2 = -pi/4
  // Against the pi/4 case only the signs of the sine terms change. The z register holds kC rather
  // than 2 * kC because the projection halves z.
  Expect(in, kShaderConstWvpBillY, {2 * kC, 0, -2 * kC, 1, 0, 4, 0, 4, kC, 0, kC, -1, 0, 0, 0, 1}, "dx < 0");
  in.eye = {0, 5, 1};  // dx = 0: not turned
  // With dx = 0 the quotient dz / dx has no value, so this case is kept apart and gives the plain
  // world x view x proj matrix.
  Expect(in, kShaderConstWvpBillY, {2, 0, 0, 1, 0, 4, 0, 4, 0, 0, 1, -1, 0, 0, 0, 1}, "dx = 0");

  // The full billboard undoes the view's rotation: world x view keeps only
  // the translation, so with no projection the matrix is (world position) x view.
  in = Inputs();
  pf::Matrix turn, move;
  pf::MatrixRotationY(&turn, 0.3f);
  pf::MatrixTranslation(&move, 0, 0, -5);
  pf::MatrixMultiply(&in.view, &turn, &move);
  pf::MatrixIdentity(&in.proj);
  pf::Vector4 p{1, 2, 3, 1}, t;
  pf::Vec4Transform(&t, &p, &in.view);
  // The world's scale of 2 is missing from the expected matrix too: its 3x3 part is the identity,
  // and only the moved position remains.
  Expect(in, kShaderConstWvpBillXyz, {1, 0, 0, t.x, 0, 1, 0, t.y, 0, 0, 1, t.z, 0, 0, 0, 1}, "XYZ billboard");

  in = Inputs();
  in.has_spot = true;
  pf::MatrixScaling(&in.spot_view_proj, 3, 3, 3);
  // World and spot matrix alone, without view or projection: 2 * 3 = 6 on the diagonal and (1, 2,
  // 3) * 3 = (3, 6, 9) as the move.
  Expect(in, kShaderConstLightSpot0, {6, 0, 0, 3, 0, 6, 0, 6, 0, 0, 6, 9, 0, 0, 0, 1}, "world x spot");
  in.has_directional = true;
  in.directional = {3, 0, 4};
  // The length of (3, 0, 4) is 5, which gives 0.6 and 0.8.
  Expect(in, kShaderConstDirectional0, {0.6f, 0, 0.8f, 0}, "directional, normalised");
}

TEST(ShaderConstantValues, FogRangeOfNoLengthIsNoFog) {
  qnShaderConstantInputs in = Inputs();
  // A range of 0 would divide by zero. Read as y - x * distance, the usual pair (0.1, 2) falls
  // from 1 at 10 to 0 at 20, while (0, 1) stays at 1 for every distance.
  in.fog_near = in.fog_far = 7;
  Expect(in, kShaderConstFogCoef, {0, 1, 0, 0}, "near = far");
  qnShaderConstantValues v;
  ComputeShaderConstants(in, &v);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(v.value[kShaderConstFogCoef][k]));
}

}  // namespace shader_constant_values_test
