// How deep a desktop window's pixels are, for what is drawn into it: a
// window of 16 bits a pixel keeps 5 or 6 bits of each channel, and both the
// game's picture and the dialogs' colours are prepared for that.
#pragma once

#include <cstdint>

#include "platform/ui/low_depth_picture.h"

struct SDL_Window;

namespace pf {

// Where a window of 16 bits a pixel keeps its channels, and its SDL pixel
// format; false for a deeper window (or one with a colour table), whose
// renderer takes colours and pictures as they are.
bool LowDepthLayoutOf(SDL_Window* window, Packed16Layout& layout, uint32_t& format);

}  // namespace pf
