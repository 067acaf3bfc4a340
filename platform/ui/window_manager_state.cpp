// Kept out of the unity batches: Xlib's headers define macros (None, Bool,
// Status, Window...) that other files of the folder would meet.
#include "platform/ui/window_manager_state.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>

#include <cstring>
#include <map>

namespace pf {

namespace {

// The X window and display of an SDL window; false when it is not on X11.
bool X11Of(SDL_Window* window, Display** display, ::Window* x_window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *x_window = info.info.x11.window;
  return true;
}

// The request number of each window's last own switch (server thread only).
std::map<::Window, unsigned long>& OwnSwitches() {
  static std::map<::Window, unsigned long> switches;
  return switches;
}

// The X event `event` (a raw desktop event) carries, when it is of `type`
// and came after the server's own last switch of `window`, with that
// window's display and X window; null for any other event.
const XEvent* X11EventSinceOwnSwitch(const SDL_Event& event, SDL_Window* window, int type, Display** display,
                                     ::Window* x_window) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != type || !X11Of(window, display, x_window)) return nullptr;
  const auto own = OwnSwitches().find(*x_window);
  if (own != OwnSwitches().end() && x.xany.serial < own->second) return nullptr;
  return &x;
}

}  // namespace

void NoteOwnFullScreenSwitch(SDL_Window* window) {
  Display* display = nullptr;
  ::Window x_window = 0;
  if (X11Of(window, &display, &x_window)) OwnSwitches()[x_window] = NextRequest(display);
}

void WatchWindowManagerState() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

std::optional<WindowManagerState> WindowManagerStateChange(const SDL_Event& event, SDL_Window* window) {
  Display* display = nullptr;
  ::Window x_window = 0;
  const XEvent* x = X11EventSinceOwnSwitch(event, window, PropertyNotify, &display, &x_window);
  if (!x || x->xproperty.window != x_window) return std::nullopt;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", True);
  if (state == 0 || x->xproperty.atom != state) return std::nullopt;
  const Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
  const Atom maximised[] = {XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", True),
                            XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", True)};
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A window has a handful of states; more are not read.
  constexpr long kMostStates = 64;
  if (XGetWindowProperty(display, x_window, state, 0, kMostStates, False, XA_ATOM, &type, &format, &count, &after,
                         &data) != Success) {
    return std::nullopt;
  }
  WindowManagerState found;
  if (data && type == XA_ATOM && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      found.full_screen = found.full_screen || (full_screen != 0 && atoms[i] == full_screen);
      for (const Atom a : maximised) found.maximised = found.maximised || (a != 0 && atoms[i] == a);
    }
  }
  if (data) XFree(data);
  return found;
}

std::optional<WindowSize> WindowManagerResize(const SDL_Event& event, SDL_Window* window) {
  Display* display = nullptr;
  ::Window x_window = 0;
  const XEvent* x = X11EventSinceOwnSwitch(event, window, ConfigureNotify, &display, &x_window);
  if (!x || x->xconfigure.window != x_window) return std::nullopt;
  return WindowSize{x->xconfigure.width, x->xconfigure.height};
}

std::optional<WindowInParent> PlaceInParent(const SDL_Event& event, SDL_Window* window) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  Display* display = nullptr;
  ::Window x_window = 0;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (!X11Of(window, &display, &x_window)) return std::nullopt;
  if (x.type == ReparentNotify && x.xreparent.window == x_window) {
    return WindowInParent{true, x.xreparent.parent == DefaultRootWindow(display), x.xreparent.x, x.xreparent.y};
  }
  // A report the window manager sends itself tells the place on the screen.
  if (x.type == ConfigureNotify && !x.xconfigure.send_event && x.xconfigure.window == x_window) {
    return WindowInParent{false, false, x.xconfigure.x, x.xconfigure.y};
  }
  return std::nullopt;
}

void DropWindowManagerEnlargement(SDL_Window* window) {
  Display* display = nullptr;
  ::Window x_window = 0;
  if (!X11Of(window, &display, &x_window)) return;
  // The window manager's protocol: a request to the root window, two states
  // at a time, 0 to remove.
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom pairs[2][2] = {
      {XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False), 0},
      {XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
       XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)},
  };
  for (const auto& pair : pairs) {
    XEvent request;
    std::memset(&request, 0, sizeof request);
    request.xclient.type = ClientMessage;
    request.xclient.window = x_window;
    request.xclient.message_type = state;
    request.xclient.format = 32;
    request.xclient.data.l[0] = 0;
    request.xclient.data.l[1] = static_cast<long>(pair[0]);
    request.xclient.data.l[2] = static_cast<long>(pair[1]);
    request.xclient.data.l[3] = 1;  // from a program
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  }
  XFlush(display);
}

}  // namespace pf
