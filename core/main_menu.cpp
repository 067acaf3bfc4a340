/*
 * Carries out the commands of the main window's menu and accelerators on the user-interface
 * thread. Messages enter through Dispatch, which passes command ids on to Command; that either
 * runs a helper here, calls a service registered elsewhere, or posts a message back to the window
 * so that its handler does the work. Helpers that reach the task tree go through SendToTree, which
 * takes the engine lock for just the one request. The full-screen helpers keep two things in step:
 * the display mode itself and the window_fullscreen setting, which other window code reads later.
 */
#include "core/main_menu.h"

#include <cstdio>
#include <string>

#include "core/application.h"
#include "core/debug_dialog.h"
#include "core/dialog_services.h"
#include "core/display_mode.h"
#include "core/game_desktop_open.h"
#include "core/menu_commands.h"
#include "core/private_messages.h"
#include "core/save_folder.h"
#include "core/save_folder_dialog.h"
#include "core/system_config.h"
#include "core/text_field.h"
#include "core/util_shell.h"
#include "core/util_window.h"
#include "platform/os/console_note.h"
#include "platform/os/desktop_open.h"
#include "platform/os/fs_info.h"
#include "platform/os/text_codec.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window.h"

namespace {

using Request = qnGameTaskManager::Request;

// The application holds the display mode as an untyped owned object, so the cast relies on only a
// qnDisplayMode being stored there. The result is null until the display-mode stage has run, and
// callers test for that.
qnDisplayMode* MenuDisplayMode(qnApplication& app) { return static_cast<qnDisplayMode*>(app.display_mode.get()); }

// A request to the whole tree under the engine lock; nothing without a tree.
void SendToTree(qnApplication& app, Request request, intptr_t p2) {
  if (!app.game_loop || !app.task_manager) return;
  app.game_loop->Lock();
  app.task_manager->SendRequest(request, -1, 0, p2);
  app.game_loop->Unlock();
}

// The save folder, or a file in it, where it lies: its engine name is
// mapped through its place, never followed.
std::string SaveFolderPath(const char* file) {
  // Without settings the folder name is empty; a null `file` asks for the folder itself.
  const std::string folder = g_settings ? std::string(qn::FieldText(g_settings->folder_save)) : std::string();
  return qn::SaveFolderPathForPlayer(folder.c_str(), file);
}

// The shell-error box of a report that did not open; where the opener is
// missing the box says which one.
void TellReportNotOpened(pf::HWND hwnd, int result) {
  if (result == pf::kShellNoOpener && qn::TellMissingProgram(hwnd, {"info.txt", "info.txt"}, qn::kDesktopOpenerProgram))
    return;
  qn::ShowShellExecuteError(hwnd, result);
}

// The question is asked before the engine lock is taken, so the game thread is not held up while
// the box is open.
void ReturnToTitle(qnApplication& app, pf::HWND hwnd) {
  const int answer = pf::MessageBox(hwnd, pf::Utf8ToSjisLossy("タイトル画面に戻ってよろしいですか？"),
                                    pf::Utf8ToSjisLossy("タイトル画面に戻る"), pf::MB_YESNO | pf::MB_ICONQUESTION);
  if (answer == pf::IDYES) SendToTree(app, Request::kReturnToTitle, 0);
}

void EnterFullScreen(qnApplication& app) {
  if (app.game_loop) app.game_loop->Lock();
  if (qnDisplayMode* display = MenuDisplayMode(app)) display->Enter();
  // OnRestored reads this flag to go back to full screen after a minimise, and the WM_SIZE
  // handling forces the client size only while it is 0.
  if (g_settings) g_settings->window_fullscreen = 1;
  if (app.game_loop) app.game_loop->Unlock();
  if (app.main_window && app.main_window->popup_menu) {
    app.main_window->popup_menu->Show(false);
    app.main_window->popup_shown = 0;
  }
}

void LeaveFullScreen(qnApplication& app, pf::HWND hwnd) {
  if (app.game_loop) app.game_loop->Lock();
  if (g_settings) g_settings->window_fullscreen = 0;
  qnDisplayMode* display = MenuDisplayMode(app);
  // Leave's result is kept so that the window is brought to the front only after a real switch,
  // and only once the lock is released.
  const bool left = display && display->Leave() != 0;
  if (app.game_loop) app.game_loop->Unlock();
  if (left) pf::SetForegroundWindow(hwnd);
}

// Alt+Enter: full screen when windowed, the window when full screen, along
// the menu commands' own paths. Nothing where those commands are greyed
// (the display cannot switch, or full screen is forced).
void ToggleFullScreen(qnApplication& app, pf::HWND hwnd) {
  const qnDisplayMode* display = MenuDisplayMode(app);
  if (!display || !display->switch_possible() || app.forced_full_screen) return;
  // The display's own state decides the direction, not the window_fullscreen setting.
  if (display->active()) {
    LeaveFullScreen(app, hwnd);
  } else {
    EnterFullScreen(app);
  }
}

void OpenManual(qnApplication& app, pf::HWND hwnd) {
  if (g_settings && g_settings->window_fullscreen) {
    if (qnDisplayMode* display = MenuDisplayMode(app)) display->Leave();
    // With the flag cleared, the game stays windowed after the manual was read: a later minimise
    // and restore does not enter full screen again.
    g_settings->window_fullscreen = 0;
  }
  const std::string manual = g_settings ? std::string(qn::FieldText(g_settings->manual_path)) : std::string();
  qn::TellGameOpenOutcome(hwnd, qn::OpenSubject::kManual, qn::OpenGameManual(manual));
}

void ChooseSaveFolder(qnApplication& app, pf::HWND hwnd) {
  if (qn::RunSaveFolderDialog(&app, hwnd) == pf::IDOK) {
    pf::MessageBox(hwnd, pf::Utf8ToSjisLossy("この設定は qvr.exe 再起動後に有効になります"),
                   pf::Utf8ToSjisLossy("注意"), pf::MB_OK);
  }
}

}  // namespace

