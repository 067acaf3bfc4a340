#include "script/script_task_report.h"

#include <cstdio>

#include "core/game_file_report.h"
#include "platform/os/text_codec.h"

namespace qn {

std::string ReportScriptNotLoaded(const char* task_name, const char* path, ScriptLoadError error) {
  std::string reason;
  if (error == ScriptLoadError::kNotFound) reason = ArchiveFaultReason(path);
  if (reason.empty()) reason = ScriptLoadErrorText(error);
  const std::string text = "script task \"" + pf::SjisToUtf8Lossy(task_name ? task_name : "") + "\": script \"" +
                           pf::SjisToUtf8Lossy(path ? path : "") + "\" not loaded: " + reason;
  std::fprintf(stderr, "qvr: %s\n", text.c_str());
  return text;
}

void ReportScriptFault(const char* task_name, const char* script_name, const qnScriptVm& machine) {
  std::fprintf(stderr, "qvr: script task \"%s\": script \"%s\" stopped at code offset %u (0x%X): %s\n",
               task_name ? task_name : "", script_name ? script_name : "", machine.fault_offset(),
               machine.fault_offset(), ScriptStopText(machine.stop_reason()));
}

}  // namespace qn
