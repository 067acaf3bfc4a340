// The pointer's look on SDL: the desktop's arrow, or a window's own colour
// cursor (the game's cursor picture), each shown or hidden on its own, as
// the engine keeps them apart: the system cursor by its display count, the
// game's cursor by the drawing device. Used by the SDL window server on its
// own thread only; SDL cursors are the application's, so the one in force
// follows the window the pointer is over.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/ui/ui_types.h"

struct SDL_Cursor;

namespace pf {

class SdlCursorState {
 public:
  SdlCursorState() = default;
  ~SdlCursorState() = default;
  SdlCursorState(const SdlCursorState&) = delete;
  SdlCursorState& operator=(const SdlCursorState&) = delete;

  // The window's colour cursor from 32 x 32 A8R8G8B8 pixels (rows top-down)
  // with its hot spot; false when SDL cannot make it (the old one stays).
  bool SetPicture(HWND hwnd, const std::vector<uint32_t>& argb32x32, int hot_x, int hot_y);
  // Whether the window's colour cursor shows (the engine hides it when the
  // pointer rests, or when a script asks).
  void ShowPicture(HWND hwnd, bool shown);
  // Whether the window uses its colour cursor or the desktop's arrow.
  void UsePicture(HWND hwnd, bool used);
  void ForgetWindow(HWND hwnd);
  // Frees every cursor; before SDL ends.
  void Clear();
  // The desktop arrow's visibility (the system cursor's display count).
  void ShowArrow(bool shown) { arrow_shown_ = shown; }
  // A movie over a window hides every cursor.
  void SetMovieShown(bool shown) { movie_shown_ = shown; }

  // Puts the look for the pointer over `hwnd` (0: over none of ours) in force.
  void Apply(HWND hwnd);

 private:
  struct Picture {
    SDL_Cursor* cursor = nullptr;
    bool shown = true;
    bool used = false;
  };
  std::map<HWND, Picture> pictures_;
  bool arrow_shown_ = true;
  bool movie_shown_ = false;
};

}  // namespace pf
