#include "core/main_window_desktop.h"

#include <string>

#include "core/app_window.h"
#include "core/display_mode.h"
#include "core/game_desktop_open.h"
#include "core/ime_state.h"
#include "core/menu_commands.h"
#include "core/private_messages.h"
#include "core/system_config.h"
#include "core/text_field.h"
#include "core/util_folders.h"
#include "core/util_shell.h"
#include "platform/os/desktop_open.h"
#include "platform/os/fs_path.h"
#include "platform/os/text_codec.h"
#include "platform/ui/icon.h"
#include "platform/ui/message.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window.h"

namespace {

// The icon the minimised window borrows. The system's text editor has no
// icon file of a fixed place on Linux (icon themes differ, and hold no icon
// format a window takes as it is), so the page of a text editor is drawn
// among the program's own icons; it is there on every desktop.
uintptr_t LoadCamouflageIcon() { return pf::LoadIconResource(kCamouflageIcon); }

// The program's own icon, which the window takes back: loaded once.
uintptr_t ProgramIcon() {
  static const uintptr_t icon = pf::LoadIconResource(kProgramIcon);
  return icon;
}

std::string GameTitle() { return g_settings ? std::string(qn::FieldText(g_settings->app_title)) : std::string(); }

}  // namespace

qnDisplayMode* DisplayModeOf(qnApplication& app) { return static_cast<qnDisplayMode*>(app.display_mode.get()); }

void OnDisplayChanged(qnApplication& app, pf::HWND hwnd, pf::LPARAM size) {
  const uint16_t width = pf::LOWORD(static_cast<uintptr_t>(size));
  const uint16_t height = pf::HIWORD(static_cast<uintptr_t>(size));
  if (app.screen && g_settings) {
    // The comparison is of 16-bit sizes, as the notification carries them.
    const bool game_size = width == static_cast<uint16_t>(g_settings->screen_width) &&
                           height == static_cast<uint16_t>(g_settings->screen_height);
    {
      qnEngineLockHold hold(app);
      app.screen->SetWideScreen(game_size ? 1 : 0);
    }
    if (auto* ime = static_cast<qnImeState*>(app.ime_state.get())) {
      if (game_size) {
        ime->Close();
      } else {
        ime->Reapply();
      }
    }
  }
  if (app.display_switch_pending) {
    app.display_switch_pending = 0;
    pf::PostMessage(hwnd, kMsgStartGame, 0, 0);
  }
  if (app.game_loop) {
    // The game thread tells the whole tree (task message 17) at its next frame.
    qnEngineLockHold hold(app);
    app.game_loop->SetDisplayChanged();
  }
  pf::PostMessage(hwnd, kMsgRedrawDesktop, 0, 0);
}

void OnMinimised(qnApplication& app, pf::HWND hwnd) {
  if (g_settings && g_settings->general_camouflage) {
    if (app.camouflage_icon) pf::DestroyIcon(app.camouflage_icon);
    app.camouflage_icon = 0;
    const uintptr_t icon = LoadCamouflageIcon();
    // Without the borrowed icon the window stays as it is, in full screen too.
    if (!icon) return;
    app.camouflage_icon = icon;
    pf::SetWindowIcon(hwnd, icon);
    pf::SetWindowText(hwnd, pf::Utf8ToSjisLossy("無題 - メモ帳"));
    app.camouflage_active = 1;
  }
  qnDisplayMode* display = DisplayModeOf(app);
  if (display && display->IsGameMode()) {
    qnEngineLockHold hold(app);
    display->Leave();
  }
}

void OnRestored(qnApplication& app, pf::HWND hwnd) {
  if (app.camouflage_active) {
    pf::SetWindowIcon(hwnd, ProgramIcon());
    if (app.camouflage_icon) pf::DestroyIcon(app.camouflage_icon);
    app.camouflage_icon = 0;
    pf::SetWindowText(hwnd, GameTitle());
    app.camouflage_active = 0;
  }
  qnDisplayMode* display = DisplayModeOf(app);
  if (g_settings && g_settings->window_fullscreen && display && !display->IsGameMode()) {
    {
      qnEngineLockHold hold(app);
      display->Enter();
    }
    if (app.main_window && app.main_window->popup_menu) {
      app.main_window->popup_menu->Show(false);
      app.main_window->popup_shown = 0;
    }
    pf::SetForegroundWindow(hwnd);
  }
}

void OpenWebPage(qnApplication& app, pf::HWND hwnd) {
  if (!g_settings) return;
  if (g_settings->window_fullscreen) {
    if (qnDisplayMode* display = DisplayModeOf(app)) display->Leave();
    g_settings->window_fullscreen = 0;
  }
  qn::TellGameOpenOutcome(hwnd, qn::OpenSubject::kHomePage, qn::OpenGameHomePage(qn::FieldText(g_settings->web_url)));
}
