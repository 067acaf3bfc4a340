// The message box as a dialog of the dialog layer: drawn by the window
// server with the dialogs' own font, like every other dialog, so its text
// reads the same in any locale and on any display depth. Enter presses the
// default button; Escape and the close box answer Cancel, or No on a box
// without Cancel, or OK on a box with OK alone.
#pragma once

#include <cstdint>

#include "platform/ui/resource_store.h"
#include "platform/ui/window_server.h"

namespace pf {

// The control that holds the box's text.
inline constexpr int32_t kMessageBoxTextId = 0xFFFF;

// The box's template: its text, wrapped to a readable width, above a row of
// its buttons (the default one first in the row's focus), sized to fit both.
DialogTemplate MessageBoxTemplate(const MessageBoxRequest& request);

// Runs the box as a modal dialog on the calling thread, centred over its
// owner, and returns the button chosen (IDOK, IDCANCEL, IDYES, IDNO); 0 when
// the box could not be made. No dialog answerer answers it.
int RunMessageBoxDialog(const MessageBoxRequest& request);

}  // namespace pf
