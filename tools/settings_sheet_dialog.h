// The settings sheet on the dialog layer: the property sheet "ゲーム環境設定"
// whose pages are drawn from their models. Registered as the sheet the menu
// opens (command 40027, message 1125).
#pragma once

#include "platform/ui/ui_types.h"

struct qnApplication;

namespace qn {
// Runs the sheet modally over the dialogs' working copy; its apply is the
// core's (ApplyDialogSettings).
void RunSettingsSheet(qnApplication* app, pf::HWND owner);
// Registers the sheet and the information dialogs with the core.
void RegisterSettingsDialogs();
}  // namespace qn
