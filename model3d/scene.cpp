/*
 * Looks up, edits and saves the contents of one 3D view, addressing things by model name plus node
 * name or object id. Nodes, cameras, lights, geometry and controllers are searched for in the tree
 * under root, effects and materials in the scene's own lists. SetParameter both remembers a script
 * override and applies it, so that WriteState can save the map and RestoreState can replay it. The
 * camera map and current_camera only borrow instances owned by the tree, so removing nodes has to
 * clear them.
 */
#include "model3d/scene.h"

#include <cstring>

#include "core/file_manager.h"
#include "core/text_field.h"
#include "core/util_text.h"
#include "platform/os/game_name_parts.h"

namespace {

uint32_t TextureSlotTag() { return qn::MakeFourCharCode("tlts"); }

// The model name as nodes and objects keep it: the file-name part, cut to
// its field.
std::string StoredModelName(const char* path) {
  char field[kNameFieldSize];
  CopyNameField(field, sizeof field, ModelFileName(path));
  return field;
}

// An object id as objects keep it, cut to its field.
std::string StoredId(const char* id) {
  char field[kNameFieldSize];
  CopyNameField(field, sizeof field, id);
  return field;
}

std::string StateFieldText(const char* field, size_t capacity) {
  return std::string(field, qn::FieldLength(field, capacity));
}

}  // namespace

std::string ModelFileName(const char* path) { return std::string(pf::GameNameLastPart(path ? path : "")); }

// Members are built in declaration order, so both strings must stay declared above shader_library,
// which is handed their character pointers.
qn3D_Scene::qn3D_Scene(const char* folder, const char* extension)
    : shader_folder(folder ? folder : ""),
      shader_extension(extension ? extension : ""),
      shader_library(shader_folder.c_str(), shader_extension.c_str()) {}

qn3D_Scene::~qn3D_Scene() {
  // The tree first: its instances release the geometry, lights, cameras and
  // controllers; effects and materials are the scene's own.
  delete root;
  root = nullptr;
  for (qn3D_Effect* effect : effects) delete effect;
  for (qn3D_Material* material : materials) delete material;
}

// A null part means the root whatever the model, and a null result then just means an empty scene.
// Only the model name is cut to its stored form; part goes to the search as given.
qn3D_ObjNode* qn3D_Scene::FindNode(const char* model, const char* part) const {
  if (!part) return root;
  if (!root) return nullptr;
  return root->Find(part, StoredModelName(model).c_str());
}

// The model must match as well as the id, because two model files may use the same id. The first
// match in list order wins.
qn3D_Effect* qn3D_Scene::FindEffect(const char* model, const char* id) const {
  if (!id) return nullptr;
  const std::string file = StoredModelName(model);
  const std::string stored_id = StoredId(id);
  for (qn3D_Effect* effect : effects) {
    if (effect->id == stored_id && file == effect->model) return effect;
  }
  return nullptr;
}

qn3D_Material* qn3D_Scene::FindMaterial(const char* model, const char* id) const {
  if (!id) return nullptr;
  const std::string file = StoredModelName(model);
  const std::string stored_id = StoredId(id);
  for (qn3D_Material* material : materials) {
    if (material->id == stored_id && file == material->model) return material;
  }
  return nullptr;
}

// The cast is unchecked: the instance type asked for and the class cast to must stay a pair, here
// and in the three finders below.
qn3D_Camera* qn3D_Scene::FindCamera(const char* model, const char* id) const {
  if (!root || !id) return nullptr;
  return static_cast<qn3D_Camera*>(root->FindInstanceObject(qn3D_Instance::kCamera, StoredId(id).c_str(),
                                                            StoredModelName(model).c_str(), true, true));
}

qn3D_Light* qn3D_Scene::FindLight(const char* model, const char* id) const {
  if (!root || !id) return nullptr;
  return static_cast<qn3D_Light*>(root->FindInstanceObject(qn3D_Instance::kLight, StoredId(id).c_str(),
                                                           StoredModelName(model).c_str(), true, true));
}

