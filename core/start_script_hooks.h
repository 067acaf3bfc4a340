// How the start-up stages and the quit sequence reach the script tasks. The
// script layer sits far above the core, so it registers these entries at
// start-up; the core never links upward. Each entry runs on the
// user-interface thread with the engine lock held and may be missing (null):
// then that step does nothing.
#pragma once

#include <cstdint>

class qnGameTaskManager;

// What the script debugger's link asks of a script task; the script layer
// knows the task messages and the records they carry.
enum class qnScriptDebugRequest : int32_t {
  kRegisterBreakCallback,  // p1 = callback(user value, stopped task id) -> 1, p2 = its user value
  kFillRecord,             // p1 = index, p2 = a 156-byte record to fill
  kFillRecord2,            // the same, the second kind of record
  kFillBreakReport,        // p1 = 264-byte work buffer, p2 = 264-byte answer to fill
  kUpdateRecord,           // p2 = a 156-byte record, read and written
  kUpdateWord,             // p1 = index, p2 = a 32-bit word, read and written
  kSetBreakpoints,         // to every script task: p2 = the breakpoint list
};

struct qnStartScriptHooks {
  // Creates the task "START SCRIPT" under the root and hands it the script
  // to start (task message 135); its id, or -1 when no task was made.
  int32_t (*create_start_script)(qnGameTaskManager* manager, const char* script_name) = nullptr;
  // Hands the zero-filled script variable block to the tree.
  void (*set_variable_block)(qnGameTaskManager* manager, uint32_t size, void* block) = nullptr;
  // Runs the start script (task message 136): mode 1 runs, 2 starts stopped
  // for the debugger.
  void (*run_start_script)(qnGameTaskManager* manager, int32_t task_id, int32_t mode) = nullptr;
  // Stops every script task (task message 137), at the start of the quit.
  void (*stop_scripts)(qnGameTaskManager* manager) = nullptr;
  // A request of the debugger link to the script task `task_id`.
  intptr_t (*debug_request)(qnGameTaskManager* manager, qnScriptDebugRequest request, int32_t task_id, intptr_t p1,
                            intptr_t p2) = nullptr;
};

namespace qn {

// Later registrations replace earlier ones; null clears them.
void SetStartScriptHooks(const qnStartScriptHooks* hooks);
// The registered entries (all null when none are).
qnStartScriptHooks GetStartScriptHooks();

}  // namespace qn
