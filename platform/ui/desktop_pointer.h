// Where the desktop's pointer stands over a window now. SDL keeps a copy of
// the pointer's place that only the window's own pointer events update, so a
// window that moved or changed its size under a resting pointer would read an
// old place; X11 is asked itself. Xlib stays inside the .cpp file.
#pragma once

struct SDL_Window;

namespace pf {

// The pointer's place in the window's own pixels (it may lie outside the
// window); false when it cannot be read.
bool DesktopPointerIn(SDL_Window* window, int* x, int* y);

}  // namespace pf
