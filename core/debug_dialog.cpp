#include "core/debug_dialog.h"

#include <cstdio>

#include "core/application.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace qn {
namespace {

constexpr int32_t kDebugDialogId = 112;
constexpr uintptr_t kRefreshTimer = 1;
constexpr uint32_t kRefreshMs = 1000;
constexpr int32_t kTextureMegabytes = 1037;
constexpr int32_t kExecCycle = 1040;
constexpr int32_t kDrawCycle = 1041;

qnApplication* AppOf(pf::HWND dialog) {
  return reinterpret_cast<qnApplication*>(pf::GetWindowLongPtr(dialog, pf::GWLP_USERDATA));
}

}  // namespace

pf::HWND CreateDebugDialog(qnApplication* app, pf::HWND owner) {
  const pf::HWND dialog =
      pf::CreateDialogParam(kDebugDialogId, owner, DebugDialogProc, reinterpret_cast<pf::LPARAM>(app));
  if (dialog != 0 && app && app->main_window) app->main_window->AddModelessDialog(dialog);
  return dialog;
}

pf::INT_PTR DebugDialogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_INITDIALOG:
      pf::SetWindowLongPtr(dialog, pf::GWLP_USERDATA, lParam);
      pf::SetTimer(dialog, kRefreshTimer, kRefreshMs);
      RefreshDebugDialog(dialog, AppOf(dialog));
      return 1;
    case pf::WM_TIMER: RefreshDebugDialog(dialog, AppOf(dialog)); return 1;
    case pf::WM_COMMAND:
      if (pf::LOWORD(wParam) == pf::IDOK || pf::LOWORD(wParam) == pf::IDCANCEL) {
        pf::ShowWindow(dialog, pf::SW_HIDE);
        return 1;
      }
      return 0;
    case pf::WM_DESTROY: pf::KillTimer(dialog, kRefreshTimer); return 1;
    default: return 0;
  }
}

void RefreshDebugDialog(pf::HWND dialog, qnApplication* app) {
  if (!app || !app->game_loop) return;
  // The window's thread must never wait for the game: a script that runs
  // without yielding holds the engine for as long as it likes, and a wait
  // here would keep the close and the quit behind it. A busy engine keeps
  // the counters shown until the next second.
  if (!app->game_loop->TryLock()) return;
  qnGameTaskManager* tasks = app->game_loop->task_manager();
  const qnGameTaskManager::DebugCounters counters =
      tasks ? tasks->ReadDebugCounters() : qnGameTaskManager::DebugCounters{};
  app->game_loop->Unlock();
  if (!tasks) return;
  char text[32];
  if (counters.has_device) {
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(counters.free_texture_bytes >> 20));
    pf::SetDlgItemText(dialog, kTextureMegabytes, text);
  }
  std::snprintf(text, sizeof(text), "%u:%u", counters.exec_cycle[1], counters.exec_cycle[0]);
  pf::SetDlgItemText(dialog, kExecCycle, text);
  std::snprintf(text, sizeof(text), "%u", counters.render_result);
  pf::SetDlgItemText(dialog, kDrawCycle, text);
}

}  // namespace qn
