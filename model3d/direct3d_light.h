// The Direct3D light record a scene light converts to. No device lighting
// is used: the shader constant builder reads these fields.
#pragma once

#include <cstdint>

struct qn3D_D3DLight {
  enum Type : uint32_t { kPoint = 1, kSpot = 2, kDirectional = 3 };
  uint32_t type = 0;
  float diffuse[4] = {};
  float specular[4] = {};
  float ambient[4] = {};
  float position[3] = {};
  float direction[3] = {};
  float range = 0.0f;
  float falloff = 0.0f;
  float attenuation[3] = {};
  float theta = 0.0f;
  float phi = 0.0f;
};

class qn3D_InstanceLight;
namespace pf {
struct Matrix;
}

// What ToDirect3DLight wrote.
enum qn3D_LightOutput { kLightNone = 0, kLightAmbientColour = 1, kLightRecord = 2 };

// Fills `record` (cleared first) for directional, point and spot lights, or
// `ambient_colour` for an ambient light.
int ToDirect3DLight(const qn3D_InstanceLight& instance, const pf::Matrix& world, qn3D_D3DLight* record,
                    float ambient_colour[4]);
