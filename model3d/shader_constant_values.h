// The values of the 22 constant codes for one draw, from the draw's
// matrices, camera, lights, material and fog. Matrices are given to the
// program transposed (register r holds column r), vectors as they are.
#pragma once

#include "model3d/shader.h"
#include "platform/gfx/d3dx_math.h"

inline constexpr pf::Matrix kShaderIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

struct qnShaderConstantInputs {
  pf::Matrix world = kShaderIdentity, view = kShaderIdentity, proj = kShaderIdentity;
  pf::Vector3 world_translation{0, 0, 0};  // the node's world values
  pf::Vector3 world_scale{1, 1, 1};
  pf::Vector3 eye{0, 0, 0}, target{0, 0, -1};  // the camera's
  float ambient[4] = {};                       // the render context's
  qnShaderMaterialBlock material;
  // The first spot light of the light list: its view and projection
  // (look-at along its node, perspective by its range and cone).
  bool has_spot = false;
  pf::Matrix spot_view_proj = kShaderIdentity;
  // The first directional light's direction, already turned by its node.
  bool has_directional = false;
  pf::Vector3 directional{0, 0, -1};
  float fog_near = 0.0f, fog_far = 1.0f;
  float fog_color[4] = {};
};

void ComputeShaderConstants(const qnShaderConstantInputs& in, qnShaderConstantValues* out);
