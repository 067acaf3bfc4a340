// The player's dialogs that the menu opens but that belong to the dialogs
// and debug tools above the core: the version and system-information dialogs
// and the settings property sheet. That layer registers them at start-up;
// each runs modally on the user-interface thread, and a missing one does
// nothing.
#pragma once

#include "core/settings.h"
#include "platform/ui/ui_types.h"

struct qnApplication;

struct qnDialogServices {
  void (*show_version)(qnApplication* app, pf::HWND owner) = nullptr;
  void (*show_system_info)(qnApplication* app, pf::HWND owner) = nullptr;
  // Runs the sheet over the working copy (DialogState().working); its apply
  // calls ApplyDialogSettings.
  void (*run_settings_sheet)(qnApplication* app, pf::HWND owner) = nullptr;
};

// The dialogs' working copy of the settings, made fresh from the current
// settings (the record as scripts and the player left it) and the
// application block they belong to.
struct qnDialogState {
  qnApplication* app = nullptr;
  qnSettings working;
  bool applied = false;  // the sheet applied changes since it opened
};

namespace qn {

// Later registrations replace earlier ones; null clears them.
void SetDialogServices(const qnDialogServices* services);
qnDialogServices GetDialogServices();

// Fills the dialogs' state from the current settings.
void CopySettingsForDialogs(qnApplication* app);
qnDialogState& DialogState();

// The sheet's apply: copies the working copy over the current settings and,
// with the engine lock held, puts the settings' cursor in force
// (ApplyCursorSettings), takes the button definitions over, marks the
// settings as chosen (WINDOW/setmode 1), recomputes the effective volumes and
// raises the settings-changed flag. Remembers that changes were applied.
void ApplyDialogSettings();

// The settings sheet (command 40027, message 1125): the working copy is
// made at each opening, so changes that scripts made meanwhile are kept;
// what the sheet applied is copied back under the engine lock, the
// settings-changed flag is raised, and setup.xml is written.
void OpenSettingsSheet(qnApplication* app, pf::HWND owner);

}  // namespace qn
