/*
 * Sends a script's open request down one of two ways: text with an address scheme goes through
 * JudgeAddress to the shell, and a plain name must first be confined by ConfineScriptFile. Either
 * check can end in a refusal, which TellScriptOpenOutcome later shows to the player.
 */
#include "script/script_desktop_open.h"

#include <string>

#include "core/desktop_address.h"
#include "core/util_window.h"
#include "platform/os/game_name_parts.h"
#include "platform/os/text_codec.h"
#include "platform/ui/shell_open.h"
#include "script/script_file_access.h"

namespace qn {
namespace {

DesktopOpenOutcome RefusedForScript(OpenRefusal why) { return DesktopOpenOutcome(pf::kShellAccessDenied, why); }

}  // namespace

DesktopOpenOutcome OpenForScript(std::string_view file, std::string_view folder, const char* save_folder) {
  if (file.empty()) return {pf::kShellFileNotFound};
  if (HasControlCharacter(file)) return RefusedForScript(OpenRefusal::kControlCharacters);
  if (HasAddressScheme(file)) {
    std::string address;
    const OpenRefusal refusal = JudgeAddress(file, address);
    if (refusal != OpenRefusal::kNone) return RefusedForScript(refusal);
    // Opens the address JudgeAddress filled in, not the script's own text.
    return {pf::ShellOpenAddress(address)};
  }
  const std::string name = pf::JoinGameName(folder, file);
  ScriptFilePlace place;
  if (!ConfineScriptFile(save_folder, name.c_str(), place)) return RefusedForScript(OpenRefusal::kOutsideGameAndSave);
  return OpenDocumentBeneath(place.base, place.below);
}

void TellScriptOpenOutcome(pf::HWND owner, std::string_view file, const DesktopOpenOutcome& outcome) {
  // The refusal is tested first: it also carries kShellAccessDenied, a result within 32, and would
  // otherwise end in the shell's error box without its reason.
  if (outcome.refusal != OpenRefusal::kNone) {
    TellOpenRefusal(owner, OpenSubject::kScriptRequest, outcome.refusal,
                    "a script asked to open \"" + pf::SjisToUtf8Lossy(file) + "\": refused, " + RefusalReason(outcome));
  } else if (outcome.result <= 32) {
    ShowShellExecuteError(owner, outcome.result);
  }
}

}  // namespace qn
