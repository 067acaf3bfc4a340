#include "core/main_window_handler.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/application.h"
#include "core/debug_dialog.h"
#include "core/debugger_link.h"
#include "core/display_mode.h"
#include "core/file_manager.h"
#include "core/game_file_report.h"
#include "core/hook_registry.h"
#include "core/input_devices.h"
#include "core/main_menu.h"
#include "core/main_window_desktop.h"
#include "core/menu_commands.h"
#include "core/private_messages.h"
#include "core/script_stop_request.h"
#include "core/shared_buffer.h"
#include "core/start_script_failure.h"
#include "core/start_script_hooks.h"
#include "core/system_config.h"
#include "core/text_field.h"
#include "platform/os/console_note.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

// The timer that restores lost sound buffers a while after activation.
constexpr uintptr_t kActivationTimer = 100;
constexpr uint32_t kActivationDelayMs = 300;

// Mounts the archive categories; false when a required one is missing (the
// player has been told and the quit is posted).
bool MountArchives(pf::HWND hwnd) {
  qnFileManager* files = qnFileManager::Instance();
  if (!files || !g_settings) return true;
  const qnSettings& s = *g_settings;
  for (int32_t i = 0; i < 48; ++i) {
    const qnResourceCategory& c = s.categories[i];
    if (qn::FieldText(c.int_).empty()) continue;
    const std::string name(qn::FieldText(c.int_));
    const std::string ext(qn::FieldText(c.ext));
    const std::string dir(qn::FieldText(c.dir));
    const std::string disc(qn::FieldText(s.disc_root));
    if (files->Mount(name.c_str(), ext.c_str(), dir.c_str(), disc.c_str()) >= 0) continue;
    bool required = false;
    for (int32_t need : s.int_need) required = required || (need >= 0 && need == i);
    qn::ReportUnmountedArchive(name.c_str(), disc.c_str(), i, required);
    if (!required) continue;
    // The box names the archive, so a player can tell which file to look for.
    pf::MessageBox(
        hwnd,
        pf::Utf8ToSjisLossy("ゲームに必要なファイルが見つかりません。 ゲームディスクを入れて再実行してください。\n") +
            name,
        pf::Utf8ToSjisLossy("起動エラー"), pf::MB_OK | pf::MB_ICONERROR);
    pf::PostMessage(hwnd, kMsgQuit, 0, 0);
    return false;
  }
  files->MountPatchArchives("");
  return true;
}

// Full screen and window mean nothing when the display cannot switch to the
// game's size (it is no larger) or the boot checks forced full screen.
void GreyFixedDisplayCommands(qnApplication& app) {
  const qnDisplayMode* display = DisplayModeOf(app);
  if (!app.menu || !display || (display->switch_possible() && !app.forced_full_screen)) return;
  for (const uint16_t command : {kCmdFullScreen, kCmdWindowed}) {
    pf::EnableMenuItem(app.menu->menu(), command, pf::MF_DISABLED | pf::MF_GRAYED);
  }
}

// Message 1126: the menu of the debug-mode flag as it is now. A fresh menu
// has every item enabled, so the display's greying is made again.
void RebuildMenu(qnApplication& app) {
  auto* menu = dynamic_cast<MainWndMenu*>(app.menu);
  if (!menu || !app.main_window) return;
  app.main_window->SetMenuObject(nullptr);
  menu->Reload();
  GreyFixedDisplayCommands(app);
  app.main_window->SetMenuObject(menu);
}

// Stage 1035: window or full screen. For full screen the display change that
// Enter causes posts 1036; when nothing changed it is posted here.
void SetDisplayMode(qnApplication& app, pf::HWND hwnd) {
  const int width = g_settings ? g_settings->screen_width : 640;
  const int height = g_settings ? g_settings->screen_height : 480;
  const int depth = g_settings ? g_settings->window_bpp : -1;
  app.display_mode =
      qnOwnedObject(new qnDisplayMode(width, height, depth), [](void* p) { delete static_cast<qnDisplayMode*>(p); });
  GreyFixedDisplayCommands(app);
  const int mode = g_settings ? g_settings->window_mode : 2;
  const bool full_screen = app.forced_full_screen || mode == 1 || (mode == 0 && g_settings->window_fullscreen != 0);
  if (full_screen) {
    app.display_switch_pending = 1;
    if (DisplayModeOf(app)->Enter()) return;
    app.display_switch_pending = 0;
  }
  pf::PostMessage(hwnd, kMsgStartGame, 0, 0);
}

