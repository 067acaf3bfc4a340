/*
 * Turns a failed load or a script fault into one console line. Names and paths come in as
 * Shift-JIS and may be null, so both functions convert them to UTF-8, a null becoming empty text,
 * before they print.
 */
#include "script/script_task_report.h"

#include "core/game_file_report.h"
#include "platform/os/console_note.h"
#include "platform/os/text_codec.h"

namespace qn {

std::string ReportScriptNotLoaded(const char* task_name, const char* path, ScriptLoadError error) {
  std::string reason;
  // Only a script that was not found is looked up in its archive; when that gives no reason, the
  // load error's own text stands in.
  if (error == ScriptLoadError::kNotFound) reason = ArchiveFaultReason(path);
  if (reason.empty()) reason = ScriptLoadErrorText(error);
  const std::string text = "script task \"" + pf::SjisToUtf8Lossy(task_name ? task_name : "") + "\": script \"" +
                           pf::SjisToUtf8Lossy(path ? path : "") + "\" not loaded: " + reason;
  pf::ConsoleNote("%s", text.c_str());
  return text;
}

void ReportScriptFault(const char* task_name, const char* script_name, const qnScriptVm& machine) {
  pf::ConsoleNote("script task \"%s\": script \"%s\" stopped at code offset %u (0x%X): %s",
                  pf::SjisToUtf8Lossy(task_name ? task_name : "").c_str(),
                  pf::SjisToUtf8Lossy(script_name ? script_name : "").c_str(), machine.fault_offset(),
                  machine.fault_offset(), ScriptStopText(machine.stop_reason()));
}

}  // namespace qn
