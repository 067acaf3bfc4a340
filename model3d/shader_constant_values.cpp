#include "model3d/shader_constant_values.h"

#include <cmath>
#include <cstring>

// Helpers (a named namespace, so the one-file build of the library sees
// them nowhere else).
namespace shader_constant_math {

void PutMatrix(const pf::Matrix& m, float* out) {
  pf::Matrix t;
  pf::MatrixTranspose(&t, &m);
  std::memcpy(out, t.m, sizeof t.m);
}

void PutVector(float x, float y, float z, float w, float* out) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

pf::Matrix Product(const pf::Matrix& a, const pf::Matrix& b) {
  pf::Matrix m;
  pf::MatrixMultiply(&m, &a, &b);
  return m;
}

}  // namespace shader_constant_math

void ComputeShaderConstants(const qnShaderConstantInputs& in, qnShaderConstantValues* out) {
  using shader_constant_math::Product;
  using shader_constant_math::PutMatrix;
  using shader_constant_math::PutVector;
  float(*v)[16] = out->value;
  const pf::Matrix view_proj = Product(in.view, in.proj);
  PutMatrix(Product(in.world, view_proj), v[kShaderConstWorldViewProj]);
  PutMatrix(in.world, v[kShaderConstWorld]);
  PutMatrix(in.view, v[kShaderConstView]);
  PutMatrix(in.proj, v[kShaderConstProj]);

  // Y-axis billboard: turned about Y to face the eye, scaled by the node's
  // world scale, at the node's world position.
  {
    const float dx = in.eye.x - in.target.x, dz = in.eye.z - in.target.z;
    pf::Matrix rotation, scaling;
    pf::MatrixIdentity(&rotation);
    if (dx > 0.0f) pf::MatrixRotationY(&rotation, 1.5707964f - std::atan(dz / dx));
    if (dx < 0.0f) pf::MatrixRotationY(&rotation, -std::atan(dz / dx) - 1.5707964f);
    pf::MatrixScaling(&scaling, in.world_scale.x, in.world_scale.y, in.world_scale.z);
    pf::Matrix bill = Product(rotation, scaling);
    bill.m[3][0] = in.world_translation.x;
    bill.m[3][1] = in.world_translation.y;
    bill.m[3][2] = in.world_translation.z;
    bill.m[3][3] = 1.0f;
    PutMatrix(Product(bill, view_proj), v[kShaderConstWvpBillY]);
  }
  // Full billboard: the view's rotation undone inside the world matrix.
  {
    pf::Matrix bill = in.world;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) bill.m[r][c] = in.view.m[c][r];
    PutMatrix(Product(bill, view_proj), v[kShaderConstWvpBillXyz]);
  }
  if (in.has_spot) {
    PutMatrix(Product(in.world, in.spot_view_proj), v[kShaderConstLightSpot0]);
  } else {
    pf::Matrix identity;
    pf::MatrixIdentity(&identity);
    PutMatrix(identity, v[kShaderConstLightSpot0]);
  }
  PutMatrix(Product(in.world, in.view), v[kShaderConstWorldView]);

  const qnShaderMaterialBlock& m = in.material;
  std::memcpy(v[kShaderConstAmbient], in.ambient, 16);
  std::memcpy(v[kShaderConstDiffuse], m.diffuse, 16);
  for (int k = 0; k < 4; ++k) v[kShaderConstAmbDif][k] = in.ambient[k] * m.diffuse[k];
  std::memcpy(v[kShaderConstSpecular], m.specular, 16);
  PutVector(in.world_translation.x, in.world_translation.y, in.world_translation.z, in.world_scale.x,
            v[kShaderConstTransWorld]);
  PutVector(32.0f - 32.0f * m.reflectivity, in.ambient[0] * m.diffuse[0], in.ambient[1] * m.diffuse[1],
            in.ambient[2] * m.diffuse[2], v[kShaderConstAmbDifPow]);
  PutVector(in.eye.x, in.eye.y, in.eye.z, 0.0f, v[kShaderConstViewPosition]);
  pf::Vector3 dir{0, 0, -1};
  if (in.has_directional) pf::Vec3Normalize(&dir, &in.directional);
  PutVector(dir.x, dir.y, dir.z, 0.0f, v[kShaderConstDirectional0]);
  // A fog range of no length (scripts can set one) is no fog rather than a
  // division by zero: the factor stays 1 wherever the vertex is.
  const float range = in.fog_far - in.fog_near;
  if (range != 0.0f && std::isfinite(1.0f / range))
    PutVector(1.0f / range, in.fog_far / range, 0.0f, 0.0f, v[kShaderConstFogCoef]);
  else
    PutVector(0.0f, 1.0f, 0.0f, 0.0f, v[kShaderConstFogCoef]);
  std::memcpy(v[kShaderConstFogColor], in.fog_color, 16);
  PutVector(0.5f, 0.5f, 1.0f, 0.0f, v[kShaderConstSlideX05Y05Z10]);
  PutVector(0.5f, 0.5f, 0.0f, 0.0f, v[kShaderConstSlideX05Y05Z00]);
  PutVector(1.0f, 1.0f, 1.0f, 1.0f, v[kShaderConstAll1]);
  PutVector(0.0f, 0.0f, 0.0f, 0.0f, v[kShaderConstAll0]);
}
