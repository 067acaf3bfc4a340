// The node tree: each COLLADA node becomes a qn3D_ObjNode with its transform
// elements, its instances and its children.
//
// The tree is not a full matrix hierarchy: a child's world translation is
// its local translation plus the parent's world translation (the parent's
// rotation and scale do not move the child's origin), world scales multiply
// per axis, and rotations compose as quaternions, parent first.
#pragma once

#include <cstdint>
#include <vector>

#include "model3d/anm.h"
#include "model3d/library_objects.h"
#include "platform/gfx/d3dx_quaternion.h"

enum qnTransformKind {
  kTransformRotate = 0,
  kTransformTranslate,
  kTransformLookAt,
  kTransformMatrix,
  kTransformScale,
  kTransformSkew,
  kTransformNone
};

inline constexpr size_t kTransformSidSize = 256;

struct qn3D_Transform {
  int kind = kTransformNone;
  // rotate: axis x, y, z, angle (radians); translate and scale: x, y, z;
  // look-at: eye (0-2), target (4-6), up (8-10); matrix: row-vector layout.
  float data[16] = {};
  char sid[kTransformSidSize] = {};
};

// Script-set adjustment of a node (offset, scale, rotation).
struct qn3D_NodeAdjust {
  float offset[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
  pf::Quaternion rotation{0, 0, 0, 1};
};

class qn3D_Orient {
 public:
  virtual ~qn3D_Orient();
  void AddTransform(qn3D_Transform* transform);
  // Rebuilds the local values from the transforms when dirty; true when it ran.
  bool RebuildIfDirty();

  std::vector<qn3D_Transform*> transforms;  // owned
  float translation[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
  float angles[3] = {0, 0, 0};
  pf::Quaternion rotation{0, 0, 0, 1};
  float look_at[3] = {0, 0, -1};
  float up[3] = {0, 1, 0};
  int dirty = 1;
};

class qn3D_ObjNode : public qn3D_Orient {
 public:
  qn3D_ObjNode() = default;
  // Deletes the instances, the transforms and the whole child chain.
  ~qn3D_ObjNode() override;
  qn3D_ObjNode(const qn3D_ObjNode&) = delete;
  qn3D_ObjNode& operator=(const qn3D_ObjNode&) = delete;

  void AddInstance(qn3D_Instance* instance);
  static void LinkChild(qn3D_ObjNode* parent, qn3D_ObjNode* child);
  // Takes the node out of its parent's child chain (the child count stays).
  void Unlink();

  // Depth first: this node, its children, then its next siblings.
  qn3D_ObjNode* Find(const char* node_name, const char* model_name);
  bool Contains(const qn3D_ObjNode* node) const;
  qn3D_DataBase* FindInstanceObject(int instance_type, const char* object_id, const char* model_name, bool descend,
                                    bool follow_siblings) const;
  // Calls `visit` for this node and every node below it.
  template <typename Visit>
  void ForEachInSubtree(Visit&& visit) {
    visit(this);
    for (qn3D_ObjNode* child = first_child; child; child = child->next) child->ForEachInSubtree(visit);
  }

  int IsVisibleInTree() const;
  int Update(uint32_t time, int force);
  int NeedsUpdate() const;

  void SetVisible(int flag) { visible = flag, changed = 1; }
  void SetSecondPass(int flag) { second_pass = flag, changed = 1; }
  void SetShaderName(const char* text);
  void SetShaderOverride(const char* text);
  void SetAdjust(const qn3D_NodeAdjust& adjust);

  void Play(int play, uint32_t start_time, int32_t length);
  int Seek(uint32_t time, int32_t position);
  int IsAnimating();
  int32_t AnimationPosition(uint32_t time) const { return player.Position(time); }

  char name[kNameFieldSize] = {};
  char id[kNameFieldSize] = {};
  char sid[kNameFieldSize] = {};
  char model[kNameFieldSize] = {};
  qn3D_ObjNode* next = nullptr;
  qn3D_ObjNode* previous = nullptr;
  qn3D_ObjNode* parent = nullptr;
  qn3D_ObjNode* first_child = nullptr;
  int child_count = 0;
  std::vector<qn3D_Instance*> instances;  // owned
  pf::Matrix world_matrix{};
  float current_translation[3] = {0, 0, 0};
  float current_scale[3] = {1, 1, 1};
  pf::Quaternion current_rotation{0, 0, 0, 1};
  qn3D_NodeAdjust adjust;
  float world_translation[3] = {0, 0, 0};
  float world_scale[3] = {1, 1, 1};
  pf::Quaternion world_rotation{0, 0, 0, 1};
  float world_look_at[3] = {0, 0, -1};
  float world_up[3] = {0, 1, 0};
  qn3D_AnmPlayer player;
  int playing = 0;
  uint32_t last_time = 0;
  int changed = 1;
  char shader_name[kShaderNameSize] = {};
  char shader_override[kShaderNameSize] = {};
  int visible = 1;
  int second_pass = 0;
  // How many times this node's world values were computed (for the redraw
  // test's users and for checks that unchanged nodes are skipped).
  uint32_t recompute_count = 0;
};
