// The plane family of UI-script objects: surfaces placed in 3D. A CPLANE is
// a rectangle placed by a position, a base point, a rotation, a scale and a
// free matrix, with a colour and a draw priority; a PLANE adds a view
// offset: it shows a window of its own drawing surface, into which the
// images linked to it are drawn. A plane whose parent is a PLANE is placed
// relative to it.
#pragma once

#include <array>
#include <cstdint>

#include "uiscript/fe_object_base.h"

// x, y, z, w.
using qnFEVector4 = std::array<float, 4>;
// Row-major, row vectors (a point times the matrix).
using qnFEMatrix4 = std::array<float, 16>;

namespace qn::fe {

// a x b.
qnFEMatrix4 MultiplyMatrices(const qnFEMatrix4& a, const qnFEMatrix4& b);
qnFEMatrix4 IdentityMatrix();

}  // namespace qn::fe

class qnFEScriptObjCPlane : public qnFEScriptObjBase {
 public:
  explicit qnFEScriptObjCPlane(qnFEScriptObjBase* parent);

  void SetUpFromParameters(const qnFEScriptParamRecord& record) override;
  void WriteMotionState() override;
  qnFEChannelState ChannelState() const override;

  // Each vector setter stores all four components and marks the object
  // changed when any of them differs.
  void SetPosition(const qnFEVector4& value) { SetVector(&position_, value); }
  void SetBasePoint(const qnFEVector4& value) { SetVector(&base_, value); }
  void SetRotation(const qnFEVector4& value) { SetVector(&rotation_, value); }
  void SetScale(const qnFEVector4& value) { SetVector(&scale_, value); }
  // Changed when any of its 64 bytes differs.
  void SetMatrix(const qnFEMatrix4& matrix);
  // A new size rebuilds the plane.
  void SetPlaneSize(int32_t width, int32_t height);
  void SetPriority(int32_t priority);
  void SetColour(uint32_t colour);
  void SetShown(int32_t shown);

  const qnFEVector4& position() const { return position_; }
  const qnFEVector4& base_point() const { return base_; }
  const qnFEVector4& rotation() const { return rotation_; }
  const qnFEVector4& scale() const { return scale_; }
  const qnFEMatrix4& matrix() const { return matrix_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t priority() const { return priority_; }
  int32_t shown() const { return shown_; }
  uint32_t colour() const { return colour_; }

  // The position plus the world position of the PLANE parent, up the chain
  // of PLANE parents, all four components.
  qnFEVector4 GetWorldPosition() const;
  // x, y and z times the PLANE parent's world scale (1 without one); w is
  // the parent's w, 0 without a PLANE parent, so 0 at every depth.
  qnFEVector4 GetWorldScale() const;
  // The rotation plus the PLANE parent's world rotation.
  qnFEVector4 GetWorldRotation() const;
  // Identity without a PLANE parent; else the parent's own parent matrix
  // times the parent's matrix, so the outermost plane's transform applies
  // first.
  qnFEMatrix4 GetParentMatrix() const;

 protected:
  void SetVector(qnFEVector4* field, const qnFEVector4& value);
  int32_t AdvanceOwnMotion(uint32_t time) override;

 private:
  qnFEVector4 position_{0.0f, 0.0f, 0.0f, 1.0f};
  qnFEVector4 base_{0.0f, 0.0f, 0.0f, 1.0f};
  qnFEVector4 rotation_{0.0f, 0.0f, 0.0f, 1.0f};
  qnFEVector4 scale_{1.0f, 1.0f, 1.0f, 1.0f};
  qnFEMatrix4 matrix_ = qn::fe::IdentityMatrix();
  int32_t width_ = 800;
  int32_t height_ = 600;
  int32_t priority_ = 5000;
  int32_t shown_ = 0;
  uint32_t colour_ = 0xFFFFFFFFu;
};

class qnFEScriptObjPlane : public qnFEScriptObjCPlane {
 public:
  explicit qnFEScriptObjPlane(qnFEScriptObjBase* parent);

  // VRAM (the view offset), then the CPLANE set-up.
  void SetUpFromParameters(const qnFEScriptParamRecord& record) override;
  qnFEChannelState ChannelState() const override;

  void SetViewOffset(const qnFEVector4& value) { SetVector(&view_offset_, value); }
  const qnFEVector4& view_offset() const { return view_offset_; }
  // Kept by the UI-script task: the images shown on the plane now and at its
  // last look, from which a wipe chooses to wipe in, across or out.
  void SetShownImageCount(int32_t count) { shown_images_ = count; }
  void SetPreviousShownImageCount(int32_t count) { previous_shown_images_ = count; }
  int32_t shown_image_count() const { return shown_images_; }
  int32_t previous_shown_image_count() const { return previous_shown_images_; }

 private:
  qnFEVector4 view_offset_{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t shown_images_ = 0;
  int32_t previous_shown_images_ = 0;
};

namespace qn::fe {

// The object as its class, by its type; null for another type.
qnFEScriptObjCPlane* AsCPlane(qnFEScriptObjBase* object);  // CPLANE and PLANE
qnFEScriptObjPlane* AsPlane(qnFEScriptObjBase* object);    // PLANE only
const qnFEScriptObjCPlane* AsCPlane(const qnFEScriptObjBase* object);
const qnFEScriptObjPlane* AsPlane(const qnFEScriptObjBase* object);

}  // namespace qn::fe
