// What a window manager does to a window on its own, at the player's request
// through it (a key of its own, a title bar's button, a panel): full screen
// and maximise. The game's window keeps the size the start-up gives it, so
// the window server takes such a state back at once and lets the engine
// decide, which enters its own full screen or refuses. Only X11 reports it;
// elsewhere nothing is seen. Xlib stays inside the .cpp file.
#pragma once

#include <cstdint>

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

// Whether `event` (a raw desktop event) tells that the window manager made
// `window` full screen or maximised, since the server's own last switch.
bool WindowManagerEnlarged(const SDL_Event& event, SDL_Window* window);

// Asks the window manager to take its full screen and maximise off `window`.
void DropWindowManagerEnlargement(SDL_Window* window);

}  // namespace pf
