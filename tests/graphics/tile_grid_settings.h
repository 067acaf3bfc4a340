// Settings of a logical screen drawn on a back buffer of w x h covered by a
// grid of 256-pixel 32-bit tiles, for the render context and screen tests.
#pragma once

#include <cstdint>

#include "core/settings.h"

namespace qvrtest {

inline void ApplyTileGridSettings(qnSettings& s, int logical_w, int logical_h, int w, int h) {
  qn::ApplyDefaultSettings(s);
  s.screen_v_width = static_cast<uint16_t>(logical_w);
  s.screen_v_height = static_cast<uint16_t>(logical_h);
  s.screen_width = s.cur_width = static_cast<uint16_t>(w);
  s.screen_height = s.cur_height = static_cast<uint16_t>(h);
  s.texture_size_x = s.texture_size_y = 256;
  s.texture_vt_x = (w + 255) / 256;
  s.texture_vt_y = (h + 255) / 256;
  s.texture_area[0] = {0, 0, s.texture_vt_x, s.texture_vt_y};
  s.texture_bpp16y = 1000;
}

}  // namespace qvrtest
