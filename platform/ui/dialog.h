// Dialogs: windows made from a dialog template, whose controls are windows of
// their own addressed by id, driven by a dialog procedure in the shape the
// engine's dialogs were written in: WM_INITDIALOG with the caller's
// parameter, WM_COMMAND with the control id in the low word and the
// notification code in the high word, EndDialog with the result.
//
// A dialog is a model. The window server draws it and turns what a player
// does into DialogInputs; tests hand in the same inputs and read the
// notifications, without drawing. Every procedure runs on the thread that
// made the dialog: a modal dialog runs its own message loop on that thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/owner_draw.h"
#include "platform/ui/resource_store.h"
#include "platform/ui/ui_types.h"

namespace pf {

using INT_PTR = intptr_t;
// Returns nonzero when it handled the message; otherwise the dialog's
// default handling runs (WM_CLOSE becomes IDCANCEL).
using DLGPROC = INT_PTR (*)(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM lParam);

// Dialog units to pixels: the dialog font's average character is 6 x 12
// pixels; a unit is a quarter of its width and an eighth of its height.
inline constexpr int32_t kDialogBaseUnitX = 6;
inline constexpr int32_t kDialogBaseUnitY = 12;
RECT DialogUnitsToPixels(const RECT& dlu);

// A modeless dialog, made hidden (templates marked modeless) or shown; 0 when
// there is no such template.
HWND CreateDialogParam(int32_t template_id, HWND owner, DLGPROC procedure, LPARAM param);
HWND CreateDialogIndirectParam(const DialogTemplate& dialog_template, HWND owner, DLGPROC procedure, LPARAM param);
// A modal dialog: the owner is disabled, and the calling thread runs the
// dialog's loop until EndDialog; then the dialog is destroyed and the owner
// enabled again. The EndDialog result; -1 when the dialog could not be made,
// 0 when a quit request ended the loop (it is posted again for the caller).
INT_PTR DialogBoxParam(int32_t template_id, HWND owner, DLGPROC procedure, LPARAM param);
INT_PTR DialogBoxIndirectParam(const DialogTemplate& dialog_template, HWND owner, DLGPROC procedure, LPARAM param);
// Ends a modal dialog with the result (its loop returns it); a modeless
// dialog is hidden (its owner destroys it). False for no dialog.
bool EndDialog(HWND dialog, INT_PTR result);
bool IsDialog(HWND hwnd);
// Ends every modal dialog that the thread (pf::CurrentThreadId's number) runs,
// with the result: for the owner of a worker that must stop while the worker
// waits for a player. Returns how many were ended.
int EndThreadDialogs(uint32_t thread_id, INT_PTR result);
// The template id the dialog was made from (0 for none).
int32_t DialogTemplateId(HWND dialog);

HWND GetDlgItem(HWND dialog, int32_t id);
int32_t GetDlgCtrlID(HWND control);
// Control texts are CP932 here, as the engine holds text.
bool SetDlgItemText(HWND dialog, int32_t id, std::string_view text_cp932);
std::string GetDlgItemText(HWND dialog, int32_t id);
bool SetDlgItemInt(HWND dialog, int32_t id, int64_t value);
LRESULT SendDlgItemMessage(HWND dialog, int32_t id, WindowMessage message, WPARAM wParam, LPARAM lParam);
bool CheckDlgButton(HWND dialog, int32_t id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int32_t id);
// Checks `check` and unchecks the other radio buttons with ids first..last.
bool CheckRadioButton(HWND dialog, int32_t first, int32_t last, int32_t check);
// A disabled control takes no input; a disabled owner of a modal dialog
// neither. Returns whether the window was disabled before.
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);

// What a player does to a dialog.
struct DialogInput {
  enum class Kind : uint8_t {
    kClick,        // a button, check box, radio button or owner-drawn control
    kType,         // replaces an edit field's text (text_utf8), as typing does; an
                   // IP address control takes "a.b.c.d", each field typed in turn
    kSelect,       // picks item `value` of a list, drop-down list, list view row,
                   // tab, or tree item (its handle)
    kDoubleClick,  // a double click on item `value` of a list, list view or tree
    kSlide,        // moves a track bar to `value`
    kSpin,         // an up-down arrow: `value` +1 up, -1 down
    kExpand,       // the expand box of tree item `value`
    kField,        // types text_utf8 into field `value` (0-3) of an IP address control
    kScroll,       // scrolls a list view by `value` rows
    kEnter,        // the Enter key: the default button
    kEscape,       // the Escape key: Cancel
    kClose,        // the close box
  };
  Kind kind = Kind::kClick;
  int32_t control = 0;
  std::string text_utf8;
  int32_t value = 0;
};

