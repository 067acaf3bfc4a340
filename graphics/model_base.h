// qnModelBase: the transform and change tracking every plane model shares.
//
// A model holds an origin (vertices are taken relative to its x and y; its
// depth is the plane's sort key), a scale, a rotation or a custom matrix, and
// a translation added after the matrix. The changed flag tells the plane
// manager that cached transformed vertices are stale; the area-changed flag
// and the previous rectangle tell it which part of the screen to redraw. On
// its own the class is the model of a plane that draws itself through its
// draw callback.
//
// The models have one virtual operation, the bounding rectangle. The plane
// manager creates and deletes each through its own type; the destructor is
// virtual all the same, so deleting through the base is never a hazard.
#pragma once

#include <cstdint>

#include "platform/gfx/d3dx_math.h"
#include "platform/ui/ui_types.h"

class qnTaskBase;

// Called for each vertex before the model matrix with the vertex relative to
// the origin; kind 3 for mesh vertices, 1 for tile-split pieces; index is the
// (source) triangle number. Returning 0 means the callback has placed the
// vertex itself and the model matrix is skipped (the translation is still
// added).
using qnVertexCallback = int (*)(qnTaskBase* user, int kind, pf::Vector4* vertex, int index);
// Mode 1: draw now. Mode 0: asked during dirty collection; nonzero makes the
// whole screen dirty.
using qnDrawCallback = int (*)(qnTaskBase* user, int mode);

class qnModelBase {
 public:
  qnModelBase();
  virtual ~qnModelBase() = default;

  // 1 and the union of the model's transformed vertices; the base has none (0).
  virtual int GetBoundingRect(pf::RECT* rect);

  // The getters copy into out when given one and return the stored value.
  const pf::Vector4* GetOrigin(pf::Vector4* out) const;
  const pf::Vector4* GetScale(pf::Vector4* out) const;
  const pf::Vector4* GetTranslation(pf::Vector4* out) const;
  const pf::Vector4* GetRotation(pf::Vector4* out) const;
  const pf::Matrix* GetMatrix(pf::Matrix* out) const;
  const pf::Matrix& ModelMatrix() const { return model_matrix_; }
  bool HasCustomMatrix() const { return custom_matrix_on_ != 0; }

  // Each setter does nothing for null or for values exactly equal to the
  // stored ones; otherwise it stores them (w = 1) and marks the model changed.
  // Origin and translation leave the matrix alone; scale, rotation and matrix
  // rebuild it. A rotation switches back from a custom matrix even when the
  // angles are unchanged.
  void SetOrigin(const pf::Vector4* origin);
  void SetTranslation(const pf::Vector4* translation);
  void SetScale(const pf::Vector4* scale);
  void SetRotation(const pf::Vector4* angles);
  void SetMatrix(const pf::Matrix* matrix);

  void SetBounds(const pf::Vector4* smaller, const pf::Vector4* larger);
  void GetBounds(pf::Vector4* smaller, pf::Vector4* larger) const;

  void SetCallbacks(qnVertexCallback vertex_callback, qnDrawCallback draw_callback, qnTaskBase* user);
  void GetCallbacks(qnVertexCallback* vertex_callback, qnDrawCallback* draw_callback, qnTaskBase** user) const;
  qnVertexCallback VertexCallback() const { return vertex_callback_; }
  qnDrawCallback DrawCallback() const { return draw_callback_; }
  qnTaskBase* CallbackUser() const { return callback_user_; }

  // A model with a per-vertex callback counts as area-changed every frame.
  int IsAreaChanged();
  void MarkAreaChanged() { area_changed_ = 1; }
  void ClearAreaChanged() { area_changed_ = 0; }
  int IsChanged() const { return changed_; }
  void MarkChanged() { changed_ = 1; }
  void ClearChanged() { changed_ = 0; }

  void SetPreviousRect(const pf::RECT& rect) { previous_rect_ = rect; }
  pf::RECT GetPreviousRect() const { return previous_rect_; }
  void SetScreenMatrix(const pf::Matrix* matrix);
  const pf::Matrix& ScreenMatrix() const { return screen_matrix_; }

 protected:
  // Runs the per-vertex callback (when installed) and the model matrix on a
  // point relative to the origin.
  void TransformRelative(pf::Vector4* p, int kind, int index) const;

  int32_t changed_ = 0;

 private:
  void RebuildMatrix();

  pf::Vector4 origin_{0.0f, 0.0f, 5000.0f, 1.0f};
  pf::Vector4 scale_{1.0f, 1.0f, 1.0f, 1.0f};
  pf::Vector4 rotation_{0.0f, 0.0f, 0.0f, 1.0f};
  pf::Vector4 translation_{0.0f, 0.0f, 0.0f, 1.0f};
  pf::Vector4 bounds_[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  pf::Matrix custom_matrix_;
  pf::Matrix model_matrix_;
  int32_t custom_matrix_on_ = 0;
  qnVertexCallback vertex_callback_ = nullptr;
  qnDrawCallback draw_callback_ = nullptr;
  qnTaskBase* callback_user_ = nullptr;
  int32_t area_changed_ = 0;
  pf::RECT previous_rect_{};
  pf::Matrix screen_matrix_;
};

namespace qn {

// Unites the 1 x 1 rectangle at (trunc x, trunc y) into rect. An empty rect
// (right <= left or bottom <= top) is replaced.
void UnitePixel(pf::RECT* rect, float x, float y);
// Unites r into *into as the window system does: an empty r adds nothing, an
// empty *into is replaced.
void UniteRect(pf::RECT* into, const pf::RECT& r);

}  // namespace qn
