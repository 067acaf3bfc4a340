/*
 * Runs the debug window on its own thread and shows what the scene debug task has copied for it.
 * The task posts a redraw with a mask of changed parts, and the procedure takes one copy of the
 * view and rewrites just the controls the mask names. Graphics rows, history lines and the stack
 * value arrive in messages of their own and live only in the controls. Going the other way, a
 * double-clicked variable or the refresh button leaves a request with the task, which a later
 * update on the game thread carries out.
 */
#include "tools/scene_debug_dialog.h"

#include <cstdio>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tools/graphics_param_row.h"
#include "tools/scene_debug_task.h"
#include "tools/variable_editor_dialog.h"

namespace qn {
namespace {

using namespace pf;

// One per dialog: allocated in WM_INITDIALOG, kept in the window's user data and deleted in
// WM_DESTROY. Only the dialog's thread touches `hex`, so it needs no lock.
struct DebugViewState {
  qnTaskSceneDebug* task = nullptr;
  bool hex = false;
};

// Null until WM_INITDIALOG has stored the state, and null again after WM_DESTROY; messages do
// arrive at both times.
DebugViewState* DebugViewOf(HWND dialog) {
  return reinterpret_cast<DebugViewState*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
}

// The const_cast is there because the structure serves reading and writing alike; inserting a
// column only reads the title.
void AddColumn(HWND dialog, int32_t list, int32_t at, const char* title, int32_t width) {
  LVCOLUMN column;
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<char*>(title);
  column.cx = width;
  SendDlgItemMessage(dialog, list, LVM_INSERTCOLUMN, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&column));
}

// "変数番号", "数値", "文字列" in CP932.
constexpr char kNumberTitle[] = "\x95\xcf\x90\x94\x94\xd4\x8d\x86";
constexpr char kValueTitle[] = "\x90\x94\x92\x6c";
constexpr char kTextTitle[] = "\x95\xb6\x8e\x9a\x97\xf1";

// The column order is a contract with the code that fills the rows: the number goes in cell 0 and
// the value or text in cell 1. For the graphics list, cell i of a record lands in column i of the
// table used here.
void MakeColumns(HWND dialog) {
  AddColumn(dialog, kSceneDebugVariables, 0, kNumberTitle, 70);
  AddColumn(dialog, kSceneDebugVariables, 1, kValueTitle, 80);
  AddColumn(dialog, kSceneDebugStrings, 0, kNumberTitle, 70);
  AddColumn(dialog, kSceneDebugStrings, 1, kTextTitle, 160);
  for (size_t i = 0; i < kGraphicsParamColumns; ++i)
    AddColumn(dialog, kSceneDebugGraphics, static_cast<int32_t>(i), kGraphicsParamColumnList[i].title,
              kGraphicsParamColumnList[i].width);
}

void SetCell(HWND dialog, int32_t list, int32_t row, int32_t column, const std::string& text) {
  LVITEM item;
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text.c_str());
  SendDlgItemMessage(dialog, list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Returns the row the control really gave the item, or a negative number on failure. Callers write
// the remaining cells to that row, not to the `at` they asked for.
int32_t AddRow(HWND dialog, int32_t list, int32_t at, const std::string& first) {
  LVITEM item;
  item.mask = LVIF_TEXT;
  item.iItem = at;
  item.pszText = const_cast<char*>(first.c_str());
  return static_cast<int32_t>(SendDlgItemMessage(dialog, list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
}

// Fills a list view with rows of two cells, keeping the rows scrolled to as
// they were.
void FillPairs(HWND dialog, int32_t list, const std::vector<std::pair<std::string, std::string>>& rows) {
  // Read before the rows are deleted, since emptying the list also loses its scroll position.
  const LRESULT top = SendDlgItemMessage(dialog, list, LVM_GETTOPINDEX, 0, 0);
  SendDlgItemMessage(dialog, list, LVM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int32_t row = AddRow(dialog, list, static_cast<int32_t>(i), rows[i].first);
    SetCell(dialog, list, row, 1, rows[i].second);
  }
  // LVM_SCROLL moves by a relative number of pixels. The refilled list starts at row 0, so the old
  // top row times the row height is the whole way: with row 12 on top before, it scrolls down 12
  // row heights.
  SendDlgItemMessage(dialog, list, LVM_SCROLL, 0, static_cast<LPARAM>(top * kListViewRowHeight));
}

// Hex shows the 32-bit pattern, so -1 becomes 0xffffffff and 10 becomes 0x0000000a. That is ten
// characters and a terminator, within the buffer of 16.
std::string ValueText(int32_t value, bool hex) {
  if (!hex) return std::to_string(value);
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<uint32_t>(value));
  return text;
}

// The used figure is the fall in free memory since the start: 512 at the start and 480 now gives
// 32MB used. The subtraction is done on signed ints, so more free memory than at the start shows
// as a negative number instead of a huge one.
std::string TextureText(const qnTaskSceneDebug::View& view, bool refreshed) {
  // "起動 : %dMB  現在 : %dMB  (%dMB used)", after a refresh behind
  // "空きテクスチャメモリ  ".
  const char* format = refreshed ? "\x8b\xf3\x82\xab\x83\x65\x83\x4e\x83\x58\x83\x60\x83\x83\x83\x81\x83\x82\x83\x8a"
                                   "  \x8b\x4e\x93\xae : %dMB  \x8c\xbb\x8d\xdd : %dMB  (%dMB used)"
                                 : "\x8b\x4e\x93\xae : %dMB  \x8c\xbb\x8d\xdd : %dMB  (%dMB used)";
  char text[160];
  const int start = static_cast<int>(view.texture_mb_at_start), now = static_cast<int>(view.texture_mb_now);
  std::snprintf(text, sizeof text, format, start, now, start - now);
  return text;
}

// `parts` is a sum of kSceneDebugPart bits; 12, for example, redraws the variables and the
// strings. The view is copied once, so all the parts drawn come from the same moment and the
// task's lock is not held while the controls are filled.
void RedrawDebugView(HWND dialog, DebugViewState* state, uint32_t parts) {
  const qnTaskSceneDebug::View view = state->task->CopyView();
  if (parts & kSceneDebugPartSceneName) SetDlgItemText(dialog, kSceneDebugSceneName, view.scene_name);
  if (parts & kSceneDebugPartLine) SetDlgItemInt(dialog, kSceneDebugLine, view.line);
  if (parts & kSceneDebugPartVariables) {
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(view.variables.size());
    // The row number is the variable's index; EditVariableAt relies on this to turn a clicked row
    // back into a variable.
    for (size_t i = 0; i < view.variables.size(); ++i)
      rows.emplace_back(std::to_string(i), ValueText(view.variables[i], state->hex));
    FillPairs(dialog, kSceneDebugVariables, rows);
  }
  if (parts & kSceneDebugPartStrings) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& [id, text] : view.strings) rows.emplace_back(std::to_string(id), text);
    FillPairs(dialog, kSceneDebugStrings, rows);
  }
  if (parts & kSceneDebugPartTexture) SetDlgItemText(dialog, kSceneDebugTexture, TextureText(view, true));
}

// The first cell is the record's key: a record whose first cell is already listed overwrites that
// row, and a new one goes to the end.
void UpsertGraphicsRow(HWND dialog, const qnGraphicsParamRecord& record) {
  const auto cells = GraphicsParamCells(record);
  LVFINDINFO find;
  find.flags = LVFI_STRING;
  find.psz = cells[0].c_str();
  // A start of -1 makes the search begin at the first row; no match comes back as -1.
  LRESULT row = SendDlgItemMessage(dialog, kSceneDebugGraphics, LVM_FINDITEM, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(&find));
  if (row < 0) {
    // The item count is the index just past the last row, so with 5 rows (0 to 4) the new one is
    // inserted at 5.
    const LRESULT count = SendDlgItemMessage(dialog, kSceneDebugGraphics, LVM_GETITEMCOUNT, 0, 0);
    row = AddRow(dialog, kSceneDebugGraphics, static_cast<int32_t>(count), cells[0]);
  }
  for (size_t i = 0; i < cells.size(); ++i)
    SetCell(dialog, kSceneDebugGraphics, static_cast<int32_t>(row), static_cast<int32_t>(i), cells[i]);
}

// A double-click in the variables list at `point`: the row under it is
// edited. A click outside the rows (below the last, on the header) names no
// variable and does nothing.
void EditVariableAt(HWND dialog, DebugViewState* state, POINT point) {
  LVHITTESTINFO hit;
  hit.pt = point;
  const LRESULT row = SendDlgItemMessage(dialog, kSceneDebugVariables, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  const qnTaskSceneDebug::View view = state->task->CopyView();
  // The list may show an older view than this copy, so the row is checked against the present
  // count before it is used as an index.
  if (row < 0 || static_cast<size_t>(row) >= view.variables.size()) return;
  int32_t value = view.variables[static_cast<size_t>(row)];
  // WM_DESTROY deletes `state`. If the dialog has gone by the time the editor returns, `state`
  // must not be touched, so the window is checked before the request is made.
  if (!EditVariableValue(dialog, &value) || !IsWindow(dialog)) return;
  state->task->RequestEdit(static_cast<int32_t>(row), value);
}

}  // namespace

// The first switch handles the messages that create and free the state; everything after the check
// below it can count on a state and a task. Returns 1 for a handled message and 0 to leave it to
// the dialog's default handling.
INT_PTR SceneDebugDialogProc(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  DebugViewState* state = DebugViewOf(dialog);
  switch (message) {
    case WM_INITDIALOG: {
      state = new DebugViewState{reinterpret_cast<qnTaskSceneDebug*>(lParam), false};
      SetWindowLongPtr(dialog, GWLP_USERDATA, reinterpret_cast<LPARAM>(state));
      CheckRadioButton(dialog, kSceneDebugDecimal, kSceneDebugHex, kSceneDebugDecimal);
      // Posted, so the columns are made from the message loop, after the dialog's creation has
      // finished.
      PostMessage(dialog, kSceneDebugMakeColumns, 0, 0);
      if (state->task) SetDlgItemText(dialog, kSceneDebugTexture, TextureText(state->task->CopyView(), false));
      return 1;
    }
    case WM_DESTROY:
      delete state;
      SetWindowLongPtr(dialog, GWLP_USERDATA, 0);
      return 1;
    default: break;
  }
  if (!state || !state->task) return 0;
  switch (message) {
    case kSceneDebugMakeColumns: MakeColumns(dialog); return 1;
    case kSceneDebugRedraw: RedrawDebugView(dialog, state, static_cast<uint32_t>(lParam)); return 1;
    case kSceneDebugEditVariable:
      EditVariableAt(dialog, state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 1;
    case kSceneDebugStringClicked: return 1;
    case kSceneDebugGraphicsRow:
      // The record belongs to the sender, which waits inside SendMessage until this returns. The
      // pointer is good only for that long, so the cells are filled here and now.
      if (lParam) UpsertGraphicsRow(dialog, *reinterpret_cast<const qnGraphicsParamRecord*>(lParam));
      return 1;
    case kSceneDebugHistoryAdd:
      if (lParam) {
        const LRESULT at = SendDlgItemMessage(dialog, kSceneDebugHistory, LB_ADDSTRING, 0, lParam);
        // Selecting the line just added scrolls it into view, so the list follows the newest
        // entry.
        SendDlgItemMessage(dialog, kSceneDebugHistory, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
      }
      return 1;
    case kSceneDebugHistoryClear: SendDlgItemMessage(dialog, kSceneDebugHistory, LB_RESETCONTENT, 0, 0); return 1;
    case kSceneDebugStackValue: SetDlgItemInt(dialog, kSceneDebugStack, static_cast<int32_t>(lParam)); return 1;
    case kSceneDebugDestroy: DestroyWindow(dialog); return 1;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->code != NM_DBLCLK) return 0;
      const auto* click = reinterpret_cast<const NMLISTVIEW*>(lParam);
      if (header->idFrom == static_cast<uintptr_t>(kSceneDebugVariables)) {
        // The notification's data is valid only during this call, so the point itself is packed
        // into lParam, 16 bits for each coordinate. Posting also lets the list view finish with
        // the click before the editor opens.
        PostMessage(dialog, kSceneDebugEditVariable, 0, MAKELPARAM(click->ptAction.x, click->ptAction.y));
      } else if (header->idFrom == static_cast<uintptr_t>(kSceneDebugStrings)) {
        PostMessage(dialog, kSceneDebugStringClicked, 0, 0);
      }
      return 1;
    }
    case WM_COMMAND: {
      const int32_t id = LOWORD(wParam);
      const UINT code = HIWORD(wParam);
      if (code != BN_CLICKED) return 0;
      if (id == kSceneDebugDecimal || id == kSceneDebugHex) {
        state->hex = id == kSceneDebugHex;
        // The number format affects the variables list alone, so no other part is redrawn.
        RedrawDebugView(dialog, state, kSceneDebugPartVariables);
      } else if (id == kSceneDebugRefresh) {
        state->task->RequestTextureRefresh();
      } else if (id == IDOK || id == IDCANCEL) {
        // Closing only hides the window, so its history, graphics rows and number format are still
        // there when it is shown again. kSceneDebugDestroy is what ends it.
        ShowWindow(dialog, SW_HIDE);
      } else {
        return 0;
      }
      return 1;
    }
    default: return 0;
  }
}

}  // namespace qn
