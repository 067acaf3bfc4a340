#include "script/script_task_report.h"

#include <cstdio>

namespace qn {

void ReportScriptNotLoaded(const char* task_name, const char* path, ScriptLoadError error) {
  std::fprintf(stderr, "qvr: script task \"%s\": script \"%s\" not loaded: %s\n", task_name ? task_name : "",
               path ? path : "", ScriptLoadErrorText(error));
}

void ReportScriptFault(const char* task_name, const char* script_name, const qnScriptVm& machine) {
  std::fprintf(stderr, "qvr: script task \"%s\": script \"%s\" stopped at code offset %u (0x%X): %s\n",
               task_name ? task_name : "", script_name ? script_name : "", machine.fault_offset(),
               machine.fault_offset(), ScriptStopText(machine.stop_reason()));
}

}  // namespace qn