qn3D_Geometry* qn3D_Scene::FindGeometry(const char* model, const char* id) const {
  if (!root || !id) return nullptr;
  return static_cast<qn3D_Geometry*>(root->FindInstanceObject(qn3D_Instance::kGeometry, StoredId(id).c_str(),
                                                              StoredModelName(model).c_str(), true, true));
}

qn3D_Controller* qn3D_Scene::FindController(const char* model, const char* id) const {
  if (!root || !id) return nullptr;
  return static_cast<qn3D_Controller*>(root->FindInstanceObject(qn3D_Instance::kController, StoredId(id).c_str(),
                                                                StoredModelName(model).c_str(), true, true));
}

// Gives 0 and leaves the tree alone for an unknown node, for the root and for a node without a
// parent. The order matters: unlink, drop the camera pointers while the instances still exist,
// then delete.
int qn3D_Scene::RemoveNode(const char* model, const char* node_name) {
  if (!node_name) return 0;
  const std::string file = model ? ModelFileName(model) : std::string(RootModel());
  qn3D_ObjNode* node = FindNode(file.c_str(), node_name);
  if (!node || node == root || !node->parent) return 0;
  node->Unlink();
  // The camera map points into the subtree: its entries go with it, and a
  // removed current camera leaves the scene without one.
  node->ForEachInSubtree([&](qn3D_ObjNode* gone) {
    for (qn3D_Instance* instance : gone->instances) {
      if (instance->type != qn3D_Instance::kCamera) continue;
      for (auto it = cameras.begin(); it != cameras.end();) {
        // One instance may be registered under several names, so the scan goes on after a hit;
        // erase returns the next valid iterator.
        it = it->second == instance ? cameras.erase(it) : std::next(it);
      }
      // With no current camera no geometry is drawn until another is registered or selected.
      if (current_camera == instance) {
        current_camera = nullptr;
        changed = 1;
      }
    }
  });
  delete node;
  return 1;
}

// A null parent means the root. Moving a node under itself or its own descendant is refused, since
// the two would form a loop cut off from the root: with B below A, moving A under B gives 0. A
// node already under that parent gives 1 and keeps its place among its siblings.
int qn3D_Scene::MoveNode(qn3D_ObjNode* node, qn3D_ObjNode* new_parent) {
  if (!new_parent) new_parent = root;
  if (!node || !new_parent || node == new_parent || node->Contains(new_parent)) return 0;
  if (node->parent == new_parent) return 1;
  node->Unlink();
  qn3D_ObjNode::LinkChild(new_parent, node);
  node->changed = 1;
  return 1;
}

int qn3D_Scene::MoveNode(const char* model, const char* node_name, const char* parent_name) {
  const std::string file = model ? ModelFileName(model) : std::string(RootModel());
  qn3D_ObjNode* node = node_name ? FindNode(file.c_str(), node_name) : nullptr;
  qn3D_ObjNode* new_parent = parent_name ? FindNode(file.c_str(), parent_name) : nullptr;
  // An unknown parent name must fail here: passed on as null it would mean the root, and the node
  // would land there.
  if (parent_name && !new_parent) return 0;
  return MoveNode(node, new_parent);
}

// The first camera becomes current and its node is shown; later ones are hidden until selected.
// Hiding reaches the node's whole subtree, as the light and draw passes skip it. A name already
// taken keeps its first instance.
void qn3D_Scene::RegisterCamera(qn3D_InstanceCamera* instance, const char* name) {
  if (!instance) return;
  cameras.try_emplace(name ? name : "", instance);
  if (!current_camera) {
    current_camera = instance;
    if (instance->node) instance->node->SetVisible(1);
  } else if (instance->node) {
    instance->node->SetVisible(0);
  }
}

