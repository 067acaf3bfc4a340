// The main window's menu object as the window sees it: a menu bar shown in the
// windowed style and a dispatcher registered as the window's first callback.
// The menus themselves (items, commands, the popup over the full-screen
// window) belong to the menu layer.
#pragma once

#include "platform/ui/ui_types.h"

class qnWndMenu {
 public:
  virtual ~qnWndMenu() = default;
  // Handles menu commands; nonzero ends the message.
  virtual pf::LRESULT OnMessage(pf::HWND hwnd, pf::UINT message, pf::WPARAM wParam, pf::LPARAM lParam) = 0;

  // The callback registered for the menu object (object = the menu).
  static pf::LRESULT Dispatcher(void* menu, pf::HWND hwnd, pf::UINT message, pf::WPARAM wParam, pf::LPARAM lParam) {
    return static_cast<qnWndMenu*>(menu)->OnMessage(hwnd, message, wParam, lParam);
  }
};
