// The state behind dialogs and their controls (internal to the user-interface
// layer): one table under one lock, read by the window server for drawing
// and changed by the control procedures on the dialog's thread. No procedure
// is ever called with the lock held.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/owner_draw.h"

namespace pf::ui_detail {

struct ControlItem {
  std::string cp932;
  std::string utf8;
  LPARAM data = 0;
  bool selected = false;  // in a list box of multiple selection
};

struct ListViewColumn {
  std::string cp932;
  std::string utf8;
  int32_t width = 0;
  int32_t format = 0;
};

struct ListViewRow {
  std::vector<ControlItem> cells;  // the item's text, then its sub-items
  LPARAM data = 0;
  UINT state = 0;  // LVIS_*
};

struct TreeNode {
  intptr_t parent = 0;  // 0 at the root
  std::vector<intptr_t> children;
  std::string cp932;
  std::string utf8;
  LPARAM data = 0;
  bool expanded = false;
  bool says_children = false;  // an expand box before any child is there
};

struct ControlState {
  HWND dialog = 0;
  int32_t id = -1;
  ControlKind kind = ControlKind::kStatic;
  RECT rect;
  std::string cp932;
  std::string utf8;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  bool read_only = false;
  bool multiline = false;
  bool new_group = false;
  bool sorted = false;
  bool multiple = false;  // list box: items are selected one by one, not by `selection`
  bool reversed = false;  // track bar: the lowest position at the right end
  uint32_t limit = 0;
  std::vector<ControlItem> items;
  int32_t selection = -1;
  int32_t range_min = 0;
  int32_t range_max = 100;
  int32_t position = 0;
  // List view.
  bool single_selection = false;
  std::vector<ListViewColumn> columns;
  std::vector<ListViewRow> rows;
  int32_t top_row = 0;
  // Tree: selection holds the selected item's handle (0 none).
  std::map<intptr_t, TreeNode> nodes;
  std::vector<intptr_t> roots;
  intptr_t next_node = 1;
  // Up-down: range_min is the lower end, range_max the upper (either may be
  // the greater); position is kept between them.
  HWND buddy = 0;
  // IP address: -1 for a blank field; each field's range.
  int32_t fields[4] = {-1, -1, -1, -1};
  uint8_t field_low[4] = {0, 0, 0, 0};
  uint8_t field_high[4] = {255, 255, 255, 255};
  // The tooltip window that holds this control's tip, and the tip.
  HWND tip_window = 0;
  std::string tip_cp932;
  std::string tip_utf8;
  int32_t tip_width = 0;
  // Owner-drawn: what its dialog's procedure drew at the last paint.
  std::vector<OwnerDrawCommand> drawing;
  PointerShape pointer = PointerShape::kArrow;
};

struct DialogState {
  int32_t template_id = 0;
  DLGPROC procedure = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  bool close_box = true;
  bool modal = false;
  bool ended = false;
  bool shown_once = false;  // a modeless dialog: answered when first shown
  // The answer of its first show is posted to its thread; an answer its
  // owner gives that show meanwhile takes its place, so that no show of the
  // dialog is answered twice.
  bool first_answer_due = false;
  INT_PTR result = 0;
  std::vector<HWND> controls;      // in template order
  std::deque<DialogInput> inputs;  // posted by other threads
  // A page drawn inside another dialog (a property sheet's): that dialog and
  // where the page's client area starts in it.
  HWND embedded_in = 0;
  POINT origin;
  std::vector<HWND> pages;  // the pages drawn inside this dialog
};

struct TooltipState {
  std::vector<HWND> tools;  // the controls it holds tips for
  int32_t max_width = 0;
  bool active = true;
};

struct DialogTable {
  std::mutex mutex;
  std::map<HWND, DialogState> dialogs;
  std::map<HWND, ControlState> controls;
  std::map<HWND, TooltipState> tooltips;
  std::set<HWND> disabled;  // windows other than controls that EnableWindow turned off
  DialogAnswerer answerer;
};

DialogTable& Dialogs();

// The registered message that tells a dialog's thread that inputs wait.
WindowMessage DialogInputMessage();
// The registered message that has a modeless dialog's thread answer it.
WindowMessage DialogAnswerMessage();

// ShowWindow on any window: a control is shown or hidden as its dialog draws
// it and takes input; a modeless dialog shown for the first time is handed
// to the dialog answerer on its own thread (and left open).
void NoteWindowShown(HWND hwnd, bool visible);

// Sets a control's text from CP932 (keeping the UTF-8 copy for drawing).
void SetControlText(ControlState& c, std::string_view cp932);
// A template's text, already UTF-8, shown as it is: the engine's own texts
// may quote the player's folders in letters CP932 lacks. The CP932 form, for
// whoever reads the text back, is the lossy one.
void SetControlTextUtf8(ControlState& c, std::string_view utf8);

// Makes a dialog from a template: a page drawn inside `embed_in` at `origin`
// (pixels of its client area) when that is given, else a window of its own.
HWND MakeDialog(const DialogTemplate& t, HWND owner, DLGPROC procedure, LPARAM param, bool modal, HWND embed_in,
                POINT origin);

// The loop of a modal dialog (DialogBoxIndirectParam). A dialog that is not
// `answerable` is left to the player even where dialog answers are installed
// (a message box, which has answers of its own), and its end is not printed.
INT_PTR RunModalDialog(const DialogTemplate& t, HWND owner, DLGPROC procedure, LPARAM param, bool answerable);
// Wakes the loop of every modal dialog still open, on every thread, to look
// at the session's end (session_end.h).
void WakeModalDialogLoops();

// Sends WM_NOTIFY from the control to its dialog: the header's sender
// fields are filled; the procedure's answer (DWLP_MSGRESULT) comes back.
LRESULT SendNotify(HWND dialog, HWND control, int32_t id, NMHDR& header);

// Messages of the newer control kinds on their state, under the table lock
// (no procedure may be called).
LRESULT ListViewMessage(ControlState& c, WindowMessage message, WPARAM wParam, LPARAM lParam);
struct DialogTable;
// `buddy_text` gets the text to put into the buddy field (outside the lock,
// so that the field tells its dialog) when the position was set.
LRESULT UpDownMessage(DialogTable& t, ControlState& c, WindowMessage message, WPARAM wParam, LPARAM lParam,
                      std::string& buddy_text);
LRESULT IpAddressMessage(ControlState& c, WindowMessage message, WPARAM wParam, LPARAM lParam);
LRESULT TreeViewMessage(ControlState& c, WindowMessage message, WPARAM wParam, LPARAM lParam);
LRESULT TabMessage(ControlState& c, WindowMessage message, WPARAM wParam, LPARAM lParam);
// Keeps the IP address control's text ("a.b.c.d") in step with its fields.
void SetIpAddressText(ControlState& c);
bool ParseIpAddressText(ControlState& c, std::string_view text);

// Player inputs to those kinds, on the dialog's thread without the lock:
// false when the input does not fit the control.
bool ListViewInput(HWND dialog, HWND control, const ControlState& before, const DialogInput& input);
bool UpDownInput(HWND dialog, HWND control, const ControlState& before, const DialogInput& input);
bool IpAddressInput(HWND dialog, HWND control, const ControlState& before, const DialogInput& input);
bool TreeViewInput(HWND dialog, HWND control, const ControlState& before, const DialogInput& input);
bool TabInput(HWND dialog, HWND control, const ControlState& before, const DialogInput& input);

// The tree's items as shown: expanded items' children after them.
std::vector<RowSnapshot> VisibleTreeRows(const ControlState& c);

// Runs f on the window's entry in one of the table's maps under the table's
// lock; false when the map has none.
template <typename Map, typename F>
bool WithTableEntry(Map DialogTable::*map, HWND window, F&& f) {
  DialogTable& t = Dialogs();
  std::lock_guard<std::mutex> lock(t.mutex);
  Map& entries = t.*map;
  auto it = entries.find(window);
  if (it == entries.end()) return false;
  f(it->second);
  return true;
}

// Runs f on the control's state under the lock; false for no control.
template <typename F>
bool WithControlState(HWND control, F&& f) {
  return WithTableEntry(&DialogTable::controls, control, std::forward<F>(f));
}

// Owner-drawn controls: the control's paint asks its dialog's procedure for
// the drawing (WM_DRAWITEM); a dialog that is painted has its owner-drawn
// controls painted after it.
void PaintOwnerDrawn(HWND control);
void InvalidateOwnerDrawn(HWND dialog);

// The window procedure of every control class.
LRESULT ControlWindowProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam);
// The class name of a control kind (registered on first use).
const char* ControlClassName(ControlKind kind);

}  // namespace pf::ui_detail
