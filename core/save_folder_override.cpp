#include "core/save_folder_override.h"

#include <cstdio>
#include <cstring>

#include "core/application.h"
#include "core/engine_registry_keys.h"
#include "core/save_folder_place.h"
#include "core/system_config.h"
#include "core/text_field.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_path.h"
#include "platform/os/registry.h"
#include "platform/os/text_codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/folder_browser.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resource_store.h"

namespace qn {
namespace {

constexpr int32_t kSaveFolderDialog = 139;
constexpr int32_t kFolderEdit = 1045;
constexpr int32_t kBrowseButton = 1046;
constexpr int32_t kFolderText = 259;             // characters the folder field takes, NUL aside
constexpr int32_t kUnwritableFolderText = 1390;  // string resource

std::string OverrideKey() {
  const std::string title = g_settings ? std::string(qn::FieldText(g_settings->app_title)) : std::string();
  return std::string(kSaveFolderOverrideKeyHead) + "\\" + title;
}

// The folder's Linux path for an engine path text.
std::string HostFolder(const std::string& text) {
  std::string host;
  if (!pf::ResolveGamePath(text, host)) host = pf::SjisToUtf8Lossy(text);
  return host;
}

// Whether the text names a folder from the root of the file system (a drive
// counts): a relative name would be taken in the game folder.
bool IsFullFolderName(const std::string& text) {
  std::string linux_path;
  return pf::GamePathToLinux(text, linux_path) && !linux_path.empty() && linux_path.front() == '/';
}

}  // namespace

int ReadSaveFolderOverride() {
  std::string value;
  const pf::RegistryResult r = pf::ReadRegistryString(OverrideKey(), "save", value);
  if (r == pf::RegistryResult::kNoKey || r == pf::RegistryResult::kFailed) return 0;
  // A value the field cannot hold whole would name another folder once cut.
  if (r != pf::RegistryResult::kOk || value.empty() || !g_settings || value.size() >= sizeof(g_settings->folder_save))
    return 1;
  if (!IsFullFolderName(value)) {
    std::fprintf(stderr, "qvr: the save folder chosen for debug mode, \"%s\", is no full folder name; not used\n",
                 pf::SjisToUtf8Lossy(value).c_str());
    return 1;
  }
  std::memcpy(g_settings->folder_save, value.data(), value.size());
  g_settings->folder_save[value.size()] = '\0';
  // The player's own folder: it is the base itself, opened by its name.
  SetSaveFolderBase(value);
  return 1;
}

int WriteSaveFolderOverride(const char* text) {
  return pf::WriteRegistryString(OverrideKey(), "save", text ? text : "") == pf::RegistryResult::kOk ? 1 : 0;
}

bool IsWritableFolder(const std::string& path) {
  if (path.empty()) return false;
  std::string probe = path;
  while (!probe.empty()) {
    // The nearest part of the path that exists decides: a folder made
    // later is made inside it.
    if (pf::GetPathKind(probe) != pf::PathKind::kMissing) return pf::FolderModeAllowsWrite(probe);
    const size_t slash = probe.find_last_of('/');
    if (slash == std::string::npos) {
      probe.assign(1, '.');  // not = ".": g++ 12 at -O3 warns of an overlap there (-Wrestrict)
    } else {
      probe.resize(slash == 0 ? 1 : slash);  // "/a" leaves "/", "a/b" leaves "a"
    }
  }
  return false;
}

pf::INT_PTR RunSaveFolderDialog(qnApplication* app, pf::HWND owner) {
  return pf::DialogBoxParam(kSaveFolderDialog, owner, SaveFolderDialogProc, reinterpret_cast<pf::LPARAM>(app));
}

pf::INT_PTR SaveFolderDialogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM) {
  switch (message) {
    case pf::WM_INITDIALOG:
      pf::SendDlgItemMessage(dialog, kFolderEdit, pf::EM_LIMITTEXT, kFolderText, 0);
      if (g_settings) pf::SetDlgItemText(dialog, kFolderEdit, qn::FieldText(g_settings->folder_save));
      return 1;
    case pf::WM_COMMAND:
      switch (pf::LOWORD(wParam)) {
        case pf::IDOK: {
          std::string text = pf::GetDlgItemText(dialog, kFolderEdit);
          if (text.size() > static_cast<size_t>(kFolderText)) text.resize(kFolderText);
          // An empty text stores "no override". A folder is named in full: a
          // relative name would lie in the game folder, which is the game's.
          if (!text.empty() && !IsFullFolderName(text)) {
            pf::MessageBox(dialog, pf::Utf8ToSjisLossy("フォルダは / から始まる名前で指定して下さい。"),
                           pf::Utf8ToSjisLossy("注意"), pf::MB_OK | pf::MB_ICONWARNING);
            return 1;
          }
          // It must be able to hold the saves, or the next start would lose
          // them.
          if (!text.empty() && !IsWritableFolder(HostFolder(text))) {
            std::string refusal;
            pf::FindStringResource(kUnwritableFolderText, refusal);
            pf::MessageBox(dialog, pf::Utf8ToSjisLossy(refusal), pf::Utf8ToSjisLossy("注意"),
                           pf::MB_OK | pf::MB_ICONWARNING);
            return 1;
          }
          if (!WriteSaveFolderOverride(text.c_str())) {
            pf::MessageBox(dialog, pf::Utf8ToSjisLossy("セーブフォルダの設定を保存できませんでした。"),
                           pf::Utf8ToSjisLossy("エラー"), pf::MB_OK | pf::MB_ICONERROR);
            return 1;
          }
          pf::EndDialog(dialog, pf::IDOK);
          return 1;
        }
        case pf::IDCANCEL: pf::EndDialog(dialog, pf::IDCANCEL); return 1;
        case kBrowseButton: {
          // The browser starts at the folder in the field.
          std::string folder = HostFolder(pf::GetDlgItemText(dialog, kFolderEdit));
          if (pf::BrowseForFolder(dialog, "セーブフォルダを選択してください", folder)) {
            std::string text;
            if (!pf::LinuxPathToGame(folder, text)) text = pf::Utf8ToSjisLossy(folder);
            pf::SetDlgItemText(dialog, kFolderEdit, text);
          }
          return 1;
        }
        default: return 0;
      }
    default: return 0;
  }
}

}  // namespace qn
