/*
 * Keeps the tree of scene nodes and works out where each node stands in the world. Transforms are
 * folded into local values, then Update lays animation over them, joins them with the parent's
 * world values and the node's adjustment, and passes the result down to the children. Setters,
 * Play and Seek mostly just raise flags, and the next Update does the work. A node owns its
 * transforms, instances and children, while parent and sibling pointers are plain links.
 */
#include "model3d/obj_node.h"

#include <cstring>

#include "platform/os/ascii_case.h"

namespace {

// Null counts as empty text, so a null name matches a node whose name is empty.
bool SameNameNoCase(const char* a, const char* b) { return pf::EqualIgnoringAsciiCase(a ? a : "", b ? b : ""); }

pf::Quaternion AxisQuaternion(int axis, float angle) {
  pf::Vector3 v{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
  pf::Quaternion q;
  pf::QuaternionRotationAxis(&q, &v, angle);
  return q;
}

void RotateByQuaternion(float out[3], const float v[3], const pf::Quaternion& q) {
  pf::Vector3 in{v[0], v[1], v[2]}, result;
  pf::Vec3Rotate(&result, &in, &q);
  out[0] = result.x, out[1] = result.y, out[2] = result.z;
}

}  // namespace

qn3D_Orient::~qn3D_Orient() {
  for (qn3D_Transform* transform : transforms) delete transform;
}

// The transform passes to this object, which deletes it in the destructor, so it must come from
// new.
void qn3D_Orient::AddTransform(qn3D_Transform* transform) {
  transforms.push_back(transform);
  dirty = 1;
}

// Starts again from default values and applies the list in order. The dirty flag stays set here;
// Update clears it once the world values are done.
bool qn3D_Orient::RebuildIfDirty() {
  if (!dirty) return false;
  const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1}, ahead[3] = {0, 0, -1}, upward[3] = {0, 1, 0};
  std::memcpy(translation, zero, sizeof translation);
  std::memcpy(scale, one, sizeof scale);
  std::memcpy(angles, zero, sizeof angles);
  std::memcpy(look_at, ahead, sizeof look_at);
  std::memcpy(up, upward, sizeof up);
  for (const qn3D_Transform* t : transforms) {
    const float* d = t->data;
    switch (t->kind) {
      case kTransformRotate:
        // Only positive axis-aligned rotations count; a later rotate of an
        // axis replaces an earlier one.
        for (int a = 0; a < 3; ++a) {
          if (d[a] > 0.0f) angles[a] = d[3];
        }
        break;
      case kTransformTranslate:
        // Repeated translations add up and repeated scales multiply: steps of 2 and 3 along an
        // axis give 5, scales of 2 and 3 give 6.
        for (int a = 0; a < 3; ++a) translation[a] += d[a];
        break;
      case kTransformLookAt:
        for (int a = 0; a < 3; ++a) {
          translation[a] += d[a];
          look_at[a] += d[4 + a];
          up[a] = d[8 + a];
        }
        break;
      case kTransformScale:
        for (int a = 0; a < 3; ++a) scale[a] *= d[a];
        break;
      default: break;
    }
  }
  pf::QuaternionIdentity(&rotation);
  // The axes are always combined in the order x, y, z, whatever order the rotations had in the
  // list.
  for (int a = 0; a < 3; ++a) {
    const pf::Quaternion q = AxisQuaternion(a, angles[a]);
    pf::QuaternionMultiply(&rotation, &rotation, &q);
  }
  return true;
}

// Deleting a node does not take it out of its parent's chain, so a node deleted by itself must be
// unlinked first.
qn3D_ObjNode::~qn3D_ObjNode() {
  for (qn3D_Instance* instance : instances) delete instance;
  // The chain is deleted in a loop: a long row of siblings must not nest.
  qn3D_ObjNode* child = first_child;
  while (child) {
    qn3D_ObjNode* following = child->next;
    child->next = nullptr;
    delete child;
    child = following;
  }
}

void qn3D_ObjNode::AddInstance(qn3D_Instance* instance) {
  instance->node = this;
  instances.push_back(instance);
}

