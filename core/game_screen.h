// What the shell needs of the screen front end, which lives in a layer above
// the core: the full-screen presentation, the suspension at the quit, the
// cursor settings and the capture flag. The task layer hands the screen out
// through the game loop's task manager; the core never links upward. Every
// call comes from the user-interface thread, with the engine lock held except
// for Suspend.
#pragma once

#include <cstdint>

class qnGameScreen {
 public:
  virtual ~qnGameScreen() = default;

  // 1: the game fills the display (the wide-screen mapping may apply).
  virtual void SetWideScreen(int flag) = 0;
  // Stops drawing for good: the quit follows. Safe while a frame runs.
  virtual void Suspend() = 0;
  // The game's own cursor picture (1) or the system cursor (0).
  virtual void EnableCustomCursor(int flag) = 0;
  // Loads the custom cursor's picture by resource name with its hot spot.
  virtual void SetCursorImage(const char* name, int32_t hot_x, int32_t hot_y) = 0;
  // Cursor shape: 0 hides the cursor, nonzero shows it.
  virtual void SetCursor(int shape) = 0;
  // Whether captures read the desktop's picture of the window.
  virtual void SetGdiCapture(int flag) = 0;
};