qn3D_InstanceCamera* qn3D_Scene::SelectCamera(const char* name) {
  auto found = cameras.find(name ? name : "");
  if (found == cameras.end()) return current_camera;
  // Hidden before the new one is shown, so selecting the camera that is already current leaves it
  // visible.
  if (current_camera && current_camera->node) current_camera->node->SetVisible(0);
  current_camera = found->second;
  if (current_camera->node) current_camera->node->SetVisible(1);
  changed = 1;
  return current_camera;
}

int qn3D_Scene::SetTextureSlot(int slot, const char* path) {
  if (slot != 0) return 0;
  const uint32_t tag = TextureSlotTag();
  auto held = texture_slots.find(tag);
  if (held != texture_slots.end()) {
    texture_cache.Release(held->second.c_str());
    texture_slots.erase(held);
  }
  if (path && *path) {
    char resolved[260];
    // A path with a folder is taken as written; a bare name is looked up as an image resource and
    // kept as it is when that fails.
    if (!pf::GameNameFolderPart(path).empty() || !ResolveResourcePath(path, "image", resolved, sizeof resolved)) {
      CopyNameField(resolved, sizeof resolved, path);
    }
    texture_cache.Add(resolved);
    // The slot keeps its path also when the picture could not be loaded: the
    // draw then finds no texture for it.
    texture_slots[tag] = resolved;
  }
  return 1;
}

// A node takes precedence over a material of the same name, and only one of them gets the value. A
// null value clears a material's override to empty text.
int qn3D_Scene::ApplyOverride(const char* model, const char* part, const char* value) {
  if (qn3D_ObjNode* node = part ? FindNode(model, part) : nullptr) {
    node->SetShaderOverride(value);
    return 1;
  }
  if (qn3D_Material* material = FindMaterial(model, part)) {
    CopyNameField(material->shader_override, sizeof material->shader_override, value ? value : "");
    return 1;
  }
  return 0;
}

// Model "robot.dae" and part "arm" give the key "robot.dae:arm". The value is remembered even when
// nothing of that name is found and the result is 0; a null value forgets it and clears the
// override.
int qn3D_Scene::SetParameter(const char* model, const char* part, const char* value) {
  const std::string key = ModelFileName(model) + ":" + (part ? part : "");
  parameters.erase(key);
  if (value) parameters[key] = value;
  return ApplyOverride(model, part, value);
}

void qn3D_Scene::ClearOverride(const std::string& key) {
  // Splits at the first colon, so a part name may itself hold colons: "robot.dae:arm:l" gives the
  // part "arm:l". Without a colon the whole key is the model and the part is empty.
  const size_t colon = key.find(':');
  const std::string model = key.substr(0, colon);
  const std::string part = colon == std::string::npos ? std::string() : key.substr(colon + 1);
  ApplyOverride(model.c_str(), part.c_str(), nullptr);
}

void qn3D_Scene::SetFog(float c0, float c1, float c2, float c3, float near_value, float far_value) {
  fog_colour[0] = c0, fog_colour[1] = c1, fog_colour[2] = c2, fog_colour[3] = c3;
  fog_near = near_value;
  fog_far = far_value;
}

qn3D_ObjNode* qn3D_Scene::NodeOrRoot(const char* model, const char* node) const {
  if (!node) return root;
  return FindNode(model ? model : RootModel(), node);
}

int qn3D_Scene::SetNodeAdjust(const char* model, const char* node_name, const qn3D_NodeAdjust& value) {
  qn3D_ObjNode* node = NodeOrRoot(model, node_name);
  if (!node) return 0;
  node->SetAdjust(value);
  return 1;
}

int qn3D_Scene::SetMaterialColor(const char* name, const float colour[4]) {
  qn3D_Material* material = FindMaterial(RootModel(), name);
  if (!material) return 0;
  std::memcpy(material->MutableDiffuse(), colour, 4 * sizeof(float));
  return 1;
}