void qn3D_ObjNode::LinkChild(qn3D_ObjNode* parent, qn3D_ObjNode* child) {
  child->parent = parent;
  child->previous = nullptr;
  // New children go to the front, so walking the chain meets the last linked child first. The
  // child must not be in another chain, because its old links are overwritten.
  child->next = parent->first_child;
  if (parent->first_child) parent->first_child->previous = child;
  parent->first_child = child;
  ++parent->child_count;
}

void qn3D_ObjNode::Unlink() {
  if (parent && parent->first_child == this) {
    parent->first_child = next;
    if (next) next->previous = nullptr;
  } else if (previous) {
    previous->next = next;
    if (next) next->previous = previous;
  }
  next = previous = nullptr;
}

// Searches depth first: this node, everything below it, then the siblings after it. Siblings
// before the starting node are not seen, and the first match wins.
qn3D_ObjNode* qn3D_ObjNode::Find(const char* node_name, const char* model_name) {
  for (qn3D_ObjNode* node = this; node; node = node->next) {
    if (SameNameNoCase(node->name, node_name) && SameNameNoCase(node->model, model_name)) return node;
    if (node->first_child) {
      if (qn3D_ObjNode* found = node->first_child->Find(node_name, model_name)) return found;
    }
  }
  return nullptr;
}

bool qn3D_ObjNode::Contains(const qn3D_ObjNode* node) const {
  if (node == this) return true;
  for (const qn3D_ObjNode* child = first_child; child; child = child->next) {
    if (child->Contains(node)) return true;
  }
  return false;
}

// The sibling flag governs the starting level only; further down, siblings are always searched.
// Unlike Find, the comparison is case-sensitive and takes no null names.
qn3D_DataBase* qn3D_ObjNode::FindInstanceObject(int instance_type, const char* object_id, const char* model_name,
                                                bool descend, bool follow_siblings) const {
  for (const qn3D_ObjNode* node = this; node; node = follow_siblings ? node->next : nullptr) {
    for (const qn3D_Instance* instance : node->instances) {
      const qn3D_DataBase* object = instance->object;
      if (instance->type == instance_type && object && std::strcmp(object->id, object_id) == 0 &&
          std::strcmp(object->model, model_name) == 0) {
        return instance->object;
      }
    }
    if (descend && node->first_child) {
      if (qn3D_DataBase* found =
              node->first_child->FindInstanceObject(instance_type, object_id, model_name, true, true))
        return found;
    }
  }
  return nullptr;
}

int qn3D_ObjNode::IsVisibleInTree() const {
  for (const qn3D_ObjNode* node = this; node; node = node->parent) {
    if (!node->visible) return 0;
  }
  return 1;
}

// Looks for pending work without doing it, stopping at the first node that has some.
int qn3D_ObjNode::NeedsUpdate() const {
  if (changed || playing || dirty) return 1;
  for (const qn3D_ObjNode* child = first_child; child; child = child->next) {
    if (child->NeedsUpdate()) return 1;
  }
  return 0;
}

