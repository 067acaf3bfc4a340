// What drawing one part of a scene needs to know, carried down the node tree
// on a stack: the pass, the lights met so far, the camera, the scene's
// services and its ambient colour and fog.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class qn3D_InstanceCamera;
class qn3D_InstanceLight;
class qn3D_ShaderLibrary;
class qn3D_TextureCache;
struct qn3D_Material;

struct qn3D_RenderContext {
  int pass = 0;  // 0 first pass, 1 second pass
  const std::map<std::string, qn3D_Material*>* material_bindings = nullptr;
  std::vector<qn3D_InstanceLight*> lights;  // the non-ambient lights of the light pass
  qn3D_InstanceCamera* camera = nullptr;
  qn3D_TextureCache* texture_cache = nullptr;
  qn3D_ShaderLibrary* shader_library = nullptr;
  uint32_t time = 0;
  float ambient[4] = {1, 1, 1, 1};
  qn3D_Material* material = nullptr;  // of the last primitive group drawn
  const std::map<uint32_t, std::string>* texture_slots = nullptr;
  float fog_near = 0.0f, fog_far = 0.0f;
  uint32_t fog_colour = 0;
  float fog_colour_floats[4] = {};
};

class qn3D_RenderContextStack {
 public:
  qn3D_RenderContextStack() : records_(1) {}
  void SetTop(const qn3D_RenderContext& record) { records_.back() = record; }
  qn3D_RenderContext& Top() { return records_.back(); }
  // A copy of the top goes on top.
  void Push() { records_.push_back(records_.back()); }
  // Removes the top unless it is the only record; the count before.
  size_t Pop() {
    const size_t n = records_.size();
    if (n > 1) records_.pop_back();
    return n;
  }
  size_t size() const { return records_.size(); }

 private:
  std::vector<qn3D_RenderContext> records_;
};

// The fog colour as the engine hands it to effects: each component times
// 255 (cut to 0..255), as bytes 0 to 3 in the order the scene keeps them.
uint32_t PackFogColour(const float colour[4]);
