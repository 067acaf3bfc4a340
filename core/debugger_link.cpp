#include "core/debugger_link.h"

#include <cstring>
#include <memory>

#include "core/application.h"
#include "core/start_script_hooks.h"
#include "core/system_config.h"
#include "platform/os/ascii_case.h"
#include "platform/os/peer_memory.h"
#include "platform/ui/debugger_channel.h"

namespace qn {
namespace {

using Request = qnScriptDebugRequest;

// Commands of the record.
enum : int32_t {
  kCmdRun = 0,  // b != 0 runs the start script, b = 0 stops every script
  kCmdStep = 2,
  kCmdStepOver = 3,
  kCmdFillRecord = 4,
  kCmdFillRecord2 = 5,
  kCmdBreakpoint = 6,  // a != 0 adds, 0 removes
  kCmdBreakReport = 7,
  kCmdStopped = 8,  // engine to debugger: a script stopped
  kCmdUpdateRecord = 9,
  kCmdUpdateWord = 10,
  kCmdHello = 1,      // engine to debugger: the answer to the hello
  kCmdAnnounce = 11,  // engine to debugger: the engine started
};

// What the engine keeps for the link: the channel, and the records and the
// break report the debugger reads from the engine's memory after a message.
// They live as long as the link, so a message never names freed memory.
struct LinkState {
  std::unique_ptr<pf::DebuggerChannel> channel;
  qnDebugCommand hello;
  qnDebugCommand announce;
  qnDebugCommand stopped;
  uint8_t break_work[kBreakReportSize] = {};
  uint8_t break_answer[kBreakReportSize] = {};
};

bool LinkOn() { return g_settings && g_settings->debugger_on != 0 && g_settings->debugger_window != 0; }

LinkState* StateOf(qnApplication* app) { return app ? static_cast<LinkState*>(app->debugger_link.get()) : nullptr; }

qnBreakpointList& ListOf(qnApplication* app) {
  if (!app->breakpoint_list) {
    app->breakpoint_list =
        qnOwnedObject(new qnBreakpointList, [](void* p) { delete static_cast<qnBreakpointList*>(p); });
  }
  return *static_cast<qnBreakpointList*>(app->breakpoint_list.get());
}

// A request to the script task the link follows, under the engine lock;
// false without a tree.
bool AskScriptTask(qnApplication* app, Request request, intptr_t p1, intptr_t p2) {
  const qnStartScriptHooks hooks = qn::GetStartScriptHooks();
  if (!app->game_loop || !app->task_manager || !hooks.debug_request) return false;
  app->game_loop->Lock();
  hooks.debug_request(app->task_manager, request, static_cast<int32_t>(app->start_script_task_id), p1, p2);
  app->game_loop->Unlock();
  return true;
}

// The same to every script task, for the breakpoint list; the caller holds
// the engine lock.
void TellScriptTasks(qnApplication* app, Request request, intptr_t p2) {
  const qnStartScriptHooks hooks = qn::GetStartScriptHooks();
  if (app->task_manager && hooks.debug_request) hooks.debug_request(app->task_manager, request, -1, 0, p2);
}

bool NamesMatch(const char* a, const char* b) {
  constexpr size_t kNameRoom = 260;
  return pf::EqualIgnoringAsciiCase(std::string_view(a, strnlen(a, kNameRoom)),
                                    std::string_view(b, strnlen(b, kNameRoom)));
}

void SendToDebugger(qnApplication* app, const qnDebugCommand* record) {
  LinkState* state = StateOf(app);
  if (state && state->channel) state->channel->Send(reinterpret_cast<uintptr_t>(record));
}

}  // namespace

int OpenDebuggerLink(qnApplication* app, pf::HWND window) {
  if (!app || !LinkOn() || app->debugger_message_id == pf::WM_NULL) return 0;
  auto state = std::make_unique<LinkState>();
  state->channel = pf::DebuggerChannel::Open(window, app->debugger_message_id,
                                             static_cast<pf::ProcessId>(g_settings->debugger_window));
  if (!state->channel) return 0;
  app->debugger_link = qnOwnedObject(state.release(), [](void* p) { delete static_cast<LinkState*>(p); });
  return 1;
}

void CloseDebuggerLink(qnApplication* app) {
  if (app) app->debugger_link.reset();
}

void DebuggerCommand(qnApplication* app, pf::WPARAM process_id, pf::LPARAM record_address) {
  if (!app || !LinkOn()) return;
  // Only the configured debugger: no one else has the engine read or write
  // a process's memory.
  const pf::ProcessId pid = static_cast<pf::ProcessId>(process_id);
  if (pid <= 0 || static_cast<uintptr_t>(pid) != g_settings->debugger_window) return;
  qnDebugCommand record;
  if (pf::ReadPeerMemory(pid, static_cast<uint64_t>(record_address), sizeof(record), &record) != sizeof(record)) return;
  switch (record.command) {
    case kCmdRun:
      if (record.b != 0) {
        StartScripts(app, 1);
      } else {
        StopScripts(app);
      }
      break;
    case kCmdStep: StartScripts(app, 2); break;
    case kCmdStepOver: StartScripts(app, 3); break;
    case kCmdFillRecord:
    case kCmdFillRecord2: {
      uint8_t buffer[kDebugRecordSize] = {};
      const Request request = record.command == kCmdFillRecord ? Request::kFillRecord : Request::kFillRecord2;
      if (AskScriptTask(app, request, record.a, reinterpret_cast<intptr_t>(buffer))) {
        pf::WritePeerMemory(pid, record.c, sizeof(buffer), buffer);
      }
      break;
    }
    case kCmdBreakpoint: {
      qnBreakpoint breakpoint;
      if (pf::ReadPeerMemory(pid, record.c, sizeof(breakpoint), &breakpoint) != sizeof(breakpoint)) break;
      // The name comes from another process: it ends inside its field.
      breakpoint.name[sizeof(breakpoint.name) - 1] = '\0';
      if (record.a != 0) {
        AddBreakpoint(app, breakpoint);
      } else {
        RemoveBreakpoint(app, breakpoint);
      }
      break;
    }
    case kCmdBreakReport: {
      uint8_t work[kBreakReportSize] = {};
      uint8_t answer[kBreakReportSize] = {};
      if (AskScriptTask(app, Request::kFillBreakReport, reinterpret_cast<intptr_t>(work),
                        reinterpret_cast<intptr_t>(answer))) {
        pf::WritePeerMemory(pid, record.c, sizeof(answer), answer);
      }
      break;
    }
    case kCmdUpdateRecord: {
      uint8_t buffer[kDebugRecordSize];
      if (pf::ReadPeerMemory(pid, record.c, sizeof(buffer), buffer) != sizeof(buffer)) break;
      if (AskScriptTask(app, Request::kUpdateRecord, 0, reinterpret_cast<intptr_t>(buffer))) {
        pf::WritePeerMemory(pid, record.c, sizeof(buffer), buffer);
      }
      break;
    }
    case kCmdUpdateWord: {
      int32_t word = 0;
      if (pf::ReadPeerMemory(pid, record.c, sizeof(word), &word) != sizeof(word)) break;
      if (AskScriptTask(app, Request::kUpdateWord, record.a, reinterpret_cast<intptr_t>(&word))) {
        pf::WritePeerMemory(pid, record.c, sizeof(word), &word);
      }
      break;
    }
    default:  // 1, 8 and above 10 are accepted and ignored
      break;
  }
}

void RegisterBreakCallback(qnApplication* app) {
  if (!app) return;
  AskScriptTask(app, Request::kRegisterBreakCallback, reinterpret_cast<intptr_t>(&OnScriptBreak),
                reinterpret_cast<intptr_t>(app));
}

void AnnounceToDebugger(qnApplication* app) {
  LinkState* state = StateOf(app);
  if (!state) return;
  state->announce = qnDebugCommand{};
  state->announce.command = kCmdAnnounce;
  SendToDebugger(app, &state->announce);
}

void DebuggerHello(qnApplication* app, pf::HWND main_window) {
  if (!app || !LinkOn()) return;
  ListOf(app);
  LinkState* state = StateOf(app);
  if (!state) return;
  state->hello = qnDebugCommand{};
  state->hello.command = kCmdHello;
  state->hello.b = static_cast<int32_t>(main_window);
  SendToDebugger(app, &state->hello);
}

int OnScriptBreak(qnApplication* app, int32_t script_task_id) {
  if (!app) return 1;
  app->start_script_task_id = static_cast<uint32_t>(script_task_id);
  LinkState* state = StateOf(app);
  if (!state) return 1;
  // Inside the frame: the engine lock is held already (it is recursive).
  const qnStartScriptHooks hooks = qn::GetStartScriptHooks();
  qnGameTaskManager* tasks = app->game_loop ? app->game_loop->task_manager() : nullptr;
  if (tasks && hooks.debug_request) {
    hooks.debug_request(tasks, Request::kFillBreakReport, script_task_id, reinterpret_cast<intptr_t>(state->break_work),
                        reinterpret_cast<intptr_t>(state->break_answer));
  }
  state->stopped = qnDebugCommand{};
  state->stopped.command = kCmdStopped;
  state->stopped.c = reinterpret_cast<uintptr_t>(state->break_answer);
  // Handed over without waiting: a debugger that answers with a command of
  // its own, or not at all, never holds the game thread.
  SendToDebugger(app, &state->stopped);
  return 1;
}

void AddBreakpoint(qnApplication* app, const qnBreakpoint& breakpoint) {
  if (!app) return;
  // The script tasks read the list on the game thread: it changes under the
  // engine lock only.
  if (app->game_loop) app->game_loop->Lock();
  qnBreakpointList& list = ListOf(app);
  list.entries.push_back(breakpoint);
  TellScriptTasks(app, Request::kSetBreakpoints, reinterpret_cast<intptr_t>(&list));
  if (app->game_loop) app->game_loop->Unlock();
}

void RemoveBreakpoint(qnApplication* app, const qnBreakpoint& breakpoint) {
  if (!app) return;
  if (app->game_loop) app->game_loop->Lock();
  qnBreakpointList& list = ListOf(app);
  for (auto it = list.entries.begin(); it != list.entries.end(); ++it) {
    if (it->line == breakpoint.line && NamesMatch(it->name, breakpoint.name)) {
      list.entries.erase(it);
      break;
    }
  }
  if (app->game_loop) app->game_loop->Unlock();
}

void StartScripts(qnApplication* app, int32_t mode) {
  const qnStartScriptHooks hooks = qn::GetStartScriptHooks();
  if (!app || !app->game_loop || !app->task_manager || app->start_script_task_id == 0 || !hooks.run_start_script)
    return;
  app->game_loop->Lock();
  hooks.run_start_script(app->task_manager, static_cast<int32_t>(app->start_script_task_id), mode);
  app->game_loop->Unlock();
}

void StopScripts(qnApplication* app) {
  const qnStartScriptHooks hooks = qn::GetStartScriptHooks();
  if (!app || !app->game_loop || !app->task_manager || !hooks.stop_scripts) return;
  app->game_loop->Lock();
  hooks.stop_scripts(app->task_manager);
  app->game_loop->Unlock();
}

}  // namespace qn