// Returns nonzero when this node or one below it was recomputed. The force argument is how a
// parent tells its children that its own world values have moved.
int qn3D_ObjNode::Update(uint32_t time, int force) {
  const bool rebuilt = RebuildIfDirty();
  if (!rebuilt && !changed && !force) {
    int result = 0;
    // A still node must visit its children, as one of them may have changed alone. If this node
    // turns out to be playing, they are updated again further down, against its new position.
    for (qn3D_ObjNode* child = first_child; child; child = child->next) result |= child->Update(time, 0);
    if (!playing) return result;
    if (player.HasNothingToPlay()) {
      playing = 0;
      return result;
    }
  }
  ++recompute_count;
  // Each pass starts from the local values, so neither animation nor the parent's share builds up
  // from frame to frame.
  std::memcpy(current_translation, translation, sizeof translation);
  std::memcpy(current_scale, scale, sizeof scale);
  current_rotation = rotation;
  std::memcpy(world_look_at, look_at, sizeof look_at);
  std::memcpy(world_up, up, sizeof up);
  if (!player.HasNothingToPlay()) {
    // The player gets a copy, because the node's own angles must remain the starting point for the
    // next pass.
    float angle_copy[3] = {angles[0], angles[1], angles[2]};
    qn3D_AnmTargets targets;
    targets.translation = current_translation;
    targets.scale = current_scale;
    targets.angles = angle_copy;
    targets.rotation = &current_rotation;
    targets.look_at = world_look_at;
    targets.up = world_up;
    if (playing) {
      playing = player.Evaluate(targets, time);
      last_time = time;
    } else {
      // A stopped node is evaluated at the last time it played, which holds its pose when
      // something else forces a recompute.
      player.Evaluate(targets, last_time);
    }
  }
  if (parent) {
    for (int a = 0; a < 3; ++a) {
      current_translation[a] += parent->world_translation[a];
      current_scale[a] *= parent->world_scale[a];
    }
    pf::QuaternionMultiply(&current_rotation, &parent->world_rotation, &current_rotation);
  }
  float moved[3];
  // The offset is turned by the node's rotation, so it moves the node along its own axes rather
  // than the world's.
  RotateByQuaternion(moved, adjust.offset, current_rotation);
  for (int a = 0; a < 3; ++a) {
    world_translation[a] = current_translation[a] + moved[a];
    world_scale[a] = adjust.scale[a] * current_scale[a];
  }
  pf::QuaternionMultiply(&world_rotation, &adjust.rotation, &current_rotation);
  // Up to here both vectors are still local. The target is turned and then moved to become a point
  // in the world, while up is only turned and remains a direction.
  float local_target[3], local_up[3];
  std::memcpy(local_target, world_look_at, sizeof local_target);
  std::memcpy(local_up, world_up, sizeof local_up);
  RotateByQuaternion(moved, local_target, world_rotation);
  for (int a = 0; a < 3; ++a) world_look_at[a] = world_translation[a] + moved[a];
  RotateByQuaternion(world_up, local_up, world_rotation);
  const pf::Vector3 s{world_scale[0], world_scale[1], world_scale[2]};
  const pf::Vector3 t{world_translation[0], world_translation[1], world_translation[2]};
  pf::MatrixScaleRotateTranslate(&world_matrix, &s, &world_rotation, &t);
  for (qn3D_ObjNode* child = first_child; child; child = child->next) child->Update(time, 1);
  // Tells the instances that their node moved; a camera rebuilds its matrices on this flag.
  for (qn3D_Instance* instance : instances) instance->changed = 1;
  dirty = 0;
  changed = 0;
  return 1;
}

void qn3D_ObjNode::SetShaderName(const char* text) {
  CopyNameField(shader_name, sizeof shader_name, text ? text : "");
  changed = 1;
}

void qn3D_ObjNode::SetShaderOverride(const char* text) {
  CopyNameField(shader_override, sizeof shader_override, text ? text : "");
  changed = 1;
}

void qn3D_ObjNode::SetAdjust(const qn3D_NodeAdjust& value) {
  adjust = value;
  changed = 1;
}

// Applies to the whole subtree. An instance is marked as playing only when its player has
// something to play, whereas the node takes the flag as given and Update drops it if there is
// nothing.
void qn3D_ObjNode::Play(int play, uint32_t start_time, int32_t length) {
  playing = play;
  changed = 1;
  if (play) player.Start(start_time, length);
  for (qn3D_Instance* instance : instances) {
    if (play) {
      instance->player.Start(start_time, length);
      instance->changed = 1;
      if (!instance->player.HasNothingToPlay()) instance->playing = 1;
    } else {
      instance->playing = 0;
    }
  }
  for (qn3D_ObjNode* child = first_child; child; child = child->next) child->Play(play, start_time, length);
}

// Moves the players of the whole subtree; the pose follows at the next Update. The result is
// always 0.
int qn3D_ObjNode::Seek(uint32_t time, int32_t position) {
  changed = 1;
  player.Seek(time, position);
  for (qn3D_Instance* instance : instances) instance->player.Seek(time, position);
  for (qn3D_ObjNode* child = first_child; child; child = child->next) child->Seek(time, position);
  return 0;
}

// Besides answering, this clears the flag of instances whose player has run out. The results are
// joined with |=, which never skips a call, so the whole subtree is tidied even after a playing
// node is found.
int qn3D_ObjNode::IsAnimating() {
  int animating = playing;
  for (qn3D_Instance* instance : instances) {
    if (instance->playing && instance->player.HasNothingToPlay()) instance->playing = 0;
    animating |= instance->playing;
  }
  for (qn3D_ObjNode* child = first_child; child; child = child->next) animating |= child->IsAnimating();
  return animating ? 1 : 0;
}
