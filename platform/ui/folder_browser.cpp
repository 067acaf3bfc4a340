/*
 * Runs a modal folder picker over a single Browse object. BrowseForFolder keeps that object on its
 * stack and passes its address through the dialog's init parameter; BrowserProc stores it in the
 * window's user data and finds it again for each command. Opening a folder and going up both end
 * in ShowFolder, which refills the list and the names behind it. The choice reaches the caller
 * only after OK has checked it.
 */
#include "platform/ui/folder_browser.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/os/text_codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resource_store.h"
#include "platform/ui/window.h"

namespace pf {

namespace {

// Control ids, which must match those in the dialog's template.
constexpr int32_t kPathEdit = 100;
constexpr int32_t kFolderList = 101;
constexpr int32_t kUpButton = 102;
// A folder of a person holds far fewer folders; past this the list ends.
constexpr size_t kMaxListed = 2000;

// The folder shown and the names listed, as the system spells them: the
// path field and the list show them in the engine's characters, which may
// lack some of their letters, so what is chosen is taken from here.
struct Browse {
  std::string title_utf8;
  std::string folder;  // UTF-8: the start, then the choice
  // The folder on show, moved by each step of navigation; `folder` takes it over only on OK.
  std::string current;
  std::vector<std::string> names;  // each list item's data is its index here
};

void ShowFolder(HWND dialog, Browse& browse, const std::string& folder) {
  browse.current = folder.empty() ? "/" : folder;
  browse.names.clear();
  SetDlgItemText(dialog, kPathEdit, Utf8ToSjisLossy(browse.current));
  SendDlgItemMessage(dialog, kFolderList, LB_RESETCONTENT, 0, 0);
  DIR* dir = opendir(browse.current.c_str());
  // A folder that cannot be opened is still shown as the current one, with an empty list, and the
  // up button still leads out of it.
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || browse.names.size() >= kMaxListed) continue;
    struct stat st {};
    // The root already ends in a slash, so it is dropped here: "/" and "usr" give "/usr", "/home"
    // and "a" give "/home/a".
    const std::string full = (browse.current == "/" ? "" : browse.current) + "/" + name;
    // stat follows symbolic links, so a link to a folder is listed while a dangling link is not.
    if (stat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const std::string item = Utf8ToSjisLossy(name);
    const LRESULT index =
        SendDlgItemMessage(dialog, kFolderList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    if (index < 0) continue;
    // The name is pushed after this, so the present size is the index it will get. Storing it with
    // the item frees the lookup from the item's position in the list.
    SendDlgItemMessage(dialog, kFolderList, LB_SETITEMDATA, static_cast<WPARAM>(index),
                       static_cast<LPARAM>(browse.names.size()));
    browse.names.push_back(name);
  }
  closedir(dir);
}

// "/home/a" gives "/home" and "/home" gives "/". The root is its own parent, so going up from it
// just lists it again.
std::string Parent(const std::string& folder) {
  const size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return folder.substr(0, slash);
}

INT_PTR BrowserProc(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* browse = reinterpret_cast<Browse*>(lParam);
      SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
      SetWindowText(dialog, Utf8ToSjisLossy(browse->title_utf8));
      ShowFolder(dialog, *browse, browse->folder);
      return 1;
    }
    case WM_COMMAND: {
      auto* browse = reinterpret_cast<Browse*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
      const int id = LOWORD(wParam);
      const UINT code = HIWORD(wParam);
      // The user data is null until WM_INITDIALOG has stored the pointer; a command before that is
      // left unhandled.
      if (!browse) return 0;
      if (id == kFolderList && code == LBN_DBLCLK) {
        const LRESULT index = SendDlgItemMessage(dialog, kFolderList, LB_GETCURSEL, 0, 0);
        if (index < 0) return 1;
        const LRESULT item = SendDlgItemMessage(dialog, kFolderList, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
        if (item < 0 || static_cast<size_t>(item) >= browse->names.size()) return 1;
        const std::string& here = browse->current;
        // The new path is built as a separate string before the call, so ShowFolder can overwrite
        // `current` and clear the names it came from.
        ShowFolder(dialog, *browse, (here == "/" ? "" : here) + "/" + browse->names[static_cast<size_t>(item)]);
        return 1;
      }
      if (id == kUpButton) {
        ShowFolder(dialog, *browse, Parent(browse->current));
        return 1;
      }
      if (id == IDOK) {
        struct stat st {};
        const std::string chosen = browse->current;
        // Only a folder is an answer.
        if (stat(chosen.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 1;
        // Reached only if the folder still exists at this moment; otherwise the dialog stays open
        // for another choice.
        browse->folder = chosen;
        EndDialog(dialog, IDOK);
        return 1;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return 1;
      }
      return 0;
    }
    default: return 0;
  }
}

}  // namespace

bool BrowseForFolder(HWND owner, std::string_view title_utf8, std::string& folder) {
  Browse browse;
  browse.title_utf8 = std::string(title_utf8);
  browse.folder = folder;
  // The call returns only when the dialog has ended, so the pointer to the local object stays
  // valid throughout.
  if (DialogBoxParam(kFolderBrowserDialog, owner, BrowserProc, reinterpret_cast<LPARAM>(&browse)) != IDOK) return false;
  folder = browse.folder;
  return true;
}

}  // namespace pf
