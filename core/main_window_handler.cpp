#include "core/main_window_handler.h"

#include <string>

#include "core/application.h"
#include "core/hook_registry.h"
#include "core/private_messages.h"
#include "core/system_config.h"
#include "core/text_field.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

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
  pf::DestroyWindow(hwnd);
  if (app.debug_dialog) pf::DestroyWindow(app.debug_dialog);
}

bool AskToQuit(pf::HWND hwnd) {
  const std::string title = g_settings ? std::string(qn::FieldText(g_settings->app_title)) : std::string();
  const std::string text = title + pf::Utf8ToSjisLossy(" を終了してよろしいですか？");
  return pf::MessageBox(hwnd, text, pf::Utf8ToSjisLossy("終了"), pf::MB_YESNO | pf::MB_ICONQUESTION) == pf::IDYES;
}

}  // namespace

pf::LRESULT MainWindowHandler(void* application, pf::HWND hwnd, pf::UINT message, pf::WPARAM, pf::LPARAM) {
  auto& app = *static_cast<qnApplication*>(application);
  switch (message) {
    case kMsgSetDisplayMode:
      pf::PostMessage(hwnd, kMsgStartGame, 0, 0);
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