// Carries the input out on the calling thread, which must own the dialog:
// the control's state changes and the dialog procedure gets the notification
// a player's action gives. False when the dialog, the control or the item is
// not there, or the control is disabled or hidden.
bool ApplyDialogInput(HWND dialog, const DialogInput& input);
// From any thread (the window server): queued for the dialog's own thread.
bool PostDialogInput(HWND dialog, const DialogInput& input);

// A copy of a dialog for drawing, in pixels and UTF-8. The controls of a page
// shown inside the dialog (a property sheet's) come after its own, placed in
// its client area.
struct ColumnSnapshot {
  std::string text_utf8;
  int32_t width = 0;
  bool right_aligned = false;
};
// A list view row (cells) or a tree item shown (cells[0], in display order).
struct RowSnapshot {
  std::vector<std::string> cells_utf8;
  bool selected = false;
  intptr_t item = 0;        // tree: the item's handle
  int32_t depth = 0;        // tree: 0 for items at the root
  bool expandable = false;  // tree: has children (or says it will)
  bool expanded = false;
};
struct ControlSnapshot {
  ControlKind kind = ControlKind::kStatic;
  int32_t id = -1;
  RECT rect;  // in the dialog's client area
  std::string text_utf8;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  bool read_only = false;
  bool multiline = false;
  bool reversed = false;  // track bar: the lowest position at the right end
  uint32_t limit = 0;
  std::vector<std::string> items_utf8;
  std::vector<bool> items_selected;  // a list box of multiple selection: each item's state
  int32_t selection = -1;
  int32_t range_min = 0;
  int32_t range_max = 100;
  int32_t position = 0;
  std::vector<ColumnSnapshot> columns;    // list view
  std::vector<RowSnapshot> rows;          // list view, tree
  int32_t top_row = 0;                    // list view: the first row shown
  int32_t fields[4] = {-1, -1, -1, -1};   // IP address: -1 for blank
  std::string tip_utf8;                   // the tooltip's text (empty: none)
  int32_t tip_width = 0;                  // the tooltip's widest line in pixels (0: any)
  std::vector<OwnerDrawCommand> drawing;  // owner-drawn: what its procedure drew
  PointerShape pointer = PointerShape::kArrow;
};
struct DialogSnapshot {
  HWND hwnd = 0;
  std::string caption_utf8;
  int32_t width = 0;  // client size in pixels
  int32_t height = 0;
  bool close_box = true;
  std::vector<ControlSnapshot> controls;
};
bool SnapshotDialog(HWND dialog, DialogSnapshot& out);

// Answers modal dialogs in place of a player (null removes it): called on the
// dialog's thread once the dialog is initialised; whatever it leaves open
// after that is closed with Escape, so a headless run never waits for a
// player. A modeless dialog is answered on its thread the first time it is
// shown, and stays open: its owner closes it. Installed by the window server for QVR_DIALOG_ANSWER and headless
// runs; tests install their own.
using DialogAnswerer = std::function<void(HWND dialog, int32_t template_id)>;
void SetDialogAnswerer(DialogAnswerer answerer);
// Gives a modeless dialog that was just shown to the installed answerer, on
// the dialog's thread; it stays open whatever the answers leave. This is the
// show's answer: the one posted for a first show is dropped. False when no
// answerer is installed.
bool AnswerModelessDialog(HWND dialog);

// QVR_DIALOG_ANSWER: "<dialog>:<action>,<action>;<dialog>:..." where an
// action is "<control>" (click), "<control>=<text>" (type), "<control>#<n>"
// (picks item n of a list, drop-down, list view or tab bar; a property
// sheet's tab bar is control 12320), "<control>##<n>" (double-clicks item n
// of a list or list view), "enter" or "escape". False for a
// malformed text.
struct DialogAnswer {
  int32_t dialog = 0;
  std::vector<DialogInput> inputs;
};
bool ParseDialogAnswers(std::string_view text, std::vector<DialogAnswer>& out);

}  // namespace pf
