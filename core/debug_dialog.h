// The debug-information dialog (dialog 112): modeless, hidden until command
// 113 shows it, refreshed every second with the texture memory left and the
// task manager's cycle counters. OK and the close box hide it again.
#pragma once

#include "platform/ui/dialog.h"

struct qnApplication;

namespace qn {

// Made hidden by start-up stage 1036, with the main window as owner, and put
// in the main window's list of modeless dialogs.
pf::HWND CreateDebugDialog(qnApplication* app, pf::HWND owner);
pf::INT_PTR DebugDialogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);
// Reads the counters with the engine lock held (the game thread changes
// them) and shows them; while the game thread holds the lock it shows
// nothing new rather than wait.
void RefreshDebugDialog(pf::HWND dialog, qnApplication* app);

}  // namespace qn
