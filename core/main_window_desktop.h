// The main window's reactions to the desktop: display changes, minimising
// and restoring (with the camouflage and the way out of and back into full
// screen) and the maker's web page. They belong to the main-window handler; each
// runs on the user-interface thread.
#pragma once

#include "core/application.h"
#include "platform/ui/ui_types.h"

// WM_DISPLAYCHANGE with the new display size in `size`.
void OnDisplayChanged(qnApplication& app, pf::HWND hwnd, pf::LPARAM size);
// 1042: the window was minimised.
void OnMinimised(qnApplication& app, pf::HWND hwnd);
// 1043: the window was restored.
void OnRestored(qnApplication& app, pf::HWND hwnd);
// 1034: the maker's web page in the desktop's browser; a box of `hwnd` says
// so where the desktop's opener is missing.
void OpenWebPage(qnApplication& app, pf::HWND hwnd);

// The game's full screen as the display mode has it (null before stage 1035).
class qnDisplayMode;
qnDisplayMode* DisplayModeOf(qnApplication& app);
