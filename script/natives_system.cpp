// Natives that talk to the engine's main window (9, 393, 628), report on the
// program and the settings' debug mode (444, 465), and read and set task
// indexes, the kept text and the root's clock hold (452, 453, 454, 577).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/private_messages.h"
#include "core/system_config.h"
#include "core/util_version.h"
#include "platform/os/fs_info.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message.h"
#include "script/natives_common.h"
#include "script/script_native_table.h"
#include "task/task_numbers.h"

namespace qn {
namespace {

// Only posted: what the window does runs on its own thread, after this
// slice ends. Posting to 0 would reach the game thread's own queue, where
// nobody acts on it.
void PostToMainWindow(void* host, pf::WindowMessage message, pf::LPARAM lParam = 0) {
  const pf::HWND window = ScriptMainWindow(host);
  if (window != 0) pf::PostMessage(window, message, 0, lParam);
}

// 9 (flag): non-zero closes the window as the player would, so the player is
// asked first; 0 quits at once.
int32_t NativeQuit(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  PostToMainWindow(host, args[0] != 0 ? pf::WM_CLOSE : kMsgQuitFromScript);
  return kScriptContinue;
}

// 393 (value): 0 greys the menu's return-to-title command, else enables it.
int32_t NativeEnableReturnToTitle(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  PostToMainWindow(host, kMsgEnableReturnToTitle, static_cast<pf::LPARAM>(Signed(args[0])));
  return kScriptContinue;
}

// 444 (four addresses): the program's file version "a, b, c, d" as a, b, c
// and d, one int32 at each address.
int32_t NativeFileVersion(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  qnVersionInfo version;
  const std::string program = pf::Utf8ToSjisLossy(pf::GetProgramPath());
  ReadFileVersionInfo(program.c_str(), &version);  // a record it cannot fill stays zero
  for (int i = 0; i < 4; ++i) {
    const int32_t number = version.file_version[3 - i];
    vm->WriteRange(args[i], &number, sizeof number);
  }
  return kScriptContinue;
}

// 452 (task): that task's index; -1 when no task answers.
int32_t NativeTaskIndex(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  const intptr_t index = ScriptHost(host)->Ask(Signed(args[0]), kTaskMsgQueryIndex, 0, 0, 0, -1);
  return PushResult(result, static_cast<int32_t>(index));
}

// 453 (value): the index this task answers.
int32_t NativeSetOwnIndex(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ScriptHost(host)->set_index(Signed(args[0]));
  return kScriptContinue;
}

// 454 (address): the task's kept text, with its NUL.
int32_t NativeKeptText(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  WriteScriptCString(vm, args[0], ScriptHost(host)->kept_text());
  return kScriptContinue;
}

// 465: the settings' debug-mode flag.
int32_t NativeDebugMode(qnScriptVm*, void*, const uint32_t*, uint32_t* result) {
  return PushResult(result, g_settings ? g_settings->debug_mode : 0);
}

// 628 (flag): sets the debug-mode flag; the main window then shows or
// removes the debug menu.
int32_t NativeSetDebugMode(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (g_settings) g_settings->debug_mode = Signed(args[0]);
  PostToMainWindow(host, kMsgRebuildMenu);
  return kScriptContinue;
}

// 577 (value): the root's clock hold.
int32_t NativeClockHold(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ScriptHost(host)->Ask(0, kTaskMsgClockHold, 0, Signed(args[0]));
  return kScriptContinue;
}

}  // namespace

void RegisterSystemNatives(qnScriptNative* table) {
  table[9] = NativeQuit;
  table[393] = NativeEnableReturnToTitle;
  table[444] = NativeFileVersion;
  table[452] = NativeTaskIndex;
  table[453] = NativeSetOwnIndex;
  table[454] = NativeKeptText;
  table[465] = NativeDebugMode;
  table[577] = NativeClockHold;
  table[628] = NativeSetDebugMode;
}

}  // namespace qn
