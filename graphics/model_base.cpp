/*
 * Stores a model's placement and turns points relative to its origin into placed ones. Setters
 * compare with the stored value, raise changed_ on a difference and, for scale, rotation or custom
 * matrix, rebuild model_matrix_ at once, so TransformRelative can use it without checking. Origin
 * and translation stay outside that matrix: the derived model applies them around the call. The
 * free functions at the end grow pixel rectangles from the resulting points.
 */
#include "graphics/model_base.h"

#include <algorithm>
#include <cstring>

#include "graphics/matrix_ops.h"

namespace {

bool SameVector(const pf::Vector4& a, const pf::Vector4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

const pf::Vector4* CopyOut(const pf::Vector4& value, pf::Vector4* out) {
  if (out) *out = value;
  return &value;
}

// Stores x, y, z with w = 1; false when nothing changed.
bool StoreVector(pf::Vector4* stored, const pf::Vector4* value) {
  // The comparison includes w, and the stored w is 1, so a value with another w counts as a change
  // even when x, y and z match.
  if (!value || SameVector(*stored, *value)) return false;
  *stored = {value->x, value->y, value->z, 1.0f};
  return true;
}

// The negated comparison also catches NaN, which becomes 0. The limits lie far enough inside the
// 32-bit range that UnitePixel can add 1 to the result without overflow.
int32_t Truncate(float v) {
  // Values far outside the screen saturate instead of overflowing.
  if (!(v > -2147483520.0f)) return v != v ? 0 : INT32_MIN + 128;
  if (v > 2147483520.0f) return INT32_MAX - 128;
  return static_cast<int32_t>(v);
}

}  // namespace

// Identity agrees with the default scale of 1 and rotation of 0, so no rebuild is needed here.
qnModelBase::qnModelBase() {
  pf::MatrixIdentity(&custom_matrix_);
  pf::MatrixIdentity(&model_matrix_);
  pf::MatrixIdentity(&screen_matrix_);
}

int qnModelBase::GetBoundingRect(pf::RECT*) { return 0; }

const pf::Vector4* qnModelBase::GetOrigin(pf::Vector4* out) const { return CopyOut(origin_, out); }
const pf::Vector4* qnModelBase::GetScale(pf::Vector4* out) const { return CopyOut(scale_, out); }
const pf::Vector4* qnModelBase::GetTranslation(pf::Vector4* out) const { return CopyOut(translation_, out); }
const pf::Vector4* qnModelBase::GetRotation(pf::Vector4* out) const { return CopyOut(rotation_, out); }

const pf::Matrix* qnModelBase::GetMatrix(pf::Matrix* out) const {
  if (out) *out = custom_matrix_;
  return &custom_matrix_;
}

void qnModelBase::SetOrigin(const pf::Vector4* origin) {
  if (StoreVector(&origin_, origin)) changed_ = 1;
}

void qnModelBase::SetTranslation(const pf::Vector4* translation) {
  if (StoreVector(&translation_, translation)) changed_ = 1;
}

void qnModelBase::SetScale(const pf::Vector4* scale) {
  if (!StoreVector(&scale_, scale)) return;
  RebuildMatrix();
  changed_ = 1;
}

void qnModelBase::SetRotation(const pf::Vector4* angles) {
  if (!angles || (SameVector(rotation_, *angles) && !custom_matrix_on_)) return;
  rotation_ = {angles->x, angles->y, angles->z, 1.0f};
  changed_ = 1;
  // The flag must drop before the rebuild, which picks its branch by it. The custom matrix itself
  // is kept, and GetMatrix still returns it.
  custom_matrix_on_ = 0;
  RebuildMatrix();
}

void qnModelBase::SetMatrix(const pf::Matrix* matrix) {
  if (!matrix || (custom_matrix_on_ && std::memcmp(matrix, &custom_matrix_, sizeof(pf::Matrix)) == 0)) return;
  custom_matrix_ = *matrix;
  custom_matrix_on_ = 1;
  changed_ = 1;
  RebuildMatrix();
}

void qnModelBase::RebuildMatrix() {
  // Starting from identity keeps successive changes from piling up. The scale goes in first and
  // applies in both branches, so a custom matrix replaces the rotation only.
  qn::MatrixIdentity(&model_matrix_);
  qn::MatrixScale(&model_matrix_, scale_.x, scale_.y, scale_.z);
  if (custom_matrix_on_) {
    pf::MatrixMultiply(&model_matrix_, &model_matrix_, &custom_matrix_);
  } else {
    qn::MatrixRotateX(&model_matrix_, rotation_.x);
    qn::MatrixRotateY(&model_matrix_, rotation_.y);
    qn::MatrixRotateZ(&model_matrix_, rotation_.z);
  }
}

void qnModelBase::SetBounds(const pf::Vector4* smaller, const pf::Vector4* larger) {
  if (!smaller || !larger) return;
  bounds_[0] = *smaller;
  bounds_[1] = *larger;
}

void qnModelBase::GetBounds(pf::Vector4* smaller, pf::Vector4* larger) const {
  if (!smaller || !larger) return;
  *smaller = bounds_[0];
  *larger = bounds_[1];
}

void qnModelBase::SetCallbacks(qnVertexCallback vertex_callback, qnDrawCallback draw_callback, qnTaskBase* user) {
  vertex_callback_ = vertex_callback;
  draw_callback_ = draw_callback;
  callback_user_ = user;
  area_changed_ = 1;
  changed_ = 1;
}

void qnModelBase::GetCallbacks(qnVertexCallback* vertex_callback, qnDrawCallback* draw_callback,
                               qnTaskBase** user) const {
  if (vertex_callback) *vertex_callback = vertex_callback_;
  if (draw_callback) *draw_callback = draw_callback_;
  if (user) *user = callback_user_;
}

int qnModelBase::IsAreaChanged() {
  // Raised again on each query, so ClearAreaChanged has no lasting effect while a vertex callback
  // is installed.
  if (vertex_callback_) area_changed_ = 1;
  return area_changed_;
}

void qnModelBase::SetScreenMatrix(const pf::Matrix* matrix) {
  if (matrix) screen_matrix_ = *matrix;
}

void qnModelBase::TransformRelative(pf::Vector4* p, int kind, int index) const {
  // The callback gets the point itself, so on a nonzero return the matrix works on whatever the
  // callback left there.
  if (vertex_callback_ && vertex_callback_(callback_user_, kind, p, index) == 0) return;
  pf::Vec4Transform(p, p, &model_matrix_);
}

namespace qn {

void UnitePixel(pf::RECT* rect, float x, float y) {
  // Right and bottom are exclusive: a point at (10.7, 4.2) covers left 10, top 4, right 11, bottom
  // 5.
  int32_t px = Truncate(x), py = Truncate(y);
  if (rect->empty()) {
    *rect = {px, py, px + 1, py + 1};
    return;
  }
  if (px < rect->left) rect->left = px;
  if (py < rect->top) rect->top = py;
  if (px + 1 > rect->right) rect->right = px + 1;
  if (py + 1 > rect->bottom) rect->bottom = py + 1;
}

void UniteRect(pf::RECT* into, const pf::RECT& r) {
  // Without this test, an empty rectangle at (0, 0) would drag the left and top edges to 0.
  if (r.empty()) return;
  if (into->empty()) {
    *into = r;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

}  // namespace qn
