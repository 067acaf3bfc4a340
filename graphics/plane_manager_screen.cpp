// The mapping from logical coordinates to the back buffer: the plain scale,
// the wide-screen mapping with its black side bars, and the plane
// perspective.
#include "core/settings.h"
#include "graphics/matrix_ops.h"
#include "graphics/plane_manager.h"

namespace qn {

int32_t WideScreenWidthFor(int32_t backbuffer_height) {
  switch (backbuffer_height) {
    case 480: return 848;
    case 600: return 1024;
    case 720:
    case 768: return 1280;
    case 1024: return 1920;
    default: return 0;
  }
}

}  // namespace qn

void qnPlaneManager::SetScreenMatrix(int wide) {
  wide_scale_x_ = 1.0f;
  wide_offset_x_ = 0.0f;
  // The settings are validated to nonzero logical sizes; a zero here would
  // only make every plane vanish, never divide by zero.
  const float sx = logical_width_ > 0 ? float(backbuffer_width_) / logical_width_ : 0.0f;
  const float sy = logical_height_ > 0 ? float(backbuffer_height_) / logical_height_ : 0.0f;
  qn::MatrixIdentity(&screen_matrix_);
  qn::MatrixScale(&screen_matrix_, sx, sy, 1.0f);
  screen_offset_x_ = float(settings_->screen_offset_x);
  screen_offset_y_ = float(settings_->screen_offset_y);
  const int32_t table_width = qn::WideScreenWidthFor(backbuffer_height_);
  if (!wide || table_width == 0) return;
  const float w = float(backbuffer_width_);
  const float s = w / float(table_width);
  qn::MatrixScale(&screen_matrix_, s, 1.0f, 1.0f);
  wide_scale_x_ = s;
  wide_offset_x_ = (w - s * w) / 2.0f;
  screen_offset_x_ = wide_offset_x_;
}

void qnPlaneManager::BuildSideBars() {
  const int32_t table_width = qn::WideScreenWidthFor(backbuffer_height_);
  const float w = float(backbuffer_width_), h = float(backbuffer_height_);
  const float e = table_width ? (w - w * (w / float(table_width))) / 2.0f : 0.0f;
  const uint32_t black = 0xFF000000u;
  auto quad = [&](qnColorScreenVertex* v, float x0, float x1) {
    v[0] = {x0, 0, 0, 1, black};
    v[1] = {x1, 0, 0, 1, black};
    v[2] = {x1, h, 0, 1, black};
    v[3] = {x0, 0, 0, 1, black};
    v[4] = {x1, h, 0, 1, black};
    v[5] = {x0, h, 0, 1, black};
  };
  quad(&side_bars_[0], 0, e);
  quad(&side_bars_[6], w - e, w);
}

void qnPlaneManager::SetWideScreen(int flag) {
  std::lock_guard<pf::CriticalSection> hold(lock_);
  wide_requested_ = flag != 0;
  const bool full_wide = settings_->window_full_wide != 0;
  SetScreenMatrix(full_wide && wide_requested_ ? 1 : 0);
  AddDirtyRect(nullptr);
  // A height outside the table has no mapping, and so no bars either.
  side_bars_on_ = full_wide && wide_requested_ && qn::WideScreenWidthFor(backbuffer_height_) != 0;
  for (qnPlaneEntry& entry : entries_) {
    if (entry.tile_mesh) {
      entry.tile_mesh->SetScreenMatrix(&screen_matrix_);
      entry.tile_mesh->InvalidateCache();
    } else if (entry.mesh) {
      entry.mesh->SetScreenMatrix(&screen_matrix_);
    } else if (entry.callback_model) {
      entry.callback_model->SetScreenMatrix(&screen_matrix_);
    }
  }
}

void qnPlaneManager::ToBackBuffer(float* x, float* y, float* z, float* rhw) const {
  pf::Vector4 p{*x, *y, *z, *rhw};
  pf::Vec4Transform(&p, &p, &screen_matrix_);
  *x = p.x + screen_offset_x_;
  *y = p.y + screen_offset_y_;
  *z = p.z;
  *rhw = p.w;
}

void qnPlaneManager::LogicalToBackBuffer(pf::Vector4* point) const {
  if (!point) return;
  ToBackBuffer(&point->x, &point->y, &point->z, &point->w);
}

// The plane perspective of one vertex at z with the plane at `depth`, about
// the centre (cx, cy): x and y scale by distance / (distance - z), z becomes
// (65000 - z - depth) / 65000 and rhw 1 / (distance - z).
void qnPlaneManager::Project(float* x, float* y, float* z, float* rhw, float cx, float cy, float depth) const {
  const float d0 = 65000.0f - depth - distance_;
  const float f = *z + depth;
  pf::Vector4 p{*x - cx, *y - cy, 65000.0f - f, 1.0f};
  pf::Matrix m;
  qn::MatrixIdentity(&m);
  qn::MatrixPerspectiveScale(&m, d0, p.z, distance_);
  pf::Vec4Transform(&p, &p, &m);
  *x = p.x + cx;
  *y = p.y + cy;
  *z = p.z;
  *rhw = p.w;
}

int qnPlaneManager::ProjectPoint(pf::Vector4* point, float depth) const {
  if (!point) return 0;
  float rhw = 1.0f;
  Project(&point->x, &point->y, &point->z, &rhw, centre_x_, centre_y_, depth);
  point->w = rhw;
  return 1;
}
