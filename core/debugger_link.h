// The engine's side of the link to an outside script debugger. The debugger
// sends the registered message "QVR_DEBUG_MESSAGE" with its process id and
// the address of a command record in its own memory; the engine reads the
// record from there, turns the command into requests to the script task and
// writes answers back to a buffer the command names. In the other direction
// the engine tells the debugger of a stop (and of its start) with the address
// of a record in the engine's memory.
//
// The link is off unless the settings name the debugger's process
// (debugger_window) and set the link flag (debugger_on); commands are taken
// from that process alone and touch no other process's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/ui_types.h"

struct qnApplication;

// The command record in the sender's memory. The buffer address is
// pointer-wide, so 64-bit debuggers can name their buffers.
struct qnDebugCommand {
  int32_t command = 0;  // 0 to 11
  int32_t a = 0;
  int32_t b = 0;
  uint32_t reserved = 0;
  uint64_t c = 0;  // address of the command's buffer in the sender's memory
};
static_assert(sizeof(qnDebugCommand) == 24);

// A breakpoint: the script's name and the line.
struct qnBreakpoint {
  char name[260] = {};
  int32_t line = 0;
};
static_assert(sizeof(qnBreakpoint) == 264);

// The breakpoint list the script tasks get with every change.
struct qnBreakpointList {
  std::vector<qnBreakpoint> entries;
};

// Buffer sizes of the commands.
inline constexpr size_t kDebugRecordSize = 156;
inline constexpr size_t kBreakReportSize = 264;

namespace qn {

// Opens the channel to the debugger when the link is configured (after the
// main window exists); 1 when it is open.
int OpenDebuggerLink(qnApplication* app, pf::HWND window);
void CloseDebuggerLink(qnApplication* app);

// One received message: the sender's process id and record address.
void DebuggerCommand(qnApplication* app, pf::WPARAM process_id, pf::LPARAM record_address);
// Stage 1038 with the link flag: registers the break callback with the start
// script task and tells the debugger the engine is there ({11, 0, 0, 0}).
void RegisterBreakCallback(qnApplication* app);
void AnnounceToDebugger(qnApplication* app);
// Message 1037, the debugger's hello: makes the breakpoint list and answers
// with {1, 0, main window, 0}.
void DebuggerHello(qnApplication* app, pf::HWND main_window);
// Called by the script task on the game thread, inside the frame, when a
// script stops: asks the task for its report and tells the debugger without
// waiting for it. The report stays valid until the next stop. Returns 1.
int OnScriptBreak(qnApplication* app, int32_t script_task_id);

void AddBreakpoint(qnApplication* app, const qnBreakpoint& breakpoint);
void RemoveBreakpoint(qnApplication* app, const qnBreakpoint& breakpoint);
void StartScripts(qnApplication* app, int32_t mode);
void StopScripts(qnApplication* app);

}  // namespace qn