MainWndMenu::MainWndMenu(qnApplication* app) : app_(app) { Reload(); }

// Without settings this loads the normal menu and removes the manual command.
int MainWndMenu::Reload() {
  const bool debug = g_settings && g_settings->debug_mode != 0;
  if (!LoadMenu(debug ? kMenuDebug : kMenuNormal)) return 0;
  // A freshly loaded menu contains the manual command again, so the removal has to follow each
  // load.
  if (!g_settings || g_settings->manual_found == 0) pf::DeleteMenu(menu(), kCmdOnlineManual);
  return 1;
}

pf::LRESULT MainWndMenu::Dispatch(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    // Only the low word holds the command id; the high word tells a menu choice from an
    // accelerator, and both are treated alike.
    case pf::WM_COMMAND: return Command(hwnd, pf::LOWORD(wParam));
    case kMsgEnableReturnToTitle:
      pf::EnableMenuItem(menu(), kCmdReturnToTitle, lParam != 0 ? pf::MF_ENABLED : pf::MF_GRAYED);
      return 0;
    case kMsgOpenSettingsSheet: qn::OpenSettingsSheet(app_, hwnd); return 0;
    default: return 0;
  }
}

pf::LRESULT MainWndMenu::Command(pf::HWND hwnd, uint16_t command) {
  qnApplication& app = *app_;
  switch (command) {
    case kCmdShowDebugInfo:
      if (app.debug_dialog) pf::ShowWindow(app.debug_dialog, pf::SW_SHOW);
      return 0;
    case kCmdOnlineManual: OpenManual(app, hwnd); return 0;
    case kCmdReturnToTitle: ReturnToTitle(app, hwnd); return 0;
    // Posting WM_CLOSE leads to the same confirmation question as closing the window.
    case kCmdQuitGame: pf::PostMessage(hwnd, pf::WM_CLOSE, 0, 0); return 1;
    case kCmdFullScreen: EnterFullScreen(app); return 0;
    case kCmdWindowed: LeaveFullScreen(app, hwnd); return 0;
    case kCmdToggleFullScreen: ToggleFullScreen(app, hwnd); return 0;
    case kCmdVolumeControl:
      if (app.sound_device) app.sound_device->OpenVolumeControl();
      return 1;
    case kCmdSystemInfo:
      if (const auto show = qn::GetDialogServices().show_system_info) show(&app, hwnd);
      return 1;
    // Going through WM_SYSCOMMAND lets the window handler set its minimised flag and run the
    // camouflage and the way out of full screen.
    case kCmdMinimise: pf::PostMessage(hwnd, pf::WM_SYSCOMMAND, pf::SC_MINIMIZE, 0); return 0;
    case kCmdSettingsSheet: qn::OpenSettingsSheet(&app, hwnd); return 0;
    case kCmdCapture: qn::CaptureScreenToFile(&app); return 0;
    case kCmdResetMessageWindow: SendToTree(app, Request::kResetMessageWindow, 0); return 0;
    case kCmdOpenSystemReport: {
      const int result = pf::by_path::ShellOpen(SaveFolderPath("info.txt"));
      // As with ShellExecute, results above 32 mean success.
      if (result <= 32) TellReportNotOpened(hwnd, result);
      return 0;
    }
    case kCmdVersion:
      if (const auto show = qn::GetDialogServices().show_version) show(&app, hwnd);
      return 1;
    case kCmdSaveFolderSetting: ChooseSaveFolder(app, hwnd); return 0;
    case kCmdOpenSaveFolder:
      // Other failures stay unsaid, as the menu always had them.
      if (pf::by_path::ShellOpen(SaveFolderPath(nullptr)) == pf::kShellNoOpener)
        qn::TellMissingProgram(hwnd, {"the save folder", "セーブフォルダ"}, qn::kDesktopOpenerProgram);
      return 0;
    case kCmdMessageList: SendToTree(app, Request::kShowMessageList, 1); return 0;
    case kCmdSceneList: SendToTree(app, Request::kShowSceneList, 1); return 0;
    default: return 0;
  }
}

namespace qn {

bool CaptureScreenToFile(qnApplication* app) {
  if (!app || !app->game_loop) return false;
  const qnCapturedImage image = app->game_loop->RequestCapture();
  qnGameTaskManager* tasks = app->game_loop->task_manager();
  if (!image || !tasks) return false;
  // With cap0000.bmp and cap0001.bmp present, the loop skips 0 and 1 and writes cap0002.bmp. A gap
  // left by a deleted file is filled first.
  for (int number = 0; number <= 9999; ++number) {
    char name[16];
    std::snprintf(name, sizeof(name), "cap%04d.bmp", number);
    if (pf::NameExists(name)) continue;
    // The first free name is the only one tried: a failed write returns false without moving on to
    // the next number.
    return tasks->WriteCaptureBmp(image, name);
  }
  pf::ConsoleNote("no capture written: cap0000.bmp to cap9999.bmp all exist");
  return false;
}

}  // namespace qn
