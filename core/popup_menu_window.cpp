/*
 * Puts a menu in a window of its own that hides itself when it loses the activation. Create makes
 * the window and hooks Callback to it; Show then brings it up or hides it, and Callback passes the
 * chosen commands to the owner. The hook holds a bare pointer to this object, so the destructor
 * removes it before anything else.
 */
#include "core/popup_menu_window.h"

#include <string>

#include "core/hook_registry.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

qnPopupMenuWindow::~qnPopupMenuWindow() {
  if (window_ == 0) return;
  qnHookRegistry::RemoveHook(window_, this, &qnPopupMenuWindow::Callback);
  // Under Win32 rules a destroyed window takes its attached menu with it; detaching first keeps
  // the caller's menu alive.
  pf::SetMenu(window_, 0);
  if (pf::IsWindow(window_)) pf::DestroyWindow(window_);
  window_ = 0;
}

int qnPopupMenuWindow::Create() {
  if (window_ != 0) return 1;
  std::string class_name;
  if (!pf::IsWindow(owner_) || !pf::GetWindowClassName(owner_, class_name)) return 0;
  pf::CreateWindowParams params;
  params.class_name = class_name;
  params.title = "qnMenuWindow";
  params.style = pf::WS_POPUP | pf::WS_CHILD;
  params.owner = owner_;
  params.has_menu = true;
  // The outer height of a borderless window with a menu: one menu bar.
  params.window_rect = pf::RECT{0, 0, pf::GetSystemMetrics(pf::SM_CXSCREEN), pf::kMenuBarHeight};
  window_ = pf::CreateWindow(params);
  if (window_ == 0) return 0;
  pf::SetMenu(window_, menu_);
  // Hooked last, so Callback sees no messages from the window's creation.
  qnHookRegistry::AddHook(window_, this, &qnPopupMenuWindow::Callback);
  return 1;
}

int qnPopupMenuWindow::Show(bool show) {
  if (window_ == 0) return 0;
  if (show) {
    pf::ShowWindow(window_, pf::SW_SHOW);
    // The window has to be active, or no later deactivation would arrive to hide it.
    pf::SetForegroundWindow(window_);
  } else {
    pf::ShowWindow(window_, pf::SW_HIDE);
  }
  return 1;
}

void qnPopupMenuWindow::SetMenu(pf::HMENU menu) {
  menu_ = menu;
  if (window_ != 0) pf::SetMenu(window_, menu);
}

pf::LRESULT qnPopupMenuWindow::Callback(void* record, pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam,
                                        pf::LPARAM lParam) {
  auto* self = static_cast<qnPopupMenuWindow*>(record);
  switch (message) {
    case pf::WM_ACTIVATE:
      if (pf::LOWORD(wParam) == pf::WA_INACTIVE) self->Show(false);
      break;
    case pf::WM_DISPLAYCHANGE:
      // The low word of lParam is the new display width: 0x02D00500 gives 0x0500, 1280 pixels.
      pf::SetWindowPos(hwnd, 0, 0, pf::LOWORD(static_cast<uintptr_t>(lParam)), pf::kMenuBarHeight,
                       pf::SWP_NOMOVE | pf::SWP_NOZORDER);
      break;
    case pf::WM_COMMAND: pf::PostMessage(self->owner_, message, wParam, lParam); break;
    default: break;
  }
  return 0;
}
