#include "core/boot_checks.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "core/application.h"
#include "core/display_mode.h"
#include "core/save_folder.h"
#include "core/sys_info.h"
#include "core/system_config.h"
#include "core/system_report.h"
#include "core/text_field.h"
#include "platform/os/console_note.h"
#include "platform/os/fs_drive.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_path.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message_box.h"

namespace {

std::atomic<qnScreenModeDialog> g_screen_mode_dialog{nullptr};

class RunningBootEnvironment : public qnBootEnvironment {
 public:
  bool IsRunningFromCd() override { return pf::IsRunningFromCd(); }
  int DriveKind(int drive_number) override { return static_cast<int>(pf::GetDriveKind(drive_number)); }
  bool FileExists(const std::string& sjis_path) override {
    std::string linux_path;
    return !sjis_path.empty() && pf::ResolveGamePath(sjis_path, linux_path) &&
           pf::GetPathKind(linux_path) != pf::PathKind::kMissing;
  }
  void DesktopMode(int* width, int* height, int* bits_per_pixel) override {
    GetDesktopDisplayMode(width, height, bits_per_pixel);
  }
  int ShowScreenModeDialog() override {
    const qnScreenModeDialog dialog = g_screen_mode_dialog.load();
    return dialog ? dialog() : 0;
  }
  void WriteInfoFile(const std::string& base, const std::string& below) override {
    WriteSystemInfoFileBeneathOnceMeasured(base, below);
  }
};

// The start's notices are the engine's own, in UTF-8: they quote the
// player's folders and the game's names in whatever letters they have.
int Box(const char* text_utf8, const char* caption_utf8, pf::UINT type) {
  return pf::MessageBox(0, pf::Utf8Text(text_utf8), pf::Utf8Text(caption_utf8), type);
}

std::string Format(const char* format_utf8, int a, int b) {
  char buffer[256];
  std::snprintf(buffer, sizeof(buffer), format_utf8, a, b);
  return buffer;
}

// Writes info.txt into the save folder, making the folder first, both
// beneath the save folder's base.
void WriteBootInfoFile(const qnSettings& s, qnBootEnvironment& env) {
  qn::SaveFolderPlace place;
  std::string below;
  const std::string folder(qn::FieldText(s.folder_save));
  if (qn::FindSaveFolderPlace(folder.c_str(), place) && qn::MakeSaveFolder(place).IsOpen() &&
      qn::FindInSaveFolder(place, "info.txt", below))
    env.WriteInfoFile(place.base, below);
}

// What the start found about the save folder, told once in a box: a player
// who started the game from the desktop never sees the console. The player's
// own folder of debug mode, when taken, stands in place of both the root and
// the game's name, so nothing of theirs is news.
void TellSaveFolderNotice() {
  if (!g_system_config || g_system_config->SaveFolderNotice().empty() || qn::CurrentSaveFolderBase().players_own)
    return;
  Box(g_system_config->SaveFolderNotice().c_str(), "注意", pf::MB_OK | pf::MB_ICONWARNING);
}

// A player without a usable home still plays: the lock is kept elsewhere, or
// this run goes without the check. The console says which.
void TellLockPlace(const pf::NamedMutex& mutex) {
  if (mutex.result() == pf::NamedMutex::Result::kNoPlace) {
    pf::ConsoleNote(
        "no folder for the single-instance lock (the home folder, XDG_RUNTIME_DIR and /tmp have none of this "
        "user's own): this run does not check for another one");
    return;
  }
  if (!mutex.owned()) return;
  const pf::NamedObjectFolder folder = pf::FindNamedObjectFolder(pf::CurrentNamedObjectRoots());
  if (folder.place != pf::NamedObjectPlace::kHome && !folder.path.empty())
    pf::ConsoleNote("the home folder has no room for the single-instance lock: it is kept in %s", folder.path.c_str());
}

}  // namespace

void qnBootEnvironment::WriteInfoFile(const std::string& base, const std::string& below) {
  WriteSystemInfoFileBeneath(base, below);
}

std::unique_ptr<qnBootEnvironment> MakeBootEnvironment() { return std::make_unique<RunningBootEnvironment>(); }
void SetScreenModeDialog(qnScreenModeDialog dialog) { g_screen_mode_dialog.store(dialog); }

int IsRunningFromCd() { return pf::IsRunningFromCd() ? 1 : 0; }