// The player asked the window manager for full screen or a maximised
// window: the window keeps its size, so that is the engine's own full
// screen, chosen as from the menu; where the menu's command is greyed the
// request is refused.
void EnlargeRequested(qnApplication& app, pf::HWND hwnd) {
  const qnDisplayMode* display = DisplayModeOf(app);
  if (!app.menu || !display || display->active()) return;
  if (pf::GetMenuState(app.menu->menu(), kCmdFullScreen) & (pf::MF_GRAYED | pf::MF_DISABLED)) return;
  pf::PostMessage(hwnd, pf::WM_COMMAND, kCmdFullScreen, 0);
}

// The player asked the window manager to take its full screen off the
// engine's: the engine's full screen ends, chosen as from the menu; where the
// menu's command is greyed (full screen is forced) the request is refused.
void ShrinkRequested(qnApplication& app, pf::HWND hwnd) {
  if (!app.menu) return;
  if (pf::GetMenuState(app.menu->menu(), kCmdWindowed) & (pf::MF_GRAYED | pf::MF_DISABLED)) return;
  pf::PostMessage(hwnd, pf::WM_COMMAND, kCmdWindowed, 0);
}

void StartGame(qnApplication& app, pf::HWND hwnd) {
  // Once per run: a display change during start-up must not build a second
  // game loop.
  if (app.game_loop) return;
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
  {
    qnEngineLockHold hold(app);
    app.screen = app.task_manager->Screen();
    if (app.screen && app.main_window) app.screen->SetWideScreen(app.main_window->full_screen_active);
    // Saves and the tree's state files go to the player's save folder.
    if (g_settings) app.task_manager->SetSaveFolder(g_settings->folder_save);
  }
  if (!MountArchives(hwnd)) return;
  if (!app.debug_dialog) app.debug_dialog = qn::CreateDebugDialog(&app, hwnd);
  app.engine_started = 1;
  pf::PostMessage(hwnd, kMsgRunGame, 0, 0);
}

// Stage 1038. It runs once, and only after the engine started: the message
// can also come from outside (the debugger's hello), and a second run would
// start a second start script and lose the first variable block.
void RunGame(qnApplication& app, pf::HWND hwnd) {
  if (!app.engine_started || app.running || !app.game_loop) return;
  app.running = 1;
  app.game_loop->Lock();
  if (app.screen && g_settings) {
    app.screen->EnableCustomCursor(g_settings->window_cursor_mode == 1 ? 1 : 0);
    const std::string cursor(qn::FieldText(g_settings->cursor_default));
    app.screen->SetCursorImage(cursor.c_str(), g_settings->cursor_hx, g_settings->cursor_hy);
  }
  StoreButtonDefinitions(app.input_devices, g_settings);
  if (app.screen && g_settings) app.screen->SetGdiCapture(g_settings->depend_gdi_cap);
  app.game_loop->Unlock();
  if (app.main_window) app.main_window->Show();

  const qnStartScriptHooks hooks = qn::GetStartScriptHooks();
  app.game_loop->Lock();
  app.start_script_task_id = 0;
  int32_t script_id = -1;
  if (app.task_manager && hooks.create_start_script) {
    const std::string script = g_settings ? std::string(qn::FieldText(g_settings->script_start)) : std::string();
    if (script.empty()) {
      // An empty name names no file: nothing to start, and the player is
      // told why rather than of a script without a name.
      static const char kNoStartScript[] = "startup.xml names no start script (SCRIPT/start); the game cannot start";
      pf::ConsoleNote("%s", kNoStartScript);
      qn::TellPlayerStartScriptNotLoaded(hwnd, kNoStartScript);
    } else {
      script_id = hooks.create_start_script(app.task_manager, script.c_str());
      if (script_id > 0) app.start_script_task_id = static_cast<uint32_t>(script_id);
    }
  }
  const int64_t heap = g_settings ? g_settings->etc_heap : 0;
  void* block = nullptr;
  if (heap > 0) {
    block = qn::AllocSharedBuffer(static_cast<uint64_t>(heap));
    if (!block) {
      // Scripts cannot run without their variables: say so and end.
      app.game_loop->Unlock();
      pf::MessageBox(hwnd, pf::Utf8ToSjisLossy("スクリプト変数領域を確保できません。"),
                     pf::Utf8ToSjisLossy("起動エラー"), pf::MB_OK | pf::MB_ICONERROR);
      pf::PostMessage(hwnd, kMsgQuit, 0, 0);
      return;
    }
    std::memset(block, 0, static_cast<size_t>(heap));
  }
  if (app.variable_block) qn::ReleaseSharedBuffer(app.variable_block);
  app.variable_block = block;
  if (app.task_manager && hooks.set_variable_block) {
    hooks.set_variable_block(app.task_manager, static_cast<uint32_t>(heap > 0 ? heap : 0), block);
  }
  // With the debugger link the debugger hears of the start script first, and
  // may have it start stopped.
  const bool link = g_settings && g_settings->debugger_on != 0;
  if (link && script_id > 0) {
    qn::RegisterBreakCallback(&app);
    qn::AnnounceToDebugger(&app);
  }
  if (app.task_manager && hooks.run_start_script && script_id >= 0) {
    hooks.run_start_script(app.task_manager, script_id, link && g_settings->debugger_step ? 2 : 1);
  }
  app.game_loop->Unlock();
  app.game_loop->ReleaseHold();
}

