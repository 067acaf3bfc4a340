// The shared objects a model's libraries become (geometry, material,
// effect, light, camera, skin controller) and the instances through which
// nodes use them. Geometry, lights, cameras and controllers live by use
// count: each instance holds one count and the last release deletes the
// object. Effects and materials belong to the scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model3d/anm.h"
#include "platform/gfx/d3dx_quaternion.h"

namespace pf {
class VertexBuffer8;
class IndexBuffer8;
}  // namespace pf

class qn3D_ObjNode;

inline constexpr size_t kNameFieldSize = 64;
inline constexpr size_t kShaderNameSize = 32;

// Copies text into a fixed field, cut so that it always ends with its NUL.
void CopyNameField(char* field, size_t capacity, const std::string& text);

class qn3D_DataBase {
 public:
  explicit qn3D_DataBase(int type_code) : type(type_code) {}
  virtual ~qn3D_DataBase() = default;
  qn3D_DataBase(const qn3D_DataBase&) = delete;
  qn3D_DataBase& operator=(const qn3D_DataBase&) = delete;

  void SetNames(const std::string& object_id, const std::string& model_name);
  void AddRef() { ++use_count; }
  // Drops one count; at 0 or below the object deletes itself.
  void Release();

  char id[kNameFieldSize] = {};
  char model[kNameFieldSize] = {};
  int use_count = 0;
  int type;
};

// ---- library objects

struct qn3D_Light : qn3D_DataBase {
  enum Type { kAmbient = 1, kDirectional = 2, kPoint = 3, kSpot = 4 };
  qn3D_Light() : qn3D_DataBase(kPoint) {}
  float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  // A spot light without a falloff angle lights its whole half space.
  float falloff_angle = 3.1415927f;
  float falloff_exponent = 0.0f;
  float attenuation[3] = {1.0f, 0.0f, 0.0f};
};

inline constexpr float kDefaultFieldOfViewY = 36.0f * 3.1415927f / 180.0f;

struct qn3D_Camera : qn3D_DataBase {
  qn3D_Camera() : qn3D_DataBase(0) {}
  float fov_x = 0.0f;
  float fov_y = kDefaultFieldOfViewY;
  float aspect = 1.3333334f;
  float z_near = 1.0f;
  float z_far = 10000.0f;
  float mag_x = 0.0f, mag_y = 0.0f;
  int changed = 1;
};

struct qn3D_VertexBuffer {
  ~qn3D_VertexBuffer();
  pf::VertexBuffer8* buffer = nullptr;  // null while no device stands
  uint32_t vertex_count = 0;
  uint32_t fvf = 0;
  uint32_t stride = 0;
  std::vector<float> vertices;  // vertex_count x stride bytes
};

struct qn3D_IndexBuffer {
  ~qn3D_IndexBuffer();
  pf::IndexBuffer8* buffer = nullptr;
  uint32_t index_count = 0;
  std::vector<uint16_t> indices;
};

struct qn3D_PrimitiveGroup {
  qn3D_VertexBuffer* vertex_buffer = nullptr;
  qn3D_IndexBuffer* index_buffer = nullptr;
  char symbol[kNameFieldSize] = {};
};

struct qn3D_Controller;

struct qn3D_Geometry : qn3D_DataBase {
  qn3D_Geometry() : qn3D_DataBase(0) {}
  ~qn3D_Geometry() override;
  std::vector<qn3D_PrimitiveGroup> groups;
  qn3D_Controller* controller = nullptr;
};

struct qn3D_Effect : qn3D_DataBase {
  qn3D_Effect() : qn3D_DataBase(0) {}
  char shader_name[kShaderNameSize] = "Common";
  float emission[4] = {0, 0, 0, 1};
  float ambient[4] = {0, 0, 0, 1};
  float diffuse[4] = {0, 0, 0, 1};
  float specular[4] = {0, 0, 0, 1};
  float shininess = 40.0f;
  float transparency = 1.0f;
  float reflective[4] = {0, 0, 0, 0};
  float transparent[4] = {0, 0, 0, 0};
  float reflectivity = 0.0f;
  float index_of_refraction = 0.0f;
  std::vector<std::string> textures;
};

struct qn3D_Material : qn3D_DataBase {
  qn3D_Material() : qn3D_DataBase(0) {}
  char shader_name[kShaderNameSize] = "Common";
  char shader_override[kShaderNameSize] = {};
  float emission[4] = {0, 0, 0, 1};
  float ambient[4] = {0.25f, 0.25f, 0.25f, 1.0f};
  float diffuse[4] = {1, 1, 1, 1};
  float specular[4] = {0.95f, 0.95f, 0.95f, 1.0f};
  float shininess = 40.0f;
  float reflectivity = 0.0f;
  qn3D_Effect* effect = nullptr;

