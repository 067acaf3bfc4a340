#include "core/main_window_handler.h"

#include <string>

#include "core/application.h"
#include "core/display_mode.h"
#include "core/hook_registry.h"
#include "core/ime_state.h"
#include "core/private_messages.h"
#include "core/system_config.h"
#include "core/text_field.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

qnDisplayMode* DisplayModeOf(qnApplication& app) { return static_cast<qnDisplayMode*>(app.display_mode.get()); }

// Stage 1035: window or full screen. For full screen the display change that
// Enter causes posts 1036; when nothing changed it is posted here.
void SetDisplayMode(qnApplication& app, pf::HWND hwnd) {
  const int width = g_settings ? g_settings->screen_width : 640;
  const int height = g_settings ? g_settings->screen_height : 480;
  const int depth = g_settings ? g_settings->window_bpp : -1;
  app.display_mode =
      qnOwnedObject(new qnDisplayMode(width, height, depth), [](void* p) { delete static_cast<qnDisplayMode*>(p); });
  const int mode = g_settings ? g_settings->window_mode : 2;
  const bool full_screen = app.forced_full_screen || mode == 1 || (mode == 0 && g_settings->window_fullscreen != 0);
  if (full_screen) {
    app.display_switch_pending = 1;
    if (DisplayModeOf(app)->Enter()) return;
    app.display_switch_pending = 0;
  }
  pf::PostMessage(hwnd, kMsgStartGame, 0, 0);
}

// The display changed size: the IME is closed while the game fills it, and a
// pending switch of stage 1035 goes on with 1036.
void DisplayChanged(qnApplication& app, pf::HWND hwnd, pf::LPARAM size) {
  const uint16_t width = pf::LOWORD(static_cast<uintptr_t>(size));
  const uint16_t height = pf::HIWORD(static_cast<uintptr_t>(size));
  if (auto* ime = static_cast<qnImeState*>(app.ime_state.get()); ime && g_settings) {
    if (width == g_settings->screen_width && height == g_settings->screen_height) {
      ime->Close();
    } else {
      ime->Reapply();
    }
  }
  if (app.display_switch_pending) {
    app.display_switch_pending = 0;
    pf::PostMessage(hwnd, kMsgStartGame, 0, 0);
  }
  pf::PostMessage(hwnd, kMsgRedrawDesktop, 0, 0);
}

void StartGame(qnApplication& app, pf::HWND hwnd) {
  uint32_t flags = 0;
  int64_t fps = 60;
  bool no_skip = false;
  if (g_settings) {
    if (g_settings->sound_use3d) flags |= qnSoundDevice::kUse3D;
    if (g_settings->sound_sticky) flags |= qnSoundDevice::kSticky;
    fps = g_settings->screen_fps;
    no_skip = g_settings->screen_no_skip != 0;
  }
  app.sound_device = qnCreateSoundDevice(hwnd, flags);
  app.game_loop = new qnGameLoop(hwnd, fps);
  app.game_loop->SetNoSkip(no_skip);
  app.game_loop->Start();
  app.task_manager = app.game_loop->task_manager();
  if (!app.task_manager) {
    // The renderer could not start (it has said so): end the program.
    pf::DestroyWindow(hwnd);
    return;
  }
  pf::PostMessage(hwnd, kMsgRunGame, 0, 0);
}

void RunGame(qnApplication& app) {
  if (app.main_window) app.main_window->Show();
  if (app.game_loop) app.game_loop->ReleaseHold();
}

void Quit(qnApplication& app, pf::HWND hwnd) {
  qnHookRegistry::Disable();
  // The game thread deletes the task tree and the screen before it ends.
  delete app.game_loop;
  app.game_loop = nullptr;
  app.task_manager = nullptr;
  app.screen = nullptr;
  if (qnDisplayMode* display = DisplayModeOf(app)) display->Leave();
  pf::DestroyWindow(hwnd);
  if (app.debug_dialog) pf::DestroyWindow(app.debug_dialog);
}

bool AskToQuit(pf::HWND hwnd) {
  const std::string title = g_settings ? std::string(qn::FieldText(g_settings->app_title)) : std::string();
  const std::string text = title + pf::Utf8ToSjisLossy(" を終了してよろしいですか？");
  return pf::MessageBox(hwnd, text, pf::Utf8ToSjisLossy("終了"), pf::MB_YESNO | pf::MB_ICONQUESTION) == pf::IDYES;
}

}  // namespace

pf::LRESULT MainWindowHandler(void* application, pf::HWND hwnd, pf::UINT message, pf::WPARAM, pf::LPARAM lParam) {
  auto& app = *static_cast<qnApplication*>(application);
  switch (message) {
    case kMsgSetDisplayMode:
      SetDisplayMode(app, hwnd);
      return 1;
    case pf::WM_DISPLAYCHANGE:
      DisplayChanged(app, hwnd, lParam);
      return 0;  // the window takes its style from it too
    case kMsgRedrawDesktop:
      if (qnDisplayMode* display = DisplayModeOf(app)) display->RedrawDesktop();
      return 1;
    case kMsgStartGame:
      StartGame(app, hwnd);
      return 1;
    case kMsgRunGame:
      RunGame(app);
      return 1;
    case kMsgQuit:
      Quit(app, hwnd);
      return 1;
    case kMsgQuitFromScript:
      pf::PostMessage(hwnd, kMsgQuit, 0, 0);
      return 1;
    case pf::WM_CLOSE:
      // Answered "not Yes" (a box that could not be shown included): go on.
      if (AskToQuit(hwnd)) pf::PostMessage(hwnd, kMsgQuit, 0, 0);
      return 1;
    case kMsgRestoreSound:
      if (app.sound_device) app.sound_device->RestoreBuffers();
      return 1;
    default:
      return 0;
  }
}
