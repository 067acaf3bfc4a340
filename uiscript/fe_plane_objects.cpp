/*
 * Holds the placement, colour, size and priority of plane objects and works out their world values
 * from the PLANE objects above them. Values come in from script lines through SetUpFromParameters
 * and from motions through AdvanceOwnMotion. The setters store a value and mark the object as
 * changed, or ask for a rebuild when the size is set. WriteMotionState and AdvanceOwnMotion are a
 * pair: one copies the fields into the motion's base state, the other copies the working state
 * back. World values are computed anew at each call.
 */
#include "uiscript/fe_plane_objects.h"

#include <cstring>
#include <vector>

#include "script/script_object_set.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_param_record.h"

namespace {

// The PLANE ancestors of a plane, nearest first. A tree has no cycles, so
// the walk ends at the first parent that is no PLANE.
std::vector<const qnFEScriptObjPlane*> PlaneAncestors(const qnFEScriptObjBase* object) {
  // The object itself is not in the chain; callers start from its own values and add the
  // ancestors.
  std::vector<const qnFEScriptObjPlane*> chain;
  for (const qnFEScriptObjBase* at = object->parent(); at && at->type() == kFEObjPlane; at = at->parent())
    chain.push_back(static_cast<const qnFEScriptObjPlane*>(at));
  return chain;
}

}  // namespace

namespace qn::fe {

qnFEMatrix4 IdentityMatrix() {
  return {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
}

// Matrices are stored row by row, so element 6 is row 1, column 2. The order of the factors
// matters, and the result is built apart from both, so a caller may assign it to one of them.
qnFEMatrix4 MultiplyMatrices(const qnFEMatrix4& a, const qnFEMatrix4& b) {
  qnFEMatrix4 product{};
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + column];
      product[row * 4 + column] = sum;
    }
  return product;
}

qnFEScriptObjCPlane* AsCPlane(qnFEScriptObjBase* object) {
  // static_cast checks nothing at run time, so the type value is the only proof that the cast
  // fits. Null gives null.
  return object && IsPlaneFamily(object->type()) ? static_cast<qnFEScriptObjCPlane*>(object) : nullptr;
}

qnFEScriptObjPlane* AsPlane(qnFEScriptObjBase* object) {
  return object && object->type() == kFEObjPlane ? static_cast<qnFEScriptObjPlane*>(object) : nullptr;
}

const qnFEScriptObjCPlane* AsCPlane(const qnFEScriptObjBase* object) {
  // The const is cast away only to share the test above; nothing is written through the pointer.
  return AsCPlane(const_cast<qnFEScriptObjBase*>(object));
}

const qnFEScriptObjPlane* AsPlane(const qnFEScriptObjBase* object) {
  return AsPlane(const_cast<qnFEScriptObjBase*>(object));
}

}  // namespace qn::fe

// --- qnFEScriptObjCPlane ---

qnFEScriptObjCPlane::qnFEScriptObjCPlane(qnFEScriptObjBase* parent) : qnFEScriptObjBase(parent) {
  SetType(kFEObjCPlane);
}

void qnFEScriptObjCPlane::SetVector(qnFEVector4* field, const qnFEVector4& value) {
  // An equal value returns early, so setting the same vector again does not mark the object as
  // changed.
  if (*field == value) return;
  *field = value;
  SetChanged(1);
}

void qnFEScriptObjCPlane::SetMatrix(const qnFEMatrix4& matrix) {
  // Compares bytes and not numbers, so 0.0 and -0.0 count as different.
  if (std::memcmp(matrix.data(), matrix_.data(), sizeof matrix_) == 0) return;
  matrix_ = matrix;
  SetChanged(1);
}

void qnFEScriptObjCPlane::SetPlaneSize(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  SetRebuild(1);
}

void qnFEScriptObjCPlane::SetPriority(int32_t priority) {
  priority_ = priority;
  SetChanged(1);
}

void qnFEScriptObjCPlane::SetColour(uint32_t colour) {
  colour_ = colour;
  SetChanged(1);
}

void qnFEScriptObjCPlane::SetShown(int32_t shown) {
  if (shown == shown_) return;
  shown_ = shown;
  SetChanged(1);
}

// Adds up positions alone: x 10 inside a PLANE at x 100 gives 110, with no scale or rotation of
// the ancestors applied.
qnFEVector4 qnFEScriptObjCPlane::GetWorldPosition() const {
  qnFEVector4 world = position_;
  for (const qnFEScriptObjPlane* plane : PlaneAncestors(this))
    for (int i = 0; i < 4; ++i) world[i] += plane->position()[i];
  return world;
}

qnFEVector4 qnFEScriptObjCPlane::GetWorldScale() const {
  // Every PLANE ancestor multiplies x, y and z. w is the parent's w, and the
  // outermost plane's is 0, so w is 0 for every plane.
  qnFEVector4 world = scale_;
  world[3] = 0.0f;
  for (const qnFEScriptObjPlane* plane : PlaneAncestors(this))
    for (int i = 0; i < 3; ++i) world[i] *= plane->scale()[i];
  return world;
}

qnFEVector4 qnFEScriptObjCPlane::GetWorldRotation() const {
  qnFEVector4 world = rotation_;
  for (const qnFEScriptObjPlane* plane : PlaneAncestors(this))
    for (int i = 0; i < 4; ++i) world[i] += plane->rotation()[i];
  return world;
}

