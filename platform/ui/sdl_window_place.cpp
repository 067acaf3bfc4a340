#include "platform/ui/sdl_window_place.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <optional>

#include "platform/ui/display_modes.h"
#include "platform/ui/window.h"

namespace pf {

namespace {

// A window manager puts a window's frame where the window asks to be, as at
// its creation; SDL takes a place for the window's inside and subtracts the
// frame it last knew of, which lags behind a frame that just came back.
// Adding that same frame back puts the frame at the place whatever SDL knew;
// without a window manager there is no frame and the window goes there.
void PlaceFrameAt(SDL_Window* w, POINT place) {
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right);
  SDL_SetWindowPosition(w, place.x + left, place.y + top);
}

// Where a window's frame stands now (the window itself without one).
POINT FramePlace(SDL_Window* w) {
  int x = 0, y = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowPosition(w, &x, &y);
  SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right);
  return POINT{x - left, y - top};
}

// Whether `size` is that of the whole display `w` stands on: the size a
// window manager gives a window it holds full screen.
bool CoversItsDisplay(SDL_Window* w, const std::optional<WindowSize>& size) {
  SDL_Rect display{};
  const int index = SDL_GetWindowDisplayIndex(w);
  return size && index >= 0 && SDL_GetDisplayBounds(index, &display) == 0 && size->width == display.w &&
         size->height == display.h;
}

// The height of a window's inside: its client area and its menu strip.
int InsideHeight(const NativeWindowState& s) { return s.client_height + (s.menu_bar ? kMenuBarHeight : 0); }

}  // namespace

WindowManagerRequest SdlWindowPlace::FollowWindowManager(SDL_Window* w, const NativeWindowState& state,
                                                         const SDL_Event& e) {
  if (full_screen_ && !manager_full_screen_ && CoversItsDisplay(w, WindowManagerResize(e, w))) {
    // The manager granted the full screen. Its state change alone may
    // not show that: on a busy machine the state is read only once the
    // player took the full screen off again, and the window stayed as the
    // manager left it, without its frame, while the engine kept its full
    // screen.
    manager_full_screen_ = true;
    return WindowManagerRequest::kNone;
  }
  const std::optional<WindowManagerState> reported = WindowManagerStateChange(e, w);
  if (!reported) return WindowManagerRequest::kNone;
  if (full_screen_) {
    if (reported->full_screen) {
      manager_full_screen_ = true;
      return WindowManagerRequest::kNone;
    }
    // Reports from before the manager granted the full screen are not
    // the player's.
    if (!manager_full_screen_) return WindowManagerRequest::kNone;
    manager_full_screen_ = false;
    // The player took the window manager's full screen off, which left the
    // window as the manager had it before: the engine leaves its own full
    // screen, which gives the window its frame, size and place again.
    return WindowManagerRequest::kLeaveFullScreen;
  }
  if (!enlargement_requests_.IsNew(*reported)) return WindowManagerRequest::kNone;
  // The window keeps the size the engine gave it: a larger window would
  // show the picture in its corner. It goes back to where its frame stood
  // (the manager moved it already). The engine hears of the request and
  // enters its own full screen, or refuses it.
  const POINT back = windowed_frame_known_ ? windowed_frame_ : POINT{state.window_rect.left, state.window_rect.top};
  DropWindowManagerEnlargement(w);
  SDL_RestoreWindow(w);
  SDL_SetWindowSize(w, std::max(1, state.client_width), std::max(1, InsideHeight(state)));
  PlaceFrameAt(w, back);
  frame_before_popup_ = back;
  asked_before_popup_ = POINT{state.window_rect.left, state.window_rect.top};
  back_place_fixed_ = true;
  return WindowManagerRequest::kEnlarge;
}

void SdlWindowPlace::NoteWindowedPlace(SDL_Window* w, const NativeWindowState& state) {
  if (state.dialog || state.popup || full_screen_ || !placed_) return;
  // SDL has read every event waiting before this one is handled: what it
  // knows of the window may already be the manager's full screen or the
  // frame's absence in it. Only the window's own size, with its frame when
  // it ever had one, tells where the frame stands.
  int width = 0, height = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowSize(w, &width, &height);
  if (width != state.client_width || height != InsideHeight(state)) return;
  if (SDL_GetWindowFlags(w) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) return;
  SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right);
  ever_framed_ = ever_framed_ || top > 0;
  if (ever_framed_ && top <= 0) return;
  windowed_frame_ = FramePlace(w);
  windowed_frame_known_ = true;
}

