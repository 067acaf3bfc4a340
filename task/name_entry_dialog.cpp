/*
 * Runs a modal dialog that asks the player for one line of text and blocks the calling thread
 * until it closes. AskNameEntry puts its arguments in a record on its stack, and the dialog
 * procedure finds that record again through the window's user data. The text is written only on
 * OK; a timer turns the caller's cancel flag into an ordinary Cancel.
 */
#include "task/name_entry_dialog.h"

#include "core/util_window.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "task/input_task.h"

namespace {

// How often the open dialog looks at the task's cancel request: the task
// joins this thread when it goes, so the wait stays short.
constexpr uintptr_t kCancelTimer = 1;
constexpr uint32_t kCancelPollMs = 50;

struct NameEntryCall {
  const std::string* initial = nullptr;
  std::string* text = nullptr;
  const std::atomic<bool>* cancel = nullptr;
};

// Null until WM_INITDIALOG has stored the pointer, so earlier messages must not use the result.
NameEntryCall* CallOf(pf::HWND dialog) {
  return reinterpret_cast<NameEntryCall*>(pf::GetWindowLongPtr(dialog, pf::GWLP_USERDATA));
}

pf::INT_PTR NameEntryDialogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_INITDIALOG: {
      pf::SetWindowLongPtr(dialog, pf::GWLP_USERDATA, lParam);
      const NameEntryCall* call = reinterpret_cast<const NameEntryCall*>(lParam);
      // The limit binds typing only: a longer initial text set below still appears whole.
      pf::SendDlgItemMessage(dialog, kNameEntryEdit, pf::EM_LIMITTEXT, qnTaskInput::kNameEntryLimit, 0);
      pf::SetDlgItemText(dialog, kNameEntryEdit, *call->initial);
      qn::CenterWindowOver(pf::GetWindowOwner(dialog), dialog);
      pf::SetTimer(dialog, kCancelTimer, kCancelPollMs);
      return 1;
    }
    case pf::WM_TIMER:
      if (wParam == kCancelTimer && CallOf(dialog)->cancel->load()) pf::EndDialog(dialog, pf::IDCANCEL);
      return 1;
    case pf::WM_COMMAND:
      switch (pf::LOWORD(wParam)) {
        // The text must be read before EndDialog, while the edit control still exists.
        case pf::IDOK:
          *CallOf(dialog)->text = pf::GetDlgItemText(dialog, kNameEntryEdit);
          pf::EndDialog(dialog, pf::IDOK);
          return 1;
        case pf::IDCANCEL: pf::EndDialog(dialog, pf::IDCANCEL); return 1;
        default: return 0;
      }
    case pf::WM_DESTROY: pf::KillTimer(dialog, kCancelTimer); return 0;
    default: return 0;
  }
}

}  // namespace

bool qn::AskNameEntry(qnWindowHandle owner, const std::string& initial, std::string* text,
                      const std::atomic<bool>* cancel) {
  if (cancel->load()) return false;
  // Can live on the stack because DialogBoxParam returns only after the dialog has ended.
  NameEntryCall call{&initial, text, cancel};
  const auto hwnd = static_cast<pf::HWND>(reinterpret_cast<uintptr_t>(owner));
  return pf::DialogBoxParam(kNameEntryDialog, hwnd, NameEntryDialogProc, reinterpret_cast<pf::LPARAM>(&call)) ==
         pf::IDOK;
}
