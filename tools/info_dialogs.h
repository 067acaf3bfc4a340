// The version and system-information dialogs of the menu (commands 40041
// and 40019), and the screen-mode question asked at the first start.
#pragma once

#include "platform/ui/ui_types.h"

struct qnApplication;

inline constexpr int32_t kDialogVersion = 9;
inline constexpr int32_t kDialogScreenMode = 127;
inline constexpr int32_t kDialogSystemInfo = 129;

namespace qn {
void ShowVersionDialog(qnApplication* app, pf::HWND owner);
void ShowSystemInfoDialog(qnApplication* app, pf::HWND owner);
// 1042 full screen, 1043 window (also when the player closes the question),
// anything else leaves the settings. A headless run has nobody to ask: it
// takes a window.
int ShowScreenModeDialog();
int ShowScreenModeDialog(bool headless);
}  // namespace qn
