#include "core/save_folder_dialog.h"

#include <optional>
#include <string>

#include "core/application.h"
#include "core/save_folder.h"
#include "core/system_config.h"
#include "core/text_field.h"
#include "platform/os/fs_path.h"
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

// The Linux path of a folder the engine names by `text`: the save folder
// through its place whatever its engine name, a folder of the player's by
// its path; empty for a text that names no folder.
std::string FolderPathOf(const std::string& text) {
  std::string path = SaveFolderPathForPlayer(text.c_str());
  if (!path.empty()) return path;
  const std::optional<SaveFolderBase> players = PlayersSaveFolderBase(text);
  return players ? players->path : std::string();
}

// The folder the field names; an empty field stands for this run's save
// folder, where the browser starts.
std::string FieldFolderPath(const std::string& text) {
  if (!text.empty()) return FolderPathOf(text);
  return g_settings ? FolderPathOf(std::string(qn::FieldText(g_settings->folder_save))) : std::string();
}

// The field's text for a folder (a Linux path): its own path in the engine's
// text, which the player's choice is stored as and read back by exactly.
// False for a path with a letter Shift-JIS lacks: the engine cannot name it.
bool FieldTextOf(const std::string& path, std::string& text) {
  return !path.empty() && pf::LinuxPathToGame(path, text);
}

}  // namespace

pf::INT_PTR RunSaveFolderDialog(qnApplication* app, pf::HWND owner) {
  return pf::DialogBoxParam(kSaveFolderDialog, owner, SaveFolderDialogProc, reinterpret_cast<pf::LPARAM>(app));
}

pf::INT_PTR SaveFolderDialogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM) {
  switch (message) {
    case pf::WM_INITDIALOG:
      pf::SendDlgItemMessage(dialog, kFolderEdit, pf::EM_LIMITTEXT, kFolderText, 0);
      // The save folder where it lies, never the engine's name of it (which
      // may be the stand-in for a root the engine cannot name); empty when
      // its path has no form the field can hold.
      if (g_settings) {
        std::string text;
        if (FieldTextOf(FolderPathOf(std::string(qn::FieldText(g_settings->folder_save))), text))
          pf::SetDlgItemText(dialog, kFolderEdit, text);
      }
      return 1;
    case pf::WM_COMMAND:
      switch (pf::LOWORD(wParam)) {
        case pf::IDOK: {
          std::string text = pf::GetDlgItemText(dialog, kFolderEdit);
          if (text.size() > static_cast<size_t>(kFolderText)) text.resize(kFolderText);
          // An empty text stores "no override". A folder is named in full: a
          // relative name would lie in the game folder, which is the game's.
          const std::optional<SaveFolderBase> chosen = PlayersSaveFolderBase(text);
          if (!text.empty() && !chosen) {
            pf::MessageBox(dialog, pf::Utf8ToSjisLossy("フォルダは / から始まる名前で指定して下さい。"),
                           pf::Utf8ToSjisLossy("注意"), pf::MB_OK | pf::MB_ICONWARNING);
            return 1;
          }
          // It must be able to hold the saves, or the next start would lose
          // them.
          if (chosen && !IsWritableFolder(chosen->path)) {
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
          std::string folder = FieldFolderPath(pf::GetDlgItemText(dialog, kFolderEdit));
          if (pf::BrowseForFolder(dialog, "セーブフォルダを選択してください", folder)) {
            std::string text;
            if (FieldTextOf(folder, text)) {
              pf::SetDlgItemText(dialog, kFolderEdit, text);
            } else {
              // Any other text would name another folder than the one chosen.
              pf::MessageBox(dialog,
                             pf::Utf8ToSjisLossy("選択したフォルダ " + folder +
                                                 " は、名前に Shift-JIS にない文字を含むため、セーブフォルダに指定でき"
                                                 "ません。"),
                             pf::Utf8ToSjisLossy("注意"), pf::MB_OK | pf::MB_ICONWARNING);
            }
          }
          return 1;
        }
        default: return 0;
      }
    default: return 0;
  }
}

}  // namespace qn
