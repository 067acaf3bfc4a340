/*
 * Manages how long shared library objects live and turns camera and light instances into what
 * drawing needs. An instance takes a count of its object when constructed and gives it back when
 * destroyed, so one geometry or light can serve several nodes. PrepareView pulls the owning node
 * up to date, then rebuilds the view and projection matrices only as far as the changed flags ask.
 * ToDirect3DLight depends on its caller to pass a world matrix that is already current.
 */
#include "model3d/library_objects.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "core/text_field.h"
#include "graphics/d3d_device.h"
#include "model3d/direct3d_light.h"
#include "model3d/obj_node.h"
#include "platform/gfx/resource.h"

void CopyNameField(char* field, size_t capacity, const std::string& text) {
  qn::CopySjisBounded(field, capacity, text);
}

void qn3D_DataBase::SetNames(const std::string& object_id, const std::string& model_name) {
  CopyNameField(id, sizeof id, object_id);
  CopyNameField(model, sizeof model, model_name);
}

// A new object starts at 0 counts, so a Release without an earlier AddRef also deletes it. The
// object must be on the heap, and the caller must not touch it afterwards.
void qn3D_DataBase::Release() {
  if (--use_count <= 0) delete this;
}

qn3D_VertexBuffer::~qn3D_VertexBuffer() {
  if (buffer) buffer->Release();
}

qn3D_IndexBuffer::~qn3D_IndexBuffer() {
  if (buffer) buffer->Release();
}

qn3D_Geometry::~qn3D_Geometry() {
  for (qn3D_PrimitiveGroup& group : groups) {
    delete group.vertex_buffer;
    delete group.index_buffer;
  }
}

qn3D_Controller::~qn3D_Controller() {
  // The controller holds a count of its geometry, so a geometry read only
  // for a skin goes with it.
  if (geometry) {
    // The geometry may outlive this controller through other instances, so its back pointer is
    // cleared before the count is dropped; after Release the geometry may be gone.
    geometry->controller = nullptr;
    geometry->Release();
  }
}

// Sorts a list of positions rather than the weights, so that weights and joints are rearranged
// alike. Weights 0.1, 0.4, 0.1, 0.3, 0.1 give the order 1, 3, 0, 2, 4; the stable sort keeps equal
// weights in their first order. There must be a joint for each weight.
void qn3D_SkinInfluence::SortIfMany() {
  if (weights.size() < 5) return;
  std::vector<size_t> order(weights.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return weights[a] > weights[b]; });
  std::vector<float> sorted_weights;
  std::vector<int> sorted_joints;
  for (size_t i : order) {
    sorted_weights.push_back(weights[i]);
    sorted_joints.push_back(joints[i]);
  }
  weights.swap(sorted_weights);
  joints.swap(sorted_joints);
}

qn3D_Instance::qn3D_Instance(int type_code, qn3D_DataBase* instantiated)
    : qn3D_DataBase(type_code), object(instantiated) {
  if (object) object->AddRef();
}

qn3D_Instance::~qn3D_Instance() {
  if (object) object->Release();
}

// The copy shares the geometry under a count of its own. It starts without a node and with a fresh
// player.
qn3D_Instance* qn3D_InstanceGeometry::Clone() const { return new qn3D_InstanceGeometry(geometry()); }

qn3D_Instance* qn3D_InstanceLight::Clone() const { return new qn3D_InstanceLight(light()); }

qn3D_InstanceCamera::qn3D_InstanceCamera(qn3D_Camera* c) : qn3D_Instance(kCamera, c) {
  pf::MatrixIdentity(&view);
  pf::MatrixIdentity(&projection);
  if (qnD3DDevice* device = qnD3DDevice::Instance()) device->GetViewportSize(&viewport_width, &viewport_height);
}

qn3D_Instance* qn3D_InstanceCamera::Clone() const {
  auto* copy = new qn3D_InstanceCamera(camera());
  // The copied matrices serve only until the copy is prepared: its changed flag starts at 1, so
  // the first PrepareView with a node and a lens rebuilds both.
  copy->view = view;
  copy->projection = projection;
  copy->eye = eye;
  copy->target = target;
  copy->up = up;
  return copy;
}