qnFEMatrix4 qnFEScriptObjCPlane::GetParentMatrix() const {
  // parent matrix = grandparent's parent matrix x parent's matrix, so the
  // product runs from the outermost PLANE ancestor to the nearest.
  const std::vector<const qnFEScriptObjPlane*> chain = PlaneAncestors(this);
  qnFEMatrix4 product = qn::fe::IdentityMatrix();
  // The chain is nearest first, so it is walked backwards: identity x outermost x ... x nearest.
  // The object's own matrix is not included, and with no PLANE ancestor the result is the
  // identity.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) product = qn::fe::MultiplyMatrices(product, (*it)->matrix());
  return product;
}

// Applies the values whose flags are set and leaves the other fields alone.
void qnFEScriptObjCPlane::SetUpFromParameters(const qnFEScriptParamRecord& record) {
  const uint32_t flags = record.flags;
  if (flags & (kFEParamFlagPosX | kFEParamFlagPosY | kFEParamFlagPosZ)) {
    // Starts from the current position so that axes the line left out survive: (5, 6, 7) with only
    // x given as 9 becomes (9, 6, 7).
    qnFEVector4 value = position_;
    const uint32_t bits[3] = {kFEParamFlagPosX, kFEParamFlagPosY, kFEParamFlagPosZ};
    for (int i = 0; i < 3; ++i)
      if (flags & bits[i]) value[i] = static_cast<float>(record.pos[i]);
    SetPosition(value);
  }
  if (flags & kFEParamFlagBase) {
    SetBasePoint({static_cast<float>(record.base[0]), static_cast<float>(record.base[1]),
                  static_cast<float>(record.base[2]), 0.0f});
  }
  if (flags & kFEParamFlagSize) SetPlaneSize(record.size[0], record.size[1]);
  if (flags & kFEParamFlagPri) SetPriority(record.pri);
  if (flags & kFEParamFlagDisp) SetShown(record.disp);
  // COLOR replaces all 32 bits, and BLEND below only the top byte: 0x11223344 with a BLEND of 128
  // becomes 0x80223344.
  if (flags & kFEParamFlagColor) SetColour(static_cast<uint32_t>(record.color));
  // After COLOR, so a line giving both keeps its BLEND as the opacity.
  if (flags & kFEParamFlagBlend)
    SetColour((colour_ & 0x00FFFFFFu) | (static_cast<uint32_t>(record.blend & 0xff) << 24));
}

void qnFEScriptObjCPlane::WriteMotionState() {
  qnMotionState state{};
  state.base[0] = base_[0];
  state.base[1] = base_[1];
  // The third base slot carries the priority here, not base_[2], and AdvanceOwnMotion takes the
  // priority back from it. As a float it is exact for whole numbers up to 16777216.
  state.base[2] = static_cast<float>(priority_);
  for (int i = 0; i < 3; ++i) {
    state.position[i] = position_[i];
    state.scale[i] = scale_[i];
    state.rotation[i] = rotation_[i];
  }
  // Copies by the size of the state's matrix, so that array and qnFEMatrix4 must keep the same
  // layout; the copy back in AdvanceOwnMotion relies on this too.
  std::memcpy(state.matrix, matrix_.data(), sizeof state.matrix);
  state.colour = colour_;
  motions().SetBaseState(state);
}

qnFEChannelState qnFEScriptObjCPlane::ChannelState() const {
  qnFEChannelState state;
  for (int i = 0; i < 3; ++i) {
    // Unlike the motion state, all three base values are the real base point here.
    state.base[i] = base_[i];
    state.position[i] = position_[i];
    state.rotation[i] = rotation_[i];
    state.scale[i] = scale_[i];
  }
  state.colour = colour_;
  return state;
}

int32_t qnFEScriptObjCPlane::AdvanceOwnMotion(uint32_t time) {
  // When the base class returns 0 no field is touched.
  if (!qnFEScriptObjBase::AdvanceOwnMotion(time)) return 0;
  const qnMotionState& state = motions().working_state();
  SetBasePoint({state.base[0], state.base[1], state.base[2], 0.0f});
  SetPosition({state.position[0], state.position[1], state.position[2], 0.0f});
  qnFEMatrix4 matrix;
  std::memcpy(matrix.data(), state.matrix, sizeof state.matrix);
  SetMatrix(matrix);
  // Rotation keeps its own fourth component, which the motion state does not carry; the base
  // point, position and scale get 0 there.
  SetRotation({state.rotation[0], state.rotation[1], state.rotation[2], rotation_[3]});
  SetScale({state.scale[0], state.scale[1], state.scale[2], 0.0f});
  // Colour and priority are stored directly, without their setters, and the one SetChanged call
  // serves both.
  colour_ = state.colour;
  SetChanged(1);
  priority_ = qn::FETruncate(state.base[2]);
  return 1;
}

// --- qnFEScriptObjPlane ---

qnFEScriptObjPlane::qnFEScriptObjPlane(qnFEScriptObjBase* parent) : qnFEScriptObjCPlane(parent) {
  // Runs after the base constructor has set kFEObjCPlane, so the later type is the one that stays.
  // PlaneAncestors and AsPlane depend on it.
  SetType(kFEObjPlane);
}

void qnFEScriptObjPlane::SetUpFromParameters(const qnFEScriptParamRecord& record) {
  if (record.flags & kFEParamFlagVram)
    SetViewOffset({static_cast<float>(record.vram[0]), static_cast<float>(record.vram[1]), 0.0f, 0.0f});
  // The shared values are handled by the base class; without this call a PLANE would take nothing
  // but VRAM from its line.
  qnFEScriptObjCPlane::SetUpFromParameters(record);
}

qnFEChannelState qnFEScriptObjPlane::ChannelState() const {
  // Takes the shared channels from the base class and adds the view offset, which only this class
  // has.
  qnFEChannelState state = qnFEScriptObjCPlane::ChannelState();
  for (int i = 0; i < 3; ++i) state.view[i] = view_offset_[i];
  return state;
}
