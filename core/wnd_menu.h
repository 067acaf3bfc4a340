// The main window's menu object as the window sees it: a menu shown in the
// windowed style's menu bar (and over the full-screen window by the popup
// menu window) and a dispatcher registered as the window's first callback.
#pragma once

#include <cstdint>

#include "platform/ui/menu.h"
#include "platform/ui/ui_types.h"

class qnWndMenu {
 public:
  qnWndMenu() = default;
  // Destroys the menu.
  virtual ~qnWndMenu();
  qnWndMenu(const qnWndMenu&) = delete;
  qnWndMenu& operator=(const qnWndMenu&) = delete;

  // Handles menu commands; nonzero ends the message. The base handles none.
  virtual pf::LRESULT OnMessage(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);

  // Loads the menu resource in place of the current menu: 1 when loaded.
  int LoadMenu(int32_t menu_id);
  pf::HMENU menu() const { return menu_; }

  // The callback registered for the menu object (object = the menu).
  static pf::LRESULT Dispatcher(void* menu, pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam,
                                pf::LPARAM lParam) {
    return static_cast<qnWndMenu*>(menu)->OnMessage(hwnd, message, wParam, lParam);
  }

 private:
  pf::HMENU menu_ = 0;
};