// The game cannot start: the box says what the console said. The window
// stays, so the player can read the box and close the game as usual.
void ShowStartScriptFailure(pf::HWND hwnd) {
  const std::string why = qn::TakeStartScriptFailure();
  if (why.empty()) return;
  pf::MessageBox(hwnd, pf::Utf8Text(why), pf::Utf8Text("起動エラー"), pf::MB_OK | pf::MB_ICONERROR);
}

void Quit(qnApplication& app, pf::HWND hwnd) {
  const qnStartScriptHooks hooks = qn::GetStartScriptHooks();
  // A script that never yields holds the engine lock for as long as its
  // slice runs: it is told to stop before the lock is waited for.
  qn::RequestScriptStop();
  if (app.game_loop && app.task_manager && hooks.stop_scripts) {
    app.game_loop->Lock();
    hooks.stop_scripts(app.task_manager);
    app.game_loop->Unlock();
  }
  qnHookRegistry::Disable();
  // The game thread deletes the task tree and the screen before it ends.
  delete app.game_loop;
  app.game_loop = nullptr;
  app.task_manager = nullptr;
  app.screen = nullptr;
  qn::ClearScriptStopRequest();  // no script runs any more
  if (qnDisplayMode* display = DisplayModeOf(app)) display->Leave();
  pf::DestroyWindow(hwnd);
  if (app.debug_dialog) pf::DestroyWindow(app.debug_dialog);
}

// The player will see no more frames: the quit follows at once. The engine
// lock is not taken: a frame that never ends (a script caught in a loop)
// must not keep the quit from starting.
void SuspendScreenAndQuit(qnApplication& app, pf::HWND hwnd) {
  if (app.screen) app.screen->Suspend();
  pf::PostMessage(hwnd, kMsgQuit, 0, 0);
}

bool AskToQuit(pf::HWND hwnd) {
  const std::string title = g_settings ? std::string(qn::FieldText(g_settings->app_title)) : std::string();
  const std::string text = title + pf::Utf8ToSjisLossy(" を終了してよろしいですか？");
  return pf::MessageBox(hwnd, text, pf::Utf8ToSjisLossy("終了"), pf::MB_YESNO | pf::MB_ICONQUESTION) == pf::IDYES;
}

}  // namespace

