#include "core/application.h"

#include <string>

#include "core/boot_checks.h"
#include "core/debugger_link.h"
#include "core/display_mode.h"
#include "core/engine_globals.h"
#include "core/hook_registry.h"
#include "core/ime_state.h"
#include "core/main_menu.h"
#include "core/main_window_handler.h"
#include "core/menu_commands.h"
#include "core/private_messages.h"
#include "core/save_folder.h"
#include "core/script_stop_request.h"
#include "core/shared_buffer.h"
#include "core/sys_info.h"
#include "core/system_config.h"
#include "core/text_field.h"
#include "core/thread_keeper.h"
#include "platform/os/fs_path.h"
#include "platform/os/termination_signals.h"
#include "platform/ui/icon.h"
#include "platform/ui/message.h"
#include "platform/ui/resource_store.h"
#include "platform/ui/window.h"

namespace {

qnApplication g_application;
qnWindowClassRecord g_window_class;

}  // namespace

namespace qn {

// The icon the game names (APP/icon, number APP/iconno), read from the game
// folder only (read beneath it, where the name was checked); without one, or
// when it yields nothing, the program's own.
uintptr_t LoadGameIcon() {
  const std::string_view name = g_settings ? qn::FieldText(g_settings->app_icon) : std::string_view();
  std::string below;
  if (!name.empty() && pf::ResolveConfinedBelow(".", name, below)) {
    if (const uintptr_t icon = pf::LoadIconFromFileBeneath(".", below, g_settings->app_iconno)) return icon;
  }
  return pf::LoadIconResource(kProgramIcon);
}

}  // namespace qn

qnApplication& TheApplication() { return g_application; }

int RegisterDebuggerMessages() {
  qnApplication& app = TheApplication();
  app.debugger_message_id = pf::WM_NULL;
  if (!g_settings || g_settings->debugger_window == 0) return 0;
  app.debugger_message_id = pf::RegisterWindowMessage("QVR_DEBUG_MESSAGE");
  return app.debugger_message_id != pf::WM_NULL ? 1 : 0;
}

void ReleaseApplicationObjects() {
  qnApplication& app = TheApplication();
  delete app.game_loop;  // joins the game thread when it still runs
  app.game_loop = nullptr;
  // Workers whose tasks went with the tree still use the file manager and
  // may wait in a dialog: they end before anything they use goes.
  qn::JoinKeptThreads();
  app.task_manager = nullptr;
  app.screen = nullptr;
  app.instance_mutex.reset();
  app.display_mode.reset();
  delete app.sound_device;
  app.sound_device = nullptr;
  if (app.variable_block) qn::ReleaseSharedBuffer(app.variable_block);
  app.variable_block = nullptr;
  app.ime_state.reset();
  DestroySystemConfig();
}

void ApplySettingsChange(void* application) {
  auto* app = static_cast<qnApplication*>(application);
  if (!app || !app->game_loop || !app->task_manager || !app->input_devices || !g_settings) return;
  app->game_loop->Lock();
  app->game_loop->SetNoSkip(g_settings->screen_no_skip != 0);
  ApplyCursorSettings(app->screen);
  StoreButtonDefinitions(app->input_devices, g_settings);
  g_settings->window_setmode = 1;
  if (g_system_config) g_system_config->SetSettingsChanged();
  app->game_loop->Unlock();
}

void StoreClientSize(pf::HWND window) {
  pf::RECT client{};
  if (!g_settings || !pf::GetClientRect(window, client)) return;
  const int width = client.width(), height = client.height();
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return;
  g_settings->cur_width = static_cast<uint16_t>(width);
  g_settings->cur_height = static_cast<uint16_t>(height);
}

void ApplyCursorSettings(qnGameScreen* screen) {
  if (!screen || !g_settings) return;
  const bool custom = g_settings->window_cursor_mode == 1 && !qn::FieldText(g_settings->cursor_default).empty();
  screen->EnableCustomCursor(custom ? 1 : 0);
  screen->SetCursor(custom ? 0 : 1);
}

int WinMain() {
  qnApplication& app = TheApplication();
  CreateEngineGlobals();
  CreateSystemConfig();
  app = qnApplication{};
  if (g_settings && g_settings->debug_mode) qn::ReadSaveFolderOverride();

  if (!RunBootChecks(&app)) {
    ReleaseApplicationObjects();
    delete qnDXCaps::Instance();
    DestroyEngineGlobals();
    return 0;
  }
  RegisterDebuggerMessages();
  app.large_icon = qn::LoadGameIcon();
  g_window_class.Register(app.large_icon);

  app.menu = new MainWndMenu(&app);

  const int width = g_settings ? g_settings->screen_width : 640;
  const int height = g_settings ? g_settings->screen_height : 480;
  app.main_window = new qnAppWindow;
  const pf::HWND hwnd = app.main_window->Create(pf::RECT{0, 0, width, height}, &g_window_class, app.menu);
  StoreClientSize(hwnd);
  qnHookRegistry::CreateInstance();
  app.main_window->accelerators = pf::FindAcceleratorTable(kMainAccelerators);
  app.input_devices = app.main_window->CreateInputDevices();
  app.main_window->input_devices_copy = &app.input_devices;
  if (g_settings) pf::SetWindowText(hwnd, qn::FieldText(g_settings->app_title));

  // Another program raises this event to have the settings applied again.
  app.settings_event = pf::NamedEvent::Create("Marrowline2ConfigEvent");
  app.main_window->settings_event = app.settings_event.get();
  app.main_window->settings_callback = ApplySettingsChange;
  app.main_window->settings_user = &app;

  qnHookRegistry::AddHook(hwnd, &app, MainWindowHandler);
  // A termination signal ends the program without a question, so the running
  // script is told to stop at once: the news of the signal reaches this
  // thread through its queue, which a busy engine may hold up.
  pf::SetTerminationSignalHook(qn::RequestScriptStop);
  qn::OpenDebuggerLink(&app, hwnd);
  app.ime_state = qnOwnedObject(new qnImeState(hwnd), [](void* p) { delete static_cast<qnImeState*>(p); });
  pf::PostMessage(hwnd, kMsgSetDisplayMode, 0, 0);
  const int exit_code = hwnd != 0 ? app.main_window->RunMessageLoop() : 0;
  pf::SetTerminationSignalHook(nullptr);

  if (g_system_config) g_system_config->SaveSetupXml();
  ReleaseApplicationObjects();
  qn::ClearScriptStopRequest();  // the game thread has ended
  delete app.main_window;
  app.main_window = nullptr;
  delete app.menu;
  app.menu = nullptr;
  qn::CloseDebuggerLink(&app);
  app.breakpoint_list.reset();
  delete qnDXCaps::Instance();
  app.settings_event.reset();
  if (app.large_icon) pf::DestroyIcon(app.large_icon);
  app.large_icon = 0;
  DestroyEngineGlobals();
  g_window_class.Unregister();
  return exit_code;
}
