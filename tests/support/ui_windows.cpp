/*
 * Gives window tests a pass-through window procedure and a single call that registers a class and
 * creates a window of it.
 */
#include "tests/support/ui_windows.h"

#include "platform/ui/window.h"

namespace qvrtest {

pf::LRESULT PlainWindowProc(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wparam, pf::LPARAM lparam) {
  return pf::DefWindowProc(hwnd, message, wparam, lparam);
}

pf::HWND MakeTestWindow(const std::string& class_name, pf::WNDPROC procedure, pf::RECT rect, pf::HWND owner,
                        bool has_menu) {
  pf::WindowClass cls;
  cls.name = class_name;
  cls.procedure = procedure;
  // The result is ignored so that repeated calls can share one class name and still get their
  // windows.
  pf::RegisterClass(cls);  // 0 when it is registered already
  pf::CreateWindowParams params;
  params.class_name = class_name;
  params.window_rect = rect;
  params.owner = owner;
  params.has_menu = has_menu;
  return pf::CreateWindow(params);
}

}  // namespace qvrtest
