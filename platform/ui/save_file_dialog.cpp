/*
 * Runs a modal dialog in which the player picks where to save, and writes the chosen path back
 * into the request. GetSaveFileName keeps a session on its stack and passes its address through
 * DialogBoxParam; SaveFileProc stores it in the window's user data and finds it there on later
 * commands. ListSaveFolder fills the list and records the folder shown, which Accept uses to
 * complete a typed name. Paths are kept in UTF-8 and converted for the controls, then back when
 * read. Only Accept ends the dialog with IDOK.
 */
#include "platform/ui/save_file_dialog.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/text_codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace pf {

namespace {

// A folder of a person holds far fewer entries; past this the list ends.
constexpr size_t kMaxSaveListed = 2000;

struct SaveFileSession {
  SaveFileRequest* request = nullptr;
  std::string folder;  // UTF-8, the folder shown
};

SaveFileSession* SessionOf(HWND dialog) {
  return reinterpret_cast<SaveFileSession*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
}

// stat follows links, so a link to a folder counts as one. A path that cannot be examined counts
// as no folder.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The root already ends in a slash: "/" and "a" give "/a" rather than "//a", while "/home" and "a"
// give "/home/a".
std::string JoinFolder(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "" : folder) + "/" + name;
}

// "/a/b" gives "/a", "/a" gives "/", "/" stays "/", and a bare "a" gives ".".
std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string CurrentFolderPath() {
  char buffer[4096];
  return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string("/");
}

std::string ItemText(HWND dialog, int32_t id, LRESULT index, WindowMessage get_length, WindowMessage get_text) {
  const LRESULT length = SendDlgItemMessage(dialog, id, get_length, static_cast<WPARAM>(index), 0);
  // The index is -1 when nothing is selected, and a negative length means the query failed. Both
  // end as an empty text, which SaveFileProc ignores.
  if (index < 0 || length < 0) return {};
  // One byte more than the length, because the text is written with its closing null; the resize
  // below takes it off again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendDlgItemMessage(dialog, id, get_text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return SjisToUtf8Lossy(text);
}

// Falls back to every file when no kind is selected, as when the request names none. The result
// refers to the request or to a static, so it outlives the call.
const std::string& ChosenPatterns(HWND dialog, const SaveFileSession& session) {
  static const std::string kEveryFile = "*";
  const LRESULT kind = SendDlgItemMessage(dialog, kSaveFileKindList, CB_GETCURSEL, 0, 0);
  const auto& kinds = session.request->kinds;
  return kind >= 0 && static_cast<size_t>(kind) < kinds.size() ? kinds[static_cast<size_t>(kind)].patterns : kEveryFile;
}

// Lists the folder: its folders first (marked with a trailing '/'), then the
// files of the chosen kind, each part in name order.
void ListSaveFolder(HWND dialog, SaveFileSession& session, const std::string& folder) {
  session.folder = folder.empty() ? "/" : folder;
  SetDlgItemText(dialog, kSaveFileFolderField, Utf8ToSjisLossy(session.folder));
  SendDlgItemMessage(dialog, kSaveFileList, LB_RESETCONTENT, 0, 0);
  DIR* dir = opendir(session.folder.c_str());
  if (!dir) return;
  const std::string& patterns = ChosenPatterns(dialog, session);
  std::vector<std::string> folders, files;
  while (dirent* e = readdir(dir)) {
    // Counts what will be listed, in the order readdir gives it, so a cut list need not hold the
    // first names. It breaks rather than returns so that closedir still runs.
    if (folders.size() + files.size() >= kMaxSaveListed) break;
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden entries, "." and ".."
    if (IsFolder(JoinFolder(session.folder, name))) {
      folders.push_back(name + "/");
    } else if (MatchesFilePatterns(name, patterns)) {
      files.push_back(name);
    }
  }
  closedir(dir);
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  for (const auto* part : {&folders, &files}) {
    for (const std::string& item : *part) {
      const std::string cp932 = Utf8ToSjisLossy(item);
      SendDlgItemMessage(dialog, kSaveFileList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(cp932.c_str()));
    }
  }
}

bool HasExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // The dot must be in the last part of the path and not begin it: "/a/.cfg" has its slash at 2
  // and dot at 3, so no extension; "/a/b.txt" has its dot at 4, so it has one.
  return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

std::string Caption(const SaveFileSession& session) {
  return Utf8ToSjisLossy(session.request->title_utf8.empty() ? "名前を付けて保存" : session.request->title_utf8);
}