void SdlWindowPlace::FollowFrameAsRead(SDL_Window* w, const SDL_Event& e) {
  const std::optional<WindowInParent> report = PlaceInParent(e, w);
  if (!report) return;
  if (report->root) {
    place_in_frame_.reset();
  } else if (report->new_parent || place_in_frame_) {
    place_in_frame_ = POINT{report->x, report->y};
  }
}

void SdlWindowPlace::NoteWindowedPlaceAsRead(SDL_Window* w, const NativeWindowState& state) {
  if (state.dialog || state.popup || full_screen_ || !placed_) return;
  // A frame without edges is the window manager's full screen.
  if (!place_in_frame_ || place_in_frame_->y <= 0) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  if (width != state.client_width || height != InsideHeight(state)) return;
  if (SDL_GetWindowFlags(w) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) return;
  int x = 0, y = 0;
  SDL_GetWindowPosition(w, &x, &y);
  windowed_frame_ = POINT{x - place_in_frame_->x, y - place_in_frame_->y};
  windowed_frame_known_ = true;
}

void SdlWindowPlace::Apply(SDL_Window* w, SDL_Renderer* renderer, const NativeWindowState& before,
                           const NativeWindowState& s, POINT dialog_at) {
  const int height = InsideHeight(s);
  if (s.popup && !before.popup && before.visible && !before.minimised) {
    if (!back_place_fixed_) {
      frame_before_popup_ = FramePlace(w);
      asked_before_popup_ = POINT{before.window_rect.left, before.window_rect.top};
    }
    back_place_fixed_ = false;
    back_place_due_ = true;
  }
  // A popup that covers the whole virtual display of a game mode is full
  // screen: the desktop keeps its mode and the picture is scaled onto it.
  POINT virtual_size{0, 0};
  const bool full_screen = s.popup && VirtualDisplaySize(virtual_size) && s.client_width == virtual_size.x &&
                           s.client_height == virtual_size.y;
  const bool was_full_screen = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (full_screen != was_full_screen) {
    NoteOwnFullScreenSwitch(w);
    manager_full_screen_ = false;
    enlargement_requests_.Forget();
  }
  if (!full_screen && was_full_screen) {
    SDL_SetWindowFullscreen(w, 0);
    if (renderer) SDL_RenderSetLogicalSize(renderer, 0, 0);
  }
  // The frame follows the style once the window is out of full screen: SDL
  // ignores a frame asked for while it holds the window full screen, and the
  // style changes before the full screen ends.
  const Uint32 flags = SDL_GetWindowFlags(w);
  const bool framed = (flags & SDL_WINDOW_BORDERLESS) == 0;
  if (!(flags & SDL_WINDOW_FULLSCREEN) && framed == s.popup) SDL_SetWindowBordered(w, s.popup ? SDL_FALSE : SDL_TRUE);
  if (full_screen && !was_full_screen) {
    // Full screen is a request to the window manager, and with none (a bare
    // X server) nothing grants it: the window would keep its old place and
    // size while SDL draws for the whole display, showing an enlarged corner
    // of the picture. So the window first covers the display by itself.
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(0, &display) == 0) {
      SDL_SetWindowPosition(w, display.x, display.y);
      SDL_SetWindowSize(w, std::max(1, display.w), std::max(1, display.h));
    }
    SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (renderer) SDL_RenderSetLogicalSize(renderer, s.client_width, s.client_height);
  }
  full_screen_ = full_screen;
  if (full_screen) return;
  // Set even when SDL already believes in the size: without a window
  // manager the window may still have the display's size it took for full
  // screen.
  int cw = 0, ch = 0;
  SDL_GetWindowSize(w, &cw, &ch);
  if (was_full_screen || cw != s.client_width || ch != height)
    SDL_SetWindowSize(w, std::max(1, s.client_width), std::max(1, height));
  const POINT asked{s.window_rect.left, s.window_rect.top};
  if (s.dialog) {
    // A dialog changes its state often (a tab clicked, a control shown):
    // it moves only when the place it asks for changes, its frame there,
    // or each change would move it by its frame, and the player's move of
    // it would not hold.
    if (!placed_ || dialog_at.x != asked_place_.x || dialog_at.y != asked_place_.y) {
      PlaceFrameAt(w, dialog_at);
      asked_place_ = dialog_at;
      placed_ = true;
    }
  } else if (was_full_screen || !placed_ || asked.x != asked_place_.x || asked.y != asked_place_.y) {
    POINT to = asked;
    if (!s.popup && back_place_due_ && asked.x == asked_before_popup_.x && asked.y == asked_before_popup_.y) {
      to = frame_before_popup_;
      back_place_due_ = false;
    }
    PlaceFrameAt(w, to);
    asked_place_ = asked;
    placed_ = true;
  }
}

}  // namespace pf
