/*
 * Runs a modal dialog on a state object that lives on the caller's stack, reached through the
 * dialog's user data. Opening fills the decimal field, and each change notice from one field makes
 * Mirror rewrite the other. OK reads the decimal field into the state, and EditVariableValue
 * copies it to the caller only then.
 */
#include "tools/variable_editor_dialog.h"

#include <cstdio>
#include <string>

#include "core/util_number.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"

namespace qn {
namespace {

using namespace pf;

struct EditorState {
  int32_t value = 0;
  // Set while one field rewrites the other, so the rewrite's own change
  // notice does not rewrite the first field back.
  bool mirroring = false;
};

EditorState* EditorOf(HWND dialog) { return reinterpret_cast<EditorState*>(GetWindowLongPtr(dialog, GWLP_USERDATA)); }

void Mirror(HWND dialog, EditorState* state, int32_t changed) {
  if (state->mirroring) return;
  state->mirroring = true;
  const std::string text = GetDlgItemText(dialog, changed);
  int32_t value = 0;
  if (changed == kVariableEditorDecimal) {
    ParseInteger(nullptr, text.c_str(), &value);
    char hex[16];
    // The unsigned cast shows negative values as their 32-bit pattern, so -1 becomes 0xffffffff.
    std::snprintf(hex, sizeof hex, "0x%08x", static_cast<uint32_t>(value));
    SetDlgItemText(dialog, kVariableEditorHex, hex);
  } else {
    const bool prefixed = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // The prefix is optional for the player but marks the text as hexadecimal for the parser: "ff"
    // is passed on as "0xff" and the decimal field shows 255.
    const std::string hex = prefixed ? text : "0x" + text;
    ParseInteger(nullptr, hex.c_str(), &value);
    SetDlgItemText(dialog, kVariableEditorDecimal, std::to_string(value));
  }
  state->mirroring = false;
}

INT_PTR VariableEditorProc(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  EditorState* state = EditorOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
      // Read again because the pointer fetched at the top was taken before the user data was set.
      state = EditorOf(dialog);
      SetDlgItemText(dialog, kVariableEditorDecimal, std::to_string(state->value));
      return 1;
    case WM_COMMAND: {
      // Commands that arrive before WM_INITDIALOG has stored the state are left unhandled.
      if (!state) return 0;
      const int32_t id = LOWORD(wParam);
      const UINT code = HIWORD(wParam);
      if ((id == kVariableEditorDecimal || id == kVariableEditorHex) && code == EN_CHANGE) {
        Mirror(dialog, state, id);
      } else if (id == IDOK && code == BN_CLICKED) {
        ParseInteger(nullptr, GetDlgItemText(dialog, kVariableEditorDecimal).c_str(), &state->value);
        EndDialog(dialog, IDOK);
      } else if (id == IDCANCEL && code == BN_CLICKED) {
        EndDialog(dialog, IDCANCEL);
      } else {
        return 0;
      }
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

bool EditVariableValue(HWND owner, int32_t* value) {
  EditorState state;
  state.value = *value;
  // Any result but IDOK, including a dialog that could not be opened, leaves *value untouched. The
  // call returns only after the dialog ends, so the pointer to the local state stays valid
  // throughout.
  if (DialogBoxParam(kVariableEditorDialogId, owner, VariableEditorProc, reinterpret_cast<LPARAM>(&state)) != IDOK)
    return false;
  *value = state.value;
  return true;
}

}  // namespace qn