// OK: the name typed, in the folder shown unless it is a path of its own. A
// folder is gone into; a file is taken when the engine can hold its path,
// its folder exists and, when it exists already, the player agrees to
// replace it.
void Accept(HWND dialog, SaveFileSession& session) {
  const std::string name = SjisToUtf8Lossy(GetDlgItemText(dialog, kSaveFileNameField));
  if (name.empty()) return;
  std::string path = name[0] == '/' ? name : JoinFolder(session.folder, name);
  // Tested before an extension is added, so that typing "docs" enters a folder of that name.
  if (IsFolder(path)) {
    ListSaveFolder(dialog, session, path);
    SetDlgItemText(dialog, kSaveFileNameField, "");
    return;
  }
  const SaveFileRequest& request = *session.request;
  // Added ahead of the checks below so that the length limit and the question about replacing
  // concern the final name.
  if (!HasExtension(path) && !request.default_extension.empty()) path += "." + request.default_extension;
  std::string cp932;
  // The limit counts bytes of the converted text, in which a kanji takes two.
  if (!Utf8ToSjis(path, cp932) || cp932.size() > kMaxSavePathBytes) {
    MessageBox(dialog, Utf8ToSjisLossy("このファイル名は使えません。短い名前か別の場所を指定して下さい。"),
               Caption(session), MB_OK | MB_ICONWARNING);
    return;
  }
  if (!IsFolder(ParentFolder(path))) {
    MessageBox(dialog, Utf8ToSjisLossy("保存する場所がありません。"), Caption(session), MB_OK | MB_ICONWARNING);
    return;
  }
  struct stat st {};
  // lstat does not follow links, so a link whose target is gone still counts as existing and
  // brings up the question.
  if (lstat(path.c_str(), &st) == 0) {
    const std::string question = "「" + path + "」は既にあります。\n置き換えますか？";
    if (MessageBox(dialog, Utf8ToSjisLossy(question), Caption(session), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  }
  session.request->path_utf8 = path;
  EndDialog(dialog, IDOK);
}

INT_PTR SaveFileProc(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* session = reinterpret_cast<SaveFileSession*>(lParam);
    SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
    SetWindowText(dialog, Caption(*session));
    for (const SaveFileRequest::Kind& kind : session->request->kinds) {
      const std::string text = Utf8ToSjisLossy(kind.description_utf8);
      SendDlgItemMessage(dialog, kSaveFileKindList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Has to come before ListSaveFolder, which reads the selected kind through ChosenPatterns.
    SendDlgItemMessage(dialog, kSaveFileKindList, CB_SETCURSEL, 0, 0);
    std::string start = session->request->path_utf8;
    std::string folder, name;
    if (start.empty()) {
      folder = CurrentFolderPath();
    } else if (IsFolder(start)) {
      folder = start;
    } else {
      // With /home/x as the current folder, "out/a.txt" becomes folder "/home/x/out" and name
      // "a.txt". If that folder does not exist, the current one is shown and the name is kept.
      if (start[0] != '/') start = JoinFolder(CurrentFolderPath(), start);
      folder = ParentFolder(start);
      name = start.substr(start.find_last_of('/') + 1);
      if (!IsFolder(folder)) folder = CurrentFolderPath();
    }
    ListSaveFolder(dialog, *session, folder);
    SetDlgItemText(dialog, kSaveFileNameField, Utf8ToSjisLossy(name));
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  SaveFileSession* session = SessionOf(dialog);
  // The pointer is null until WM_INITDIALOG has stored it, and commands that come earlier are left
  // alone.
  if (!session) return 0;
  const int32_t id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == kSaveFileList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
    const LRESULT index = SendDlgItemMessage(dialog, kSaveFileList, LB_GETCURSEL, 0, 0);
    const std::string item = ItemText(dialog, kSaveFileList, index, LB_GETTEXTLEN, LB_GETTEXT);
    if (item.empty()) return 1;
    // A file name cannot contain '/', so the mark set by ListSaveFolder is unambiguous. One click
    // on a folder does nothing; a double click opens it.
    const bool folder = item.back() == '/';
    if (folder && code == LBN_DBLCLK) {
      ListSaveFolder(dialog, *session, JoinFolder(session->folder, item.substr(0, item.size() - 1)));
    } else if (!folder) {
      SetDlgItemText(dialog, kSaveFileNameField, Utf8ToSjisLossy(item));
      if (code == LBN_DBLCLK) Accept(dialog, *session);
    }
    return 1;
  }
  if (id == kSaveFileKindList && code == CBN_SELCHANGE) {
    ListSaveFolder(dialog, *session, session->folder);
    return 1;
  }
  if (id == kSaveFileUpButton) {
    ListSaveFolder(dialog, *session, ParentFolder(session->folder));
    return 1;
  }
  if (id == IDOK) {
    Accept(dialog, *session);
    return 1;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return 1;
  }
  return 0;
}

}  // namespace

bool MatchesFilePatterns(std::string_view name, std::string_view patterns) {
  const std::string text(name);
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string_view::npos) end = patterns.size();
    const std::string pattern(patterns.substr(start, end - start));
    // "*.*" means every file here, while fnmatch would demand a dot in the name.
    if (pattern == "*.*" || pattern == "*") return true;
    // Case is ignored, so "A.TXT" fits "*.txt". An empty piece between semicolons matches nothing.
    if (!pattern.empty() && fnmatch(pattern.c_str(), text.c_str(), FNM_CASEFOLD) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool GetSaveFileName(HWND owner, SaveFileRequest& request) {
  SaveFileSession session;
  session.request = &request;
  const std::string before = request.path_utf8;
  if (DialogBoxParam(kSaveFileDialog, owner, SaveFileProc, reinterpret_cast<LPARAM>(&session)) == IDOK) return true;
  // When the dialog ends in any other way than IDOK, the caller gets its starting path back.
  request.path_utf8 = before;
  return false;
}

}  // namespace pf
