// qn3D_Scene: everything that belongs to one 3D view: the node tree, the
// library objects of the loaded models, the selected camera, the texture
// cache and animation table, and the settings scripts change (texture slot,
// shader parameters, fog). Filled by the model conversion, answered by the
// 3D view's commands, read by the draw path.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model3d/anm.h"
#include "model3d/library_objects.h"
#include "model3d/obj_node.h"
#include "model3d/render_context.h"
#include "model3d/scene_state.h"
#include "model3d/shader_library.h"
#include "model3d/texture_cache.h"

class qn3D_Scene {
 public:
  qn3D_Scene(const char* shader_folder, const char* shader_extension);
  ~qn3D_Scene();
  qn3D_Scene(const qn3D_Scene&) = delete;
  qn3D_Scene& operator=(const qn3D_Scene&) = delete;

  qn3D_ObjNode* FindNode(const char* model, const char* part) const;
  qn3D_Effect* FindEffect(const char* model, const char* id) const;
  qn3D_Material* FindMaterial(const char* model, const char* id) const;
  qn3D_Camera* FindCamera(const char* model, const char* id) const;
  qn3D_Light* FindLight(const char* model, const char* id) const;
  qn3D_Geometry* FindGeometry(const char* model, const char* id) const;
  qn3D_Controller* FindController(const char* model, const char* id) const;

  int RemoveNode(const char* model, const char* node_name);
  int MoveNode(qn3D_ObjNode* node, qn3D_ObjNode* new_parent);
  int MoveNode(const char* model, const char* node_name, const char* parent_name);
  void RegisterCamera(qn3D_InstanceCamera* instance, const char* name);
  qn3D_InstanceCamera* SelectCamera(const char* name);
  int SetTextureSlot(int slot, const char* path);
  int SetParameter(const char* model, const char* part, const char* value);
  void SetFog(float c0, float c1, float c2, float c3, float fog_near, float fog_far);
  int SetNodeAdjust(const char* model, const char* node_name, const qn3D_NodeAdjust& adjust);
  int SetMaterialColor(const char* name, const float colour[4]);
  void GetMaterialColor(const char* name, float colour[4]) const;

  int PlayAnimation(const char* model, const char* node, uint32_t time, int32_t length);
  int StopAnimation(const char* model, const char* node);
  int IsAnimating(const char* model, const char* node);
  int SeekAnimation(const char* model, const char* node, uint32_t time, int32_t position);
  int32_t GetAnimationPosition(const char* model, const char* node, uint32_t time);
  void UpdateNow(uint32_t time);
  // Draws the tree at `time` in two passes (scene_render.cpp).
  void Render(uint32_t time);
  int NeedsRedraw() const;

  int WriteState(qn3D_SceneState* record) const;
  int RestoreState(const qn3D_SceneState* record);

  // Adds to the scene's lists (the scene owns effects and materials).
  void AddEffect(qn3D_Effect* effect) { effects.push_back(effect); }
  void AddMaterial(qn3D_Material* material) { materials.push_back(material); }
  // Binds a material symbol; a bound symbol keeps its first material.
  void BindMaterial(const std::string& symbol, qn3D_Material* material) {
    material_bindings.try_emplace(symbol, material);
  }
  const char* RootModel() const { return root ? root->model : ""; }

  std::vector<qn3D_Effect*> effects;
  std::vector<qn3D_Material*> materials;
  std::map<std::string, qn3D_Material*> material_bindings;
  std::map<std::string, qn3D_InstanceCamera*> cameras;
  int up_axis = 1;
  qn3D_ObjNode* root = nullptr;
  qn3D_InstanceCamera* current_camera = nullptr;
  qn3D_TextureCache texture_cache;
  qn3D_AnmLibrary animations;
  // Where the shader library finds the shader definition files.
  std::string shader_folder;
  std::string shader_extension;
  qn3D_ShaderLibrary shader_library;
  qn3D_RenderContextStack render_contexts;
  int changed = 1;
  std::map<uint32_t, std::string> texture_slots;
  std::map<std::string, std::string> parameters;
  float fog_colour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
  float fog_near = 0.0f;
  float fog_far = 500.0f;

 private:
  // Clears the override the key "model:part" set.
  void ClearOverride(const std::string& key);
  int ApplyOverride(const char* model, const char* part, const char* value);
  qn3D_ObjNode* NodeOrRoot(const char* model, const char* node) const;
};

// The file-name part of a model path (after its last separator), as the game
// wrote it: nodes keep and are found by the name as written.
std::string ModelFileName(const char* path);
