/*
 * Turns key-down messages into WM_COMMAND through a table, and dispatches messages addressed to a
 * dialog or a window it owns. Both report true once they have handled the message.
 */
#include "platform/ui/accelerator.h"

#include "platform/ui/message.h"
#include "platform/ui/thread_queue.h"
#include "platform/ui/window.h"

namespace pf {

uint8_t HeldModifiers() { return ui_detail::CurrentQueue().key_modifiers(); }
void SetHeldModifiers(uint8_t modifiers) { ui_detail::CurrentQueue().set_key_modifiers(modifiers); }

bool TranslateAccelerator(HWND hwnd, const AcceleratorTable& table, const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  const uint8_t held = HeldModifiers();
  for (const Accelerator& a : table) {
    // Modifiers must match exactly: a kControl entry (0x08) does not fire while Shift makes them
    // 0x0C.
    if (a.key == msg.wParam && a.modifiers == held) {
      SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.command, 1), 0);
      return true;
    }
  }
  return false;
}

bool IsDialogMessage(HWND dialog, const MSG& msg) {
  if (msg.hwnd == 0 || !IsWindow(dialog)) return false;
  if (msg.hwnd != dialog && GetWindowOwner(msg.hwnd) != dialog) return false;
  DispatchMessage(msg);
  return true;
}

}  // namespace pf