pf::LRESULT MainWindowHandler(void* application, pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam,
                              pf::LPARAM lParam) {
  auto& app = *static_cast<qnApplication*>(application);
  if (app.debugger_message_id != pf::WM_NULL && message == app.debugger_message_id) {
    qn::DebuggerCommand(&app, wParam, lParam);
    return 1;
  }
  switch (message) {
    case kMsgSetDisplayMode: SetDisplayMode(app, hwnd); return 1;
    case pf::WM_DISPLAYCHANGE: OnDisplayChanged(app, hwnd, lParam); return 0;  // the window takes its style from it too
    case kMsgRedrawDesktop:
      if (qnDisplayMode* display = DisplayModeOf(app)) display->RedrawDesktop();
      return 1;
    case kMsgStartGame: StartGame(app, hwnd); return 1;
    case kMsgRunGame: RunGame(app, hwnd); return 1;
    case kMsgDebuggerHello:
      // Anyone may post the hello: without the debugger link it means
      // nothing, and stage 1038 itself runs only once, after 1036.
      if (app.debugger_message_id != pf::WM_NULL) {
        qn::DebuggerHello(&app, hwnd);
        pf::PostMessage(hwnd, kMsgRunGame, 0, 0);
      }
      return 1;
    case pf::WM_SIZE:
      if (wParam == pf::SIZE_RESTORED && g_settings && g_settings->window_fullscreen == 0 && app.main_window) {
        const int w = pf::LOWORD(static_cast<uintptr_t>(lParam));
        const int h = pf::HIWORD(static_cast<uintptr_t>(lParam));
        if (w != g_settings->screen_width || h != g_settings->screen_height) {
          app.main_window->ResizeClient(g_settings->screen_width, g_settings->screen_height);
        }
      }
      return 0;
    case pf::WM_PAINT:
      // The desktop lost or has never shown the window's picture (it was
      // just shown or uncovered): the next frame redraws it. The desktop
      // invalidates the whole client area, so the whole screen is marked.
      if (app.game_loop && app.task_manager) app.game_loop->RequestWholeScreenRedraw();
      return 0;  // the default handling validates the window
    case pf::WM_ACTIVATE:
      if (pf::LOWORD(wParam) != pf::WA_INACTIVE) pf::SetTimer(hwnd, kActivationTimer, kActivationDelayMs);
      return 0;
    case pf::WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case pf::SC_MINIMIZE:
          app.minimised = 1;
          pf::PostMessage(hwnd, kMsgMinimised, 0, 0);
          return 0;
        case pf::SC_MAXIMIZE: EnlargeRequested(app, hwnd); return 0;
        case pf::SC_RESTORE:
          // The desktop gives a window back from minimised or from enlarged;
          // the engine's full screen is the enlarged one.
          if (!app.minimised && DisplayModeOf(app) && DisplayModeOf(app)->active()) {
            ShrinkRequested(app, hwnd);
            return 0;
          }
          app.minimised = 0;
          pf::PostMessage(hwnd, kMsgRestored, 0, 0);
          return 0;
        case pf::SC_SCREENSAVE: return g_settings && g_settings->general_screensaver ? 1 : 0;
        default: return 0;
      }
    case pf::WM_TIMER:
      pf::PostMessage(hwnd, kMsgRestoreSound, 0, 0);
      pf::KillTimer(hwnd, kActivationTimer);
      return 0;
    case kMsgQuit: Quit(app, hwnd); return 1;
    case kMsgRebuildMenu: RebuildMenu(app); return 1;
    case kMsgQuitFromScript: SuspendScreenAndQuit(app, hwnd); return 1;
    case kMsgStartScriptNotLoaded: ShowStartScriptFailure(hwnd); return 1;
    case pf::WM_CLOSE:
      // Answered "not Yes" (a box that could not be shown included): go on.
      if (AskToQuit(hwnd)) SuspendScreenAndQuit(app, hwnd);
      return 1;
    case pf::WM_ENDSESSION:
      // The system ends the program (a logout, a termination signal): as a
      // confirmed close, without the question.
      if (wParam) SuspendScreenAndQuit(app, hwnd);
      return 0;
    case kMsgMinimised: OnMinimised(app, hwnd); return 1;
    case kMsgRestored: OnRestored(app, hwnd); return 1;
    case kMsgOpenWebPage: OpenWebPage(app, hwnd); return 1;
    case kMsgRestoreSound:
      if (app.sound_device) app.sound_device->RestoreBuffers();
      return 1;
    default: return 0;
  }
}