void qn3D_Scene::GetMaterialColor(const char* name, float colour[4]) const {
  const qn3D_Material* material = FindMaterial(RootModel(), name);
  const float white[4] = {1, 1, 1, 1};
  std::memcpy(colour, material ? material->Diffuse() : white, 4 * sizeof(float));
}

int qn3D_Scene::PlayAnimation(const char* model, const char* node_name, uint32_t time, int32_t length) {
  qn3D_ObjNode* node = NodeOrRoot(model, node_name);
  if (!node) return 0;
  node->Play(1, time, length);
  return 1;
}

int qn3D_Scene::StopAnimation(const char* model, const char* node_name) {
  qn3D_ObjNode* node = NodeOrRoot(model, node_name);
  if (!node) return 0;
  node->Play(0, 0, 0);
  return 1;
}

int qn3D_Scene::IsAnimating(const char* model, const char* node_name) {
  qn3D_ObjNode* node = NodeOrRoot(model, node_name);
  return node ? node->IsAnimating() : 0;
}

// The result tells whether the node was found, not what Seek answered.
int qn3D_Scene::SeekAnimation(const char* model, const char* node_name, uint32_t time, int32_t position) {
  qn3D_ObjNode* node = NodeOrRoot(model, node_name);
  if (!node) return 0;
  node->Seek(time, position);
  return 1;
}

int32_t qn3D_Scene::GetAnimationPosition(const char* model, const char* node_name, uint32_t time) {
  qn3D_ObjNode* node = NodeOrRoot(model, node_name);
  return node ? node->AnimationPosition(time) : 0;
}

// Forces the update, where Render passes 0 for force.
void qn3D_Scene::UpdateNow(uint32_t time) {
  if (root) root->Update(time, 1);
}

int qn3D_Scene::NeedsRedraw() const { return (root ? root->NeedsUpdate() : 0) | changed; }

int qn3D_Scene::WriteState(qn3D_SceneState* record) const {
  // Zeroed first so that unused parameter entries have empty keys, which RestoreState skips.
  std::memset(record, 0, sizeof *record);
  record->size = kSceneStateSize;
  auto slot = texture_slots.find(TextureSlotTag());
  // Texts longer than a field are cut to fit it with its NUL.
  if (slot != texture_slots.end()) CopyNameField(record->texture_path, kSceneStateFieldSize, slot->second);
  size_t index = 0;
  for (const auto& [key, value] : parameters) {
    if (index == kSceneStateParameterCount) break;
    CopyNameField(record->parameters[index].key, kSceneStateFieldSize, key);
    CopyNameField(record->parameters[index].value, kSceneStateFieldSize, value);
    ++index;
  }
  return 1;
}

// The old state is cleared before the record is checked, so a null record or one of another size
// gives 0 and leaves the scene without slot picture and overrides.
int qn3D_Scene::RestoreState(const qn3D_SceneState* record) {
  SetTextureSlot(0, nullptr);
  // The entries go with their overrides: one left in the map would be saved
  // again by WriteState though nothing applies it any more, and restoring
  // that save would bring back an override the player never saw.
  for (const auto& entry : parameters) ClearOverride(entry.first);
  parameters.clear();
  if (!record || record->size != kSceneStateSize) return 0;
  const std::string path = StateFieldText(record->texture_path, kSceneStateFieldSize);
  if (!path.empty()) SetTextureSlot(0, path.c_str());
  for (const qn3D_SceneStateParameter& entry : record->parameters) {
    const std::string key = StateFieldText(entry.key, kSceneStateFieldSize);
    if (key.empty()) continue;
    const std::string value = StateFieldText(entry.value, kSceneStateFieldSize);
    const size_t colon = key.find(':');
    const std::string model = key.substr(0, colon);
    const std::string part = colon == std::string::npos ? std::string() : key.substr(colon + 1);
    SetParameter(model.c_str(), part.c_str(), value.c_str());
  }
  return 1;
}
