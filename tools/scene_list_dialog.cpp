/*
 * Lets the author pick a scene from one of two lists: the scene files that match a filter, or the
 * labelled entries of a scene list file. On creation the dialog stores its task, restores the
 * filter and list type from the registry, reads the entries into the task and posts itself a
 * refill. A double-click is posted back as a message too, whose handler turns the selected row
 * into a Choice and hands it to the task. Both lists are filled together, so switching between
 * them only changes which one is visible.
 */
#include "tools/scene_list_dialog.h"

#include <cstring>
#include <memory>

#include "core/engine_registry_keys.h"
#include "core/file_manager.h"
#include "core/file_name_wildcard.h"
#include "core/text_field.h"
#include "platform/os/registry.h"
#include "platform/ui/controls.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tools/scene_list_task.h"

namespace qn {
namespace {

using namespace pf;

qnTaskSceneList* SceneListTaskOf(HWND dialog) {
  return reinterpret_cast<qnTaskSceneList*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
}

// Type 0 is the file list and any other value the entry list; exactly one of the two is left
// visible.
void ShowListOfType(HWND dialog, int32_t type) {
  CheckRadioButton(dialog, kSceneListFileType, kSceneListEntryType,
                   type == 0 ? kSceneListFileType : kSceneListEntryType);
  ShowWindow(GetDlgItem(dialog, kSceneListFiles), type == 0 ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, kSceneListEntries), type == 0 ? SW_HIDE : SW_SHOW);
}

// A missing filter leaves the edit field as it is. A missing type, or one above 1, falls back to
// 0, the file list.
void ReadKeptState(HWND dialog) {
  std::string filter;
  if (ReadRegistryString(kDebugToolsRegistryKey, kSceneListFilterValue, filter) == RegistryResult::kOk)
    SetDlgItemText(dialog, kSceneListFilter, filter);
  uint32_t type = 0;
  if (ReadRegistryDword(kDebugToolsRegistryKey, kSceneListTypeValue, type) != RegistryResult::kOk || type > 1) type = 0;
  ShowListOfType(dialog, static_cast<int32_t>(type));
}

// The selection is kept by row number, not by name, so after a filter change the same row may hold
// another file. With nothing selected the row is -1, and setting -1 selects nothing.
void Refill(HWND dialog, qnTaskSceneList* task) {
  const LRESULT file_selection = SendDlgItemMessage(dialog, kSceneListFiles, LB_GETCURSEL, 0, 0);
  SendDlgItemMessage(dialog, kSceneListFiles, LB_RESETCONTENT, 0, 0);
  for (const std::string& name : ListSceneFiles(GetDlgItemText(dialog, kSceneListFilter)))
    SendDlgItemMessage(dialog, kSceneListFiles, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  SendDlgItemMessage(dialog, kSceneListFiles, LB_SETCURSEL, static_cast<WPARAM>(file_selection), 0);

  const LRESULT entry_selection = SendDlgItemMessage(dialog, kSceneListEntries, LB_GETCURSEL, 0, 0);
  SendDlgItemMessage(dialog, kSceneListEntries, LB_RESETCONTENT, 0, 0);
  const std::vector<qnSceneListEntry>& entries = task->entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const LRESULT at =
        SendDlgItemMessage(dialog, kSceneListEntries, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[i].label));
    // Each row carries its index in entries(), because a list box that sorts may put the label at
    // another row than i. ChooseEntry reads this index back.
    SendDlgItemMessage(dialog, kSceneListEntries, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
  }
  SendDlgItemMessage(dialog, kSceneListEntries, LB_SETCURSEL, static_cast<WPARAM>(entry_selection), 0);
}

// The selected item's text of a list, or false when nothing is selected.
bool SelectedText(HWND dialog, int32_t list, std::string& text, LPARAM* data = nullptr) {
  const LRESULT at = SendDlgItemMessage(dialog, list, LB_GETCURSEL, 0, 0);
  if (at < 0) return false;
  const LRESULT length = SendDlgItemMessage(dialog, list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0);
  if (length < 0) return false;
  // LB_GETTEXTLEN does not count the terminator that LB_GETTEXT writes, hence the extra byte. The
  // length may also be larger than the real text, so the string is cut at its first zero byte
  // afterwards.
  text.assign(static_cast<size_t>(length) + 1, '\0');
  SendDlgItemMessage(dialog, list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  if (data) *data = SendDlgItemMessage(dialog, list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  return true;
}

// Only the scene is filled in. The name keeps its .vls ending, since the list holds names matched
// with it.
void ChooseFile(HWND dialog, qnTaskSceneList* task) {
  qnTaskSceneList::Choice choice;
  if (SelectedText(dialog, kSceneListFiles, choice.scene)) task->Choose(std::move(choice));
}

void ChooseEntry(HWND dialog, qnTaskSceneList* task) {
  std::string label;
  LPARAM index = -1;
  if (!SelectedText(dialog, kSceneListEntries, label, &index)) return;
  const std::vector<qnSceneListEntry>& entries = task->entries();
  // The index comes from the control's item data, so it is checked against the entries before use;
  // the initial -1 is refused as well.
  if (index < 0 || static_cast<size_t>(index) >= entries.size()) return;
  const qnSceneListEntry& entry = entries[static_cast<size_t>(index)];
  qnTaskSceneList::Choice choice;
  // text_b decides how an entry is read. With number 3, text_a "x" and text_b "s1", the choice
  // carries variable 3 with text "x" and scene "s1"; with text_b empty, text_a is itself the scene
  // and no variable is set.
  if (entry.text_b[0] != '\0') {
    choice.set_variable = true;
    choice.variable = entry.number;
    choice.text = entry.text_a;
    choice.scene = entry.text_b;
  } else {
    choice.scene = entry.text_a;
  }
  task->Choose(std::move(choice));
}

}  // namespace

// Returns an empty list when there is no file manager or no "scene" category. The names keep the
// order in which the file manager's set gives them.
std::vector<std::string> ListSceneFiles(const std::string& filter) {
  std::vector<std::string> names;
  qnFileManager* manager = qnFileManager::Instance();
  if (!manager) return names;
  const qnFileManagerConfig& config = manager->GetConfig();
  const qnResourceCategory* category = config.GetResourceCategory(config.FindResourceCategory("scene", ""));
  if (!category) return names;
  // The filter covers the name without its ending: "ev*" becomes "ev*.vls", and an empty filter
  // becomes "*.vls", which lets every scene file through. A filter without a wildcard matches just
  // that one name.
  const std::string pattern = (filter.empty() ? std::string("*") : filter) + ".vls";
  const std::string mount(FieldText(category->int_));
  // The set is this function's to release, and it must go back through DeleteNameSet, so the
  // pointer carries that as its deleter.
  std::unique_ptr<qnNameSet, void (*)(qnNameSet*)> files(manager->ListFiles(mount.c_str(), "vls"), DeleteNameSet);
  for (const std::string& name : *files)
    if (MatchFileNameWildcard(name.c_str(), pattern.c_str())) names.push_back(name);
  return names;
}

INT_PTR SceneListDialogProc(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  qnTaskSceneList* task = SceneListTaskOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
      // Read again because the value fetched on entry dates from before the task was stored.
      task = SceneListTaskOf(dialog);
      ReadKeptState(dialog);
      // The entries are read once here; a refill lists the files anew but shows these same
      // entries.
      if (task) task->entries() = ReadSceneListFile();
      PostMessage(dialog, kSceneListRefill, 0, 0);
      return 1;
    case kSceneListRefill:
      if (task) Refill(dialog, task);
      return 1;
    case kSceneListFileChosen:
      if (task) ChooseFile(dialog, task);
      return 1;
    case kSceneListEntryChosen:
      if (task) ChooseEntry(dialog, task);
      return 1;
    case kSceneListDestroy: DestroyWindow(dialog); return 1;
    case WM_COMMAND: {
      const int32_t id = LOWORD(wParam);
      const UINT code = HIWORD(wParam);
      if ((id == kSceneListFileType || id == kSceneListEntryType) && code == BN_CLICKED) {
        ShowListOfType(dialog, id == kSceneListFileType ? 0 : 1);
      } else if ((id == kSceneListRefillButton || id == IDOK) && code == BN_CLICKED) {
        // IDOK is also what Enter sends when no other button is the default, so pressing it after
        // typing a filter applies the filter and does not close the window.
        PostMessage(dialog, kSceneListRefill, 0, 0);
      } else if (id == IDCANCEL && code == BN_CLICKED) {
        // Hidden, not destroyed, so the filter and the lists are kept; kSceneListDestroy ends the
        // window.
        ShowWindow(dialog, SW_HIDE);
      } else if (id == kSceneListFiles && code == LBN_DBLCLK) {
        // Posted, so the choice is made after the list box has finished handling the double-click.
        PostMessage(dialog, kSceneListFileChosen, 0, 0);
      } else if (id == kSceneListEntries && code == LBN_DBLCLK) {
        PostMessage(dialog, kSceneListEntryChosen, 0, 0);
      } else {
        return 0;
      }
      return 1;
    }
    default: return 0;
  }
}

}  // namespace qn
