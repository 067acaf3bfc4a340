/*
 * Shows the scene records in a list box, narrowed by a speaker drop-down and a text filter. A
 * rebuild message reads the scene data into the task's records; a filter change only refills the
 * list box from them. Each list item carries its scene number, which is how a double click becomes
 * a jump and how the selection survives a refill.
 */
#include "tools/mes_list_dialog.h"

#include <cstring>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "script/scene_data.h"
#include "tools/engine_lock_for_dialog.h"
#include "tools/mes_list_task.h"

namespace qn {
namespace {

using namespace pf;

qnTaskMesList* MesListTaskOf(HWND dialog) {
  return reinterpret_cast<qnTaskMesList*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
}

std::string ComboText(HWND dialog, int32_t id, LRESULT item) {
  const LRESULT length = SendDlgItemMessage(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
  if (length < 0) return {};
  // One byte more than the length makes room for the NUL that the message writes; the resize below
  // drops it.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendDlgItemMessage(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

void Refilter(HWND dialog, const std::vector<qnMesListRecord>& records) {
  const LRESULT selected = SendDlgItemMessage(dialog, kMesListLines, LB_GETCURSEL, 0, 0);
  // The selection is remembered by scene, as rows shift: if scene 5 is on row 2 and the new filter
  // drops one row above it, it is selected again on row 1.
  const LRESULT remembered =
      selected >= 0 ? SendDlgItemMessage(dialog, kMesListLines, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0) : -1;
  const LRESULT choice = SendDlgItemMessage(dialog, kMesListSpeakers, CB_GETCURSEL, 0, 0);
  // Items 0 and 1 are the fixed choices, which FilterMesList knows by index; the text matters only
  // from 2 on.
  const std::string speaker = choice >= 2 ? ComboText(dialog, kMesListSpeakers, choice) : std::string();
  const std::string text = GetDlgItemText(dialog, kMesListTextFilter);
  SendDlgItemMessage(dialog, kMesListLines, LB_RESETCONTENT, 0, 0);
  LRESULT reselect = -1;
  for (size_t i : FilterMesList(records, static_cast<int32_t>(choice), speaker, text)) {
    const std::string line = MesListLine(records[i]);
    const LRESULT at =
        SendDlgItemMessage(dialog, kMesListLines, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    // Uses the index that LB_ADDSTRING returned, which in a sorted list box need not be the last
    // row.
    SendDlgItemMessage(dialog, kMesListLines, LB_SETITEMDATA, static_cast<WPARAM>(at), records[i].scene);
    if (remembered >= 0 && records[i].scene == remembered && reselect < 0) reselect = at;
  }
  if (reselect >= 0) SendDlgItemMessage(dialog, kMesListLines, LB_SETCURSEL, static_cast<WPARAM>(reselect), 0);
}

void Rebuild(HWND dialog, qnTaskMesList* task) {
  std::vector<qnMesListRecord>& records = task->records();
  records.clear();
  SendDlgItemMessage(dialog, kMesListLines, LB_RESETCONTENT, 0, 0);
  // No scene data gives an empty list. The game's scene data is read under
  // the engine lock, and read only: its current name and number stay the
  // game's.
  if (const std::shared_ptr<const qnSceneData> scene = task->scene()) {
    EngineLockForDialog lock(task->closing());
    // The dialog is closing, so the list stays empty. Otherwise the lock ends with this block: the
    // records are copies, and the controls are filled without it.
    if (!lock.held()) return;
    records = BuildMesListRecords(*scene);
  }
  SendDlgItemMessage(dialog, kMesListSpeakers, CB_RESETCONTENT, 0, 0);
  for (const std::string& choice : MesListSpeakerChoices(records))
    SendDlgItemMessage(dialog, kMesListSpeakers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.c_str()));
  // Selecting by message sends no notification, so Refilter is called directly. A text filter
  // already typed still applies.
  SendDlgItemMessage(dialog, kMesListSpeakers, CB_SETCURSEL, 0, 0);
  Refilter(dialog, records);
}

}  // namespace

INT_PTR MesListDialogProc(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored it, so messages that arrive earlier find no task.
  qnTaskMesList* task = MesListTaskOf(dialog);
  switch (message) {
    case WM_INITDIALOG: SetWindowLongPtr(dialog, GWLP_USERDATA, lParam); return 1;
    case kMesListRebuild:
      if (task) Rebuild(dialog, task);
      return 1;
    case kMesListDestroy:
      if (task) task->records().clear();
      SendDlgItemMessage(dialog, kMesListLines, LB_RESETCONTENT, 0, 0);
      // A window can be destroyed only by the thread that made it, which is why the task asks for
      // this by message.
      DestroyWindow(dialog);
      return 1;
    case WM_COMMAND: {
      if (!task) return 0;
      const int32_t id = LOWORD(wParam);
      const UINT code = HIWORD(wParam);
      if ((id == kMesListSpeakers && code == CBN_SELENDOK) || (id == kMesListTextFilter && code == EN_CHANGE)) {
        Refilter(dialog, task->records());
      } else if (id == kMesListLines && code == LBN_DBLCLK) {
        const LRESULT at = SendDlgItemMessage(dialog, kMesListLines, LB_GETCURSEL, 0, 0);
        if (at >= 0)
          task->Jump(static_cast<int32_t>(
              SendDlgItemMessage(dialog, kMesListLines, LB_GETITEMDATA, static_cast<WPARAM>(at), 0)));
      } else if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) {
        // Closing only hides the dialog; its thread and records stay for the next show.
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
