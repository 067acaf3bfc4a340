// What a game's author reads on standard error when a script cannot run: one
// line per script that could not be loaded and per script that a fault
// stopped. The game goes on (an empty window, or the other tasks).
#pragma once

#include "script/script_vm.h"

namespace qn {

// The script the task was asked to start, by the path it was given, was not
// loaded.
void ReportScriptNotLoaded(const char* task_name, const char* path, ScriptLoadError error);
// The task's script stopped on a fault (IsScriptFault of the machine's stop).
void ReportScriptFault(const char* task_name, const char* script_name, const qnScriptVm& machine);

}  // namespace qn
