// What a game's author reads on standard error when a script cannot run: one
// line per script that could not be loaded and per script that a fault
// stopped. The game goes on (an empty window, or the other tasks).
#pragma once

#include <string>

#include "script/script_vm.h"

namespace qn {

// Says on the console that the script the task was asked to start, by the
// path it was given, was not loaded, and returns what it said (UTF-8,
// without the console's "qvr: "): `script task "START SCRIPT": script
// "script.int/main.qns" not loaded: ...`. A script that was not found is
// blamed on its archive when that is damaged or missing.
std::string ReportScriptNotLoaded(const char* task_name, const char* path, ScriptLoadError error);
// The task's script stopped on a fault (IsScriptFault of the machine's stop).
void ReportScriptFault(const char* task_name, const char* script_name, const qnScriptVm& machine);

}  // namespace qn
