// What a window manager does to a window on its own, at the player's request
// through it (a key of its own, a title bar's button, a panel): full screen
// and maximise, and taking its full screen off again. The game's window keeps
// the size the start-up gives it, so the window server takes an enlargement
// back at once and lets the engine decide, which enters its own full screen
// or refuses; full screen taken off the engine's own full screen is the
// player asking for the window back. Only X11 reports it; elsewhere nothing
// is seen. Xlib stays inside the .cpp file.
#pragma once

#include <cstdint>
#include <optional>

struct SDL_Window;
union SDL_Event;

namespace pf {

// Asks SDL for the desktop's raw events, which carry the window manager's
// state changes. Once, on the window server's thread, after SDL's video.
void WatchWindowManagerState();

// Marks the moment the window server itself switches `window`'s full
// screen: state changes the window manager reports from before it are the
// manager catching up with the server, not the player's requests.
void NoteOwnFullScreenSwitch(SDL_Window* window);

// The window manager's state of a window, as far as its size goes.
struct WindowManagerState {
  bool full_screen = false;
  bool maximised = false;
};

// A window's inside, as the window manager sized it.
struct WindowSize {
  int width = 0;
  int height = 0;
};

// A window's place inside its parent.
struct WindowInParent {
  bool new_parent = false;  // the report of a new parent
  bool root = false;        // the parent is the screen's root: no frame
  int x = 0;
  int y = 0;
};

// The window manager's requests to enlarge a window the engine holds
// windowed: one each time its state turns to full screen or maximised. A
// report tells only that the state changed, and the state is read as the
// report is handled: reports handled together all read the latest state,
// and would make one request of the player's into several.
class EnlargementRequests {
 public:
  // Whether `state`, just reported, is a new request.
  bool IsNew(const WindowManagerState& state) {
    const bool enlarged = state.full_screen || state.maximised;
    const bool is_new = enlarged && !enlarged_;
    enlarged_ = enlarged;
    return is_new;
  }
  // The server switched the window's full screen itself: what the manager
  // reports after that is the manager's own again.
  void Forget() { enlarged_ = false; }

 private:
  bool enlarged_ = false;
};

// The state `event` (a raw desktop event) tells the window manager gave
// `window`, when it is a change of it since the server's own last switch;
// nothing for any other event.
std::optional<WindowManagerState> WindowManagerStateChange(const SDL_Event& event, SDL_Window* window);

// The size the window manager gave `window` in `event` (a raw desktop
// event) after the server's own last switch; nothing for any other event.
// The size travels in the event itself, so it tells what the manager did at
// that moment even when the event is handled late, after later changes: a
// state change says only that the state changed, and what it holds is read
// when the change is handled.
std::optional<WindowSize> WindowManagerResize(const SDL_Event& event, SDL_Window* window);

// Where `window` stands inside its parent, as `event` (a raw desktop event)
// tells when it is the X server's own report of the window's new parent or
// shape; nothing for any other event. A window manager's frame is the
// parent of a window it frames: the place is the frame's left and top
// edges then, told in step with the window's moves, while the edges the
// manager announces come later in a report of their own.
std::optional<WindowInParent> PlaceInParent(const SDL_Event& event, SDL_Window* window);

// Asks the window manager to take its full screen and maximise off `window`.
void DropWindowManagerEnlargement(SDL_Window* window);

}  // namespace pf
