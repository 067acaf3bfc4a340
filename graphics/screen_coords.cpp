// Mapping between window pixels and the logical screen.
#include <climits>
#include <cmath>
#include <cstdint>

#include "core/settings.h"
#include "graphics/plane_manager.h"
#include "graphics/screen.h"

namespace {

// Truncates a mapped coordinate to 32 bits. A point beyond the 32-bit range
// (the pointer's far-away value scaled up) stays at that end of the range, so
// it is still far away and never wraps into the screen.
int32_t TruncateToInt32(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;  // NaN too: nowhere
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(std::trunc(v));
}

}  // namespace

int qnScreen::WindowToLogical(int32_t* x, int32_t* y) const {
  qnPlaneManager* planes = Planes();
  float wide_scale = planes ? planes->GetWideScaleX() : 1.0f;
  float wide_offset = planes ? planes->GetWideOffsetX() : 0.0f;
  if (wide_scale == 0.0f) wide_scale = 1.0f;
  float fx = (static_cast<float>(*x) - wide_offset) / wide_scale;
  fx = (fx - static_cast<float>(settings_->screen_offset_x)) * inverse_x_;
  float fy = (static_cast<float>(*y) - static_cast<float>(settings_->screen_offset_y)) * inverse_y_;
  // Inside is judged before truncation: -0.5 is left of the screen, not column 0.
  int inside =
      fx >= 0.0f && fx < static_cast<float>(logical_width_) && fy >= 0.0f && fy < static_cast<float>(logical_height_);
  *x = TruncateToInt32(fx);
  *y = TruncateToInt32(fy);
  return inside;
}

int qnScreen::LogicalToWindow(int32_t* x, int32_t* y) const {
  qnPlaneManager* planes = Planes();
  float wide_scale = planes ? planes->GetWideScaleX() : 1.0f;
  float wide_offset = planes ? planes->GetWideOffsetX() : 0.0f;
  int inside = *x >= 0 && *x < logical_width_ && *y >= 0 && *y < logical_height_;
  float fx = static_cast<float>(*x) * scale_x_ + static_cast<float>(settings_->screen_offset_x);
  float fy = static_cast<float>(*y) * scale_y_ + static_cast<float>(settings_->screen_offset_y);
  fx = fx * wide_scale + wide_offset;
  *x = TruncateToInt32(fx);
  *y = TruncateToInt32(fy);
  return inside;
}