std::unique_ptr<pf::NamedMutex> CreateInstanceMutex(const char* name, int* exists) {
  if (exists) *exists = 0;
  if (!name || *name == '\0') return nullptr;
  auto mutex = std::make_unique<pf::NamedMutex>(name);
  if (exists && mutex->result() == pf::NamedMutex::Result::kAlreadyExists) *exists = 1;
  return mutex;
}

int RunBootChecks(qnApplication* application) {
  std::unique_ptr<qnBootEnvironment> environment = MakeBootEnvironment();
  return RunBootChecks(application, *environment);
}

int RunBootChecks(qnApplication* application, qnBootEnvironment& env) {
  if (!application || !g_settings) return 0;
  qnSettings& s = *g_settings;

  if (env.IsRunningFromCd()) {
    Box("CD/DVD-ROMからの起動は出来ません。 インストールを行ってください", "Boot Error", pf::MB_OK);
    return 0;
  }
  const qnSysInfo* info = qnSysInfo::Instance();
  if (!info || info->GetDirectXVersion(nullptr) < kDirectXVersion) {
    Box("このゲームには DirectX 8.1 以上が必要です。", "Boot Error", pf::MB_OK);
    return 0;
  }
  if (!qnDXCaps::Instance()) new qnDXCaps;  // lives until the end of the run
  if (s.window_out_info) WriteBootInfoFile(s, env);

  // Only another holder of the name is a second instance, and it ends
  // silently; a name that cannot be used as a lock is an error of its own.
  int exists = 0;
  application->instance_mutex = CreateInstanceMutex(s.app_mutex, &exists);
  if (exists) return 0;
  if (application->instance_mutex) TellLockPlace(*application->instance_mutex);
  if (application->instance_mutex && application->instance_mutex->result() == pf::NamedMutex::Result::kFailed) {
    pf::ConsoleNote("the single-instance lock %s could not be made",
                    pf::SjisToUtf8Lossy(qn::FieldText(s.app_mutex)).c_str());
    Box("二重起動チェックを行えませんでした。", "Boot Error", pf::MB_OK);
    return 0;
  }
  TellSaveFolderNotice();

  int display_width = 0, display_height = 0, bpp = 0;
  env.DesktopMode(&display_width, &display_height, &bpp);
  const int game_width = s.screen_width, game_height = s.screen_height;
  if (game_width > display_width || game_height > display_height) {
    Box(Format("画面解像度を %d x %d 以上に設定してから起動してください", game_width, game_height).c_str(),
        "画面解像度エラー", pf::MB_OK);
    return 0;
  }

  const std::string cdid(qn::FieldText(s.app_cdid));
  s.disc_root[0] = '\0';
  if (!cdid.empty()) {
    for (int drive = 0; drive < 26; ++drive) {
      if (env.DriveKind(drive) != static_cast<int>(pf::DriveKind::kCdRom)) continue;
      const std::string root = std::string(1, static_cast<char>('A' + drive)) + ":\\";
      if (env.FileExists(root + cdid)) {
        qn::CopySjisBounded(s.disc_root, sizeof(s.disc_root), root);
        break;
      }
    }
  }

  if (bpp != 16 && bpp != 32) {
    if (Box("画面色数が 16bit 又は 32bit 以外では強制的にフルスクリーンモードになります。よろしいですか？",
            "画面色数チェック", pf::MB_YESNO | pf::MB_ICONQUESTION) != pf::IDYES)
      return 0;
    application->forced_full_screen = 1;
    if (s.window_bpp == -1) {
      if (qnDisplayMode::HasMode(32, game_width, game_height)) {
        s.window_bpp = 32;
      } else if (qnDisplayMode::HasMode(16, game_width, game_height)) {
        s.window_bpp = 16;
      } else {
        Box(Format("この環境は画面解像度 %d x %d 32bit/16bit が使用できません", game_width, game_height).c_str(),
            "解像度エラー", pf::MB_OK);
        return 0;
      }
    }
  }

  if (!application->forced_full_screen && display_width > game_width && display_height > game_height &&
      s.window_setmode == 0) {
    const int choice = env.ShowScreenModeDialog();
    if (choice == kScreenModeFullScreen) {
      s.window_fullscreen = 1;
      s.window_mode = 0;
    } else if (choice == kScreenModeWindow) {
      s.window_fullscreen = 0;
      s.window_mode = 0;
    }
  }

  s.window_setmode = 1;
  application->camouflage_active = 0;
  return 1;
}
