// The main window's own callback: the start-up stages, the quit sequence and
// closing the window. It carries the sequence that ties the shell's objects
// together (display mode, sound device, game thread, showing the window,
// releasing the start-up hold, the ordered quit); the stages' work for parts
// built later (archives, cursor, buttons, the start script) joins here.
#pragma once

#include "platform/ui/ui_types.h"

// Registered with the application block as its object.
pf::LRESULT MainWindowHandler(void* application, pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam,
                              pf::LPARAM lParam);
