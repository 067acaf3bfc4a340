// Where one desktop window of the window server stands and whether it is
// full screen, kept in step with the window manager: the engine's own full
// screen (a popup that covers the game mode's virtual display), the frame
// that follows the window's style, the place the engine asks for held
// against the player's moves, the way back from full screen to where the
// window stood, and what the window manager does to the window on its own
// (its full screen, maximising) turned into the engine's requests. SDL stays
// inside the .cpp file. Server thread only.
#pragma once

#include <optional>

#include "platform/ui/ui_types.h"
#include "platform/ui/window_manager_state.h"
#include "platform/ui/window_server.h"

struct SDL_Renderer;

namespace pf {

// What a report of the window manager's asks of the engine.
enum class WindowManagerRequest {
  kNone,
  // The player took the manager's full screen off the engine's own: the
  // window back, as the engine's way out of full screen gives it.
  kLeaveFullScreen,
  // The manager enlarged a window the engine holds windowed, which was put
  // back: the engine enters its own full screen, or refuses it.
  kEnlarge,
};

class SdlWindowPlace {
 public:
  // The engine's own full screen holds the window.
  bool full_screen() const { return full_screen_; }

  // A raw event of the desktop, about `w` or another window; `state` is
  // what the engine asked of `w` last.
  WindowManagerRequest FollowWindowManager(SDL_Window* w, const NativeWindowState& state, const SDL_Event& e);
  // The window moved or changed its size: notes where its frame stands
  // while it is at its size with its frame.
  void NoteWindowedPlace(SDL_Window* w, const NativeWindowState& state);
  // The same as SDL reads the move's report, before later reports it reads
  // with it change what it knows of the window; `e` is each raw event of
  // the desktop as SDL reads it. The frame's edges are taken from where the
  // window stands in its frame then: the window manager announces them in
  // a report of its own, which SDL may read only after the window's later
  // moves (the frame that appears at the start, and goes for the manager's
  // full screen).
  void FollowFrameAsRead(SDL_Window* w, const SDL_Event& e);
  void NoteWindowedPlaceAsRead(SDL_Window* w, const NativeWindowState& state);
  // Carries out the style, full screen, size and place of `asked` on `w`
  // (drawn by `renderer`, null for none), which had `before` until now. A
  // dialog stands at `dialog_at`, its place centred over a full-screen owner.
  void Apply(SDL_Window* w, SDL_Renderer* renderer, const NativeWindowState& before, const NativeWindowState& asked,
             POINT dialog_at);

 private:
  bool full_screen_ = false;  // the engine's own full screen
  // The window manager granted that full screen (its state showed it, or
  // it gave the window its display's size): a report without it after
  // that is the player taking it off.
  bool manager_full_screen_ = false;
  // The corner the engine last asked for (its outer rectangle's; a
  // dialog's centred over a full-screen owner), once the window was placed
  // there: the window moves only when that changes, so the player's move
  // of it holds.
  POINT asked_place_{0, 0};
  bool placed_ = false;
  // Where the frame stood as the window took the full-screen style, and
  // the corner the engine had asked for then: the way back to that corner
  // returns to that place, wherever the player had moved the window.
  POINT frame_before_popup_{0, 0};
  POINT asked_before_popup_{0, 0};
  bool back_place_due_ = false;
  // The window manager enlarged the window on its own and the server put
  // it back to where it stood: that place, not where the window is while
  // the manager still catches up, is the way back from the full screen
  // the engine enters for the request.
  bool back_place_fixed_ = false;
  // Where the frame last stood in the window, at the window's size and
  // with its frame: an enlargement the window manager makes on its own
  // has moved the window before the server hears of it.
  POINT windowed_frame_{0, 0};
  bool windowed_frame_known_ = false;
  bool ever_framed_ = false;  // a window manager has framed it
  // Where the window stood in its frame at the last report SDL read; not
  // known while no window manager's frame holds it.
  std::optional<POINT> place_in_frame_;
  EnlargementRequests enlargement_requests_;
};

}  // namespace pf
