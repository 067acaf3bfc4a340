// Keyboard accelerators and modeless-dialog routing of the message loop.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/ui_types.h"

namespace pf {

struct Accelerator {
  static constexpr uint8_t kShift = 0x04, kControl = 0x08, kAlt = 0x10;
  uint8_t modifiers = 0;  // the modifiers that must be held (the others must not)
  uint16_t key = 0;       // virtual-key code
  uint16_t command = 0;   // WM_COMMAND id
};
using AcceleratorTable = std::vector<Accelerator>;

// The modifier keys held (Accelerator::kShift | kControl | kAlt) as of the
// last key message the calling thread took from its queue: those held when
// that key went down or up, however late the thread took it. Setting them
// holds until the thread takes its next key message from the desktop.
uint8_t HeldModifiers();
void SetHeldModifiers(uint8_t modifiers);

// A key-down that matches an entry, with the modifiers held when the key went
// down, becomes WM_COMMAND (high word 1) sent to the window; true when it did.
bool TranslateAccelerator(HWND hwnd, const AcceleratorTable& table, const MSG& msg);

// A message for the dialog (or a window it owns) is dispatched there; true
// when it was.
bool IsDialogMessage(HWND dialog, const MSG& msg);

}  // namespace pf