void qn3D_InstanceCamera::PrepareView(uint32_t time, pf::Matrix* view_out, pf::Matrix* projection_out) {
  bool view_changed = true;
  // A set changed flag skips the node's update and uses its world vectors as they stand. When the
  // node does recompute, its Update sets this instance's changed flag too, so the projection is
  // rebuilt along with the view.
  if (!changed && node) view_changed = node->Update(time, 0) != 0;
  if (view_changed && node) {
    eye = {node->world_translation[0], node->world_translation[1], node->world_translation[2]};
    target = {node->world_look_at[0], node->world_look_at[1], node->world_look_at[2]};
    up = {node->world_up[0], node->world_up[1], node->world_up[2]};
    pf::MatrixLookAtRH(&view, &eye, &target, &up);
  }
  uint32_t width = viewport_width, height = viewport_height;
  if (qnD3DDevice* device = qnD3DDevice::Instance()) device->GetViewportSize(&width, &height);
  if (width != viewport_width || height != viewport_height) {
    viewport_width = width, viewport_height = height;
    changed = 1;
  }
  qn3D_Camera* lens = camera();
  if (lens && (changed || lens->changed || playing)) {
    // The animation writes to this local copy, so the camera object shared with other instances
    // keeps its own angle.
    float fov_y = lens->fov_y;
    // A viewport of no height (none yet) keeps a square picture instead of
    // dividing by zero.
    const float aspect = height ? float(width) / float(height) : 1.0f;
    if (!player.HasNothingToPlay()) {
      qn3D_AnmTargets targets;
      targets.fov_y = &fov_y;
      playing = player.Evaluate(targets, time);
    }
    pf::MatrixPerspectiveFovRH(&projection, fov_y, aspect, lens->z_near, lens->z_far);
    lens->changed = 0;
  }
  if (view_out) *view_out = view;
  if (projection_out) *projection_out = projection;
  changed = 0;
}

int ToDirect3DLight(const qn3D_InstanceLight& instance, const pf::Matrix& world, qn3D_D3DLight* record,
                    float ambient_colour[4]) {
  const qn3D_Light* light = instance.light();
  if (!light) return kLightNone;
  if (light->type == qn3D_Light::kAmbient) {
    if (ambient_colour) std::copy(light->colour, light->colour + 4, ambient_colour);
    return kLightAmbientColour;
  }
  // A missing record matters only from here on, since an ambient light never needs one.
  if (light->type < qn3D_Light::kDirectional || light->type > qn3D_Light::kSpot || !record) return kLightNone;
  *record = qn3D_D3DLight();
  std::copy(light->colour, light->colour + 4, record->diffuse);
  const float white[4] = {1, 1, 1, 0};
  std::copy(white, white + 4, record->specular);
  std::copy(white, white + 4, record->ambient);
  record->falloff = light->falloff_exponent;
  // A light shines along its own negative z axis. The w of 0 keeps the matrix's translation out of
  // the result, so only rotation and scale act on the direction.
  const pf::Vector4 ahead{0, 0, -1, 0};
  pf::Vector4 direction;
  pf::Vec4Transform(&direction, &ahead, &world);
  if (light->type == qn3D_Light::kDirectional) {
    record->type = qn3D_D3DLight::kDirectional;
  } else {
    record->type = light->type == qn3D_Light::kSpot ? qn3D_D3DLight::kSpot : qn3D_D3DLight::kPoint;
    for (int a = 0; a < 3; ++a) {
      // Vectors are rows here, so the world position stands in the fourth row of the matrix.
      record->position[a] = world.m[3][a];
      record->attenuation[a] = light->attenuation[a];
    }
    record->range = 10000.0f;
  }
  if (light->type != qn3D_Light::kPoint) {
    record->direction[0] = direction.x, record->direction[1] = direction.y, record->direction[2] = direction.z;
  }
  // Both cone angles get the same value, so the record has no separate inner cone.
  if (light->type == qn3D_Light::kSpot) record->theta = record->phi = light->falloff_angle;
  return kLightRecord;
}
