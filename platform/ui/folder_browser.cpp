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

constexpr int32_t kPathEdit = 100;
constexpr int32_t kFolderList = 101;
constexpr int32_t kUpButton = 102;
// A folder of a person holds far fewer folders; past this the list ends.
constexpr size_t kMaxListed = 2000;

struct Browse {
  std::string title_utf8;
  std::string folder;  // UTF-8
};

std::string CurrentFolder(HWND dialog) { return SjisToUtf8Lossy(GetDlgItemText(dialog, kPathEdit)); }

void ShowFolder(HWND dialog, const std::string& folder) {
  SetDlgItemText(dialog, kPathEdit, Utf8ToSjisLossy(folder));
  SendDlgItemMessage(dialog, kFolderList, LB_RESETCONTENT, 0, 0);
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return;
  size_t listed = 0;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || listed >= kMaxListed) continue;
    struct stat st {};
    const std::string full = (folder == "/" ? "" : folder) + "/" + name;
    if (stat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const std::string item = Utf8ToSjisLossy(name);
    SendDlgItemMessage(dialog, kFolderList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    ++listed;
  }
  closedir(dir);
}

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
      ShowFolder(dialog, browse->folder);
      return 1;
    }
    case WM_COMMAND: {
      auto* browse = reinterpret_cast<Browse*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
      const int id = LOWORD(wParam);
      const UINT code = HIWORD(wParam);
      if (id == kFolderList && code == LBN_DBLCLK) {
        const LRESULT index = SendDlgItemMessage(dialog, kFolderList, LB_GETCURSEL, 0, 0);
        const LRESULT length = SendDlgItemMessage(dialog, kFolderList, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        if (index < 0 || length < 0) return 1;
        std::string name(static_cast<size_t>(length) + 1, '\0');
        SendDlgItemMessage(dialog, kFolderList, LB_GETTEXT, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(name.data()));
        name.resize(static_cast<size_t>(length));
        const std::string here = CurrentFolder(dialog);
        ShowFolder(dialog, (here == "/" ? "" : here) + "/" + SjisToUtf8Lossy(name));
        return 1;
      }
      if (id == kUpButton) {
        ShowFolder(dialog, Parent(CurrentFolder(dialog)));
        return 1;
      }
      if (id == IDOK) {
        struct stat st {};
        const std::string chosen = CurrentFolder(dialog);
        // Only a folder is an answer.
        if (stat(chosen.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 1;
        if (browse) browse->folder = chosen;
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
  Browse browse{std::string(title_utf8), folder};
  if (DialogBoxParam(kFolderBrowserDialog, owner, BrowserProc, reinterpret_cast<LPARAM>(&browse)) != IDOK) return false;
  folder = browse.folder;
  return true;
}

}  // namespace pf
