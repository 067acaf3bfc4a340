#include "core/dialog_services.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "core/application.h"
#include "core/input_devices.h"
#include "core/system_config.h"

namespace qn {
namespace {

std::mutex g_mutex;
qnDialogServices g_services;
qnDialogState g_state;

}  // namespace

void SetDialogServices(const qnDialogServices* services) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_services = services ? *services : qnDialogServices{};
}

qnDialogServices GetDialogServices() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_services;
}

qnDialogState& DialogState() { return g_state; }

namespace {

// The game thread changes the settings while it holds the engine lock (a
// script sets a volume in any frame), so this thread reads them under it too.
// It holds the lock for the copy only: at most a frame's wait.
void CopySettingsUnderEngineLock(qnApplication* app, qnSettings& to) {
  qnGameLoop* loop = app ? app->game_loop : nullptr;
  if (loop) loop->Lock();
  to = *g_settings;
  if (loop) loop->Unlock();
}

}  // namespace

void CopySettingsForDialogs(qnApplication* app) {
  std::memset(&g_state.working, 0, sizeof(g_state.working));
  g_state.applied = false;
  g_state.app = app;
  if (g_settings) CopySettingsUnderEngineLock(app, g_state.working);
}

void ApplyDialogSettings() {
  qnApplication* app = g_state.app;
  if (!g_settings) return;
  qnGameLoop* loop = app ? app->game_loop : nullptr;
  if (loop) loop->Lock();
  *g_settings = g_state.working;
  // The cursor is put in force again as the settings event does it: the
  // settings-changed message then shows it again unless a script hid it.
  if (app) ApplyCursorSettings(app->screen);
  if (app && app->input_devices) StoreButtonDefinitions(app->input_devices, g_settings);
  g_settings->window_setmode = 1;
  if (g_system_config) {
    g_system_config->UpdateEffectiveVolumes();
    g_system_config->SetSettingsChanged();
  }
  if (loop) loop->Unlock();
  g_state.applied = true;
}

void OpenSettingsSheet(qnApplication* app, pf::HWND owner) {
  const qnDialogServices services = GetDialogServices();
  if (!services.run_settings_sheet) return;
  // A copy made now: one made at start-up would put back what scripts have
  // changed since.
  CopySettingsForDialogs(app);
  services.run_settings_sheet(app, owner);
  if (g_state.applied && g_system_config && g_settings) {
    // The file is written from a copy, outside the lock: the game goes on
    // meanwhile.
    auto saved = std::make_unique<qnSettings>();
    CopySettingsUnderEngineLock(app, *saved);
    g_system_config->SaveSetupXml(*saved);
  }
  g_state.applied = false;
}

}  // namespace qn
