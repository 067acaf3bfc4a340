// Windows for tests of the window layer and the main window.
#pragma once

#include <string>

#include "platform/ui/ui_types.h"

namespace qvrtest {

// A window procedure that leaves every message to the default handling.
pf::LRESULT PlainWindowProc(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wparam, pf::LPARAM lparam);

// Creates a window of the class on the calling thread, registering the class
// with the procedure first when it is not registered yet.
pf::HWND MakeTestWindow(const std::string& class_name, pf::WNDPROC procedure, pf::RECT rect = pf::RECT{},
                        pf::HWND owner = 0, bool has_menu = false);

}  // namespace qvrtest
