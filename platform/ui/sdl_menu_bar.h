// The menu bar of one desktop window of the window server, drawn with the
// window's ImGui view: whose menu it shows (the window's own in the windowed
// style, its popup menu window's over full screen), the bar that Alt and a
// title's letter bring where that popup window is hidden, the frames it
// draws after input whatever the game presents, and the drawing of its strip
// and its menus. SDL and ImGui stay inside the .cpp file. Server thread only.
#pragma once

#include <cstdint>

#include "platform/ui/low_depth_picture.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/window_server.h"

struct SDL_Renderer;
union SDL_Event;

namespace pf {

class ImGuiView;

// A command chosen from a window's menu bar in a frame, and the window
// whose menu it is (0: none chosen).
struct MenuChoice {
  HWND bar = 0;
  uint16_t command = 0;
};

class SdlMenuBar {
 public:
  // A menu of the bar is open: the pointer is the menu's.
  bool menu_open() const { return menu_open_; }

  // The window whose menu the bar of `hwnd` (which the engine asked to
  // show `state`) shows: the window itself in the windowed style, its popup
  // menu window over full screen while it shows or keys brought it; 0 for
  // no bar.
  HWND Owner(HWND hwnd, const NativeWindowState& state) const;
  // Alt and a title's access letter over a window whose bar is its hidden
  // popup menu window: the bar comes for the keys, as it is there in the
  // windowed style. True when it came: the window is drawn once before the
  // key reaches it, so the bar knows its titles' letters.
  bool BringForAccessKey(HWND hwnd, const NativeWindowState& state, const SDL_Event& e);
  // Input reached the window: the bar draws a few frames more (a click
  // opens a menu a frame later and the menu shows one more frame after
  // that, while a still game presents nothing that would draw them).
  void NoteInput();
  // The bar that keys brought goes with the last menu they opened: true
  // once, when it went and the window is to be drawn without it.
  bool KeysBarGone(const ImGuiView* view);
  // Whether the window draws a frame for its bar now (a menu is open or
  // frames are due); counts the frame.
  bool TakeFrame();

  // The strip above the client area, `width` wide, in the steps of a 16-bit
  // desktop's `low_depth` layout where there is one.
  static void DrawStrip(SDL_Renderer* renderer, int width, const Packed16Layout* low_depth);
  // The bar of `bar` (0: none) and its open menu, over a window `width` x
  // `height` (its inside, the strip included) drawn by `view`.
  MenuChoice Draw(ImGuiView* view, HWND bar, int width, int height);

 private:
  bool menu_open_ = false;
  // Frames the bar still draws after input reached it.
  int frames_due_ = 0;
  // Alt and a title's letter brought the bar of a hidden popup menu
  // window (over full screen) until its menu closes.
  bool by_keys_ = false;
};

}  // namespace pf
