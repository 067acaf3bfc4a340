// The menu over the full-screen window: a hidden borderless window at the top
// of the display, as wide as the display and as high as a menu bar, that
// carries the main window's menu. It appears when the pointer touches the top
// row of the full-screen window and goes away when it loses the activation;
// its commands go on to the main window.
#pragma once

#include "platform/ui/menu.h"
#include "platform/ui/ui_types.h"

class qnPopupMenuWindow {
 public:
  qnPopupMenuWindow(pf::HWND owner, pf::HMENU menu) : owner_(owner), menu_(menu) {}
  // Removes its menu and destroys the window.
  ~qnPopupMenuWindow();
  qnPopupMenuWindow(const qnPopupMenuWindow&) = delete;
  qnPopupMenuWindow& operator=(const qnPopupMenuWindow&) = delete;

  // A hidden window of the owner's class titled "qnMenuWindow", owned by the
  // owner, with the menu, its callback registered. 1 when made.
  int Create();
  // Shows it (foreground, active) or hides it: 1, or 0 without a window.
  int Show(bool show);
  // The menu changed (the debug flag reloads it).
  void SetMenu(pf::HMENU menu);

  pf::HWND window() const { return window_; }
  pf::HMENU menu() const { return menu_; }

  // The callback on the popup window: deactivation hides it, a display change
  // resizes it, a command goes on to the owner. Always 0.
  static pf::LRESULT Callback(void* record, pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam,
                              pf::LPARAM lParam);

 private:
  pf::HWND owner_ = 0;
  pf::HWND window_ = 0;
  pf::HMENU menu_ = 0;
};