  // The effect's values when there is one, else the material's own.
  const float* Emission() const { return effect ? effect->emission : emission; }
  const float* Ambient() const { return effect ? effect->ambient : ambient; }
  const float* Diffuse() const { return effect ? effect->diffuse : diffuse; }
  const float* Specular() const { return effect ? effect->specular : specular; }
  float Reflectivity() const { return effect ? effect->reflectivity : reflectivity; }
  float* MutableDiffuse() { return effect ? effect->diffuse : diffuse; }
  const char* ShaderName() const { return shader_override[0] ? shader_override : shader_name; }
  size_t TextureCount() const { return effect ? effect->textures.size() : 0; }
  const char* TextureName(size_t i) const {
    return effect && i < effect->textures.size() ? effect->textures[i].c_str() : nullptr;
  }
};

struct qn3D_SkinInfluence {
  std::vector<float> weights;
  std::vector<int> joints;
  size_t Count() const { return weights.size(); }
  // With 5 influences or more: largest weight first, joints moving along.
  void SortIfMany();
};

struct qn3D_JointName {
  char name[kNameFieldSize] = {};
  int value = 0;
};

struct qn3D_Controller : qn3D_DataBase {
  qn3D_Controller() : qn3D_DataBase(0) {}
  ~qn3D_Controller() override;
  std::string skin_source;
  float bind_shape[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<qn3D_JointName> joints;
  int joint_names_are_ids = 0;                 // 1: from an IDREF_array, 0: from a Name_array
  std::vector<qn3D_SkinInfluence> influences;  // per vertex
  std::vector<pf::Matrix> inverse_bind;        // per joint, row-vector layout
  std::vector<pf::Matrix> joint_matrices;      // per joint, filled by the draw
  std::vector<pf::Matrix> skin_matrices;       // per joint, filled by the draw
  qn3D_Geometry* geometry = nullptr;           // counted by the controller
};

// ---- instances

class qn3D_Instance : public qn3D_DataBase {
 public:
  enum Type { kCamera = 1, kLight = 2, kGeometry = 4, kController = 5 };
  qn3D_Instance(int type_code, qn3D_DataBase* instantiated);
  ~qn3D_Instance() override;
  // A new instance on the same object, or null for kinds that cannot be copied.
  virtual qn3D_Instance* Clone() const = 0;

  qn3D_DataBase* object;  // counted by the instance
  qn3D_ObjNode* node = nullptr;
  qn3D_AnmPlayer player;
  int playing = 0;
  int changed = 1;
};

class qn3D_InstanceGeometry : public qn3D_Instance {
 public:
  explicit qn3D_InstanceGeometry(qn3D_Geometry* g) : qn3D_Instance(kGeometry, g) {}
  qn3D_Instance* Clone() const override;
  qn3D_Geometry* geometry() const { return static_cast<qn3D_Geometry*>(object); }
};

class qn3D_InstanceLight : public qn3D_Instance {
 public:
  explicit qn3D_InstanceLight(qn3D_Light* l) : qn3D_Instance(kLight, l) {}
  qn3D_Instance* Clone() const override;
  qn3D_Light* light() const { return static_cast<qn3D_Light*>(object); }
};

class qn3D_InstanceController : public qn3D_Instance {
 public:
  explicit qn3D_InstanceController(qn3D_Controller* c) : qn3D_Instance(kController, c) {}
  qn3D_Instance* Clone() const override { return nullptr; }
  qn3D_Controller* controller() const { return static_cast<qn3D_Controller*>(object); }
};

class qn3D_InstanceCamera : public qn3D_Instance {
 public:
  explicit qn3D_InstanceCamera(qn3D_Camera* c);
  qn3D_Instance* Clone() const override;
  qn3D_Camera* camera() const { return static_cast<qn3D_Camera*>(object); }
  // Updates the view from the node and the projection when anything it
  // depends on changed, and copies both out.
  void PrepareView(uint32_t time, pf::Matrix* view, pf::Matrix* projection);

  pf::Matrix view{};
  pf::Matrix projection{};
  pf::Vector3 eye{0, 0, 0}, target{0, 0, -1}, up{0, 1, 0};
  uint32_t viewport_width = 0, viewport_height = 0;
};
