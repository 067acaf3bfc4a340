// Kept out of the unity batches: Xlib's headers define macros (None, Bool,
// Status, Window...) that other files of the folder would meet.
#include "platform/ui/desktop_pointer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace pf {

bool DesktopPointerIn(SDL_Window* window, int* x, int* y) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info)) return false;
  if (info.subsystem == SDL_SYSWM_X11) {
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0;
    unsigned int buttons = 0;
    return XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &root_x, &root_y, x, y,
                         &buttons) != False;
  }
  // Elsewhere SDL's own reading of the desktop's pointer.
  int screen_x = 0, screen_y = 0, left = 0, top = 0;
  SDL_GetGlobalMouseState(&screen_x, &screen_y);
  SDL_GetWindowPosition(window, &left, &top);
  *x = screen_x - left;
  *y = screen_y - top;
  return true;
}

}  // namespace pf
