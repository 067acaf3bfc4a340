// Natives that talk to the engine's main window (9).
#include <cstdint>

#include "core/private_messages.h"
#include "platform/ui/message.h"
#include "script/natives_common.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

// The main window whose handle the script task keeps; 0 when the task was
// made without one (a tree outside the engine).
pf::HWND MainWindow(void* host) {
  return static_cast<pf::HWND>(reinterpret_cast<uintptr_t>(ScriptHost(host)->window()));
}

// 9 (flag): non-zero closes the window as the player would, so the player is
// asked first; 0 quits at once. Only posted: the quit runs on the window's
// thread, after this slice ends.
int32_t NativeQuit(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  const pf::HWND window = MainWindow(host);
  // Posting to 0 would reach the game thread's own queue, where nobody quits.
  if (window != 0) pf::PostMessage(window, args[0] != 0 ? pf::WM_CLOSE : kMsgQuitFromScript, 0, 0);
  return kScriptContinue;
}

}  // namespace

void RegisterSystemNatives(qnScriptNative* table) { table[9] = NativeQuit; }

}  // namespace qn
