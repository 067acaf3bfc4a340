// How the start-up stages and the quit sequence reach the script tasks. The
// script layer sits far above the core, so it registers these entries at
// start-up; the core never links upward. Each entry runs on the
// user-interface thread with the engine lock held and may be missing (null):
// then that step does nothing.
#pragma once

#include <cstdint>

class qnGameTaskManager;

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
};

namespace qn {

// Later registrations replace earlier ones; null clears them.
void SetStartScriptHooks(const qnStartScriptHooks* hooks);
// The registered entries (all null when none are).
qnStartScriptHooks GetStartScriptHooks();

}  // namespace qn
