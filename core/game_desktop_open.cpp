/*
 * Decides whether a game's manual or home page may go to the desktop, and carries the answer back
 * as one outcome. The manual is checked as text, resolved beneath the current folder, and then
 * judged in a callback on the target found there; the address goes through JudgeAddress alone.
 * TellGameOpenOutcome then picks the box to show from the shell result and the refusal.
 */
#include "core/game_desktop_open.h"

#include <cerrno>
#include <optional>

#include "core/desktop_address.h"
#include "core/desktop_document.h"
#include "core/util_shell.h"
#include "platform/os/fs_path.h"
#include "platform/os/game_name.h"
#include "platform/ui/shell_open.h"

namespace qn {
namespace {

DesktopOpenOutcome Refused(OpenRefusal why, std::string content_type = {}) {
  return DesktopOpenOutcome(pf::kShellAccessDenied, why, std::move(content_type));
}

}  // namespace

bool IsRootedName(std::string_view name) {
  const std::optional<pf::GameName> split = pf::SplitGameName(name);
  // A text that does not split as a name counts as not rooted, which leaves it to the caller's
  // later checks.
  return split && split->start() != pf::GameNameStart::kRelative;
}

DesktopOpenOutcome OpenDocumentBeneath(const std::string& base, std::string_view below) {
  bool looked = false;
  DesktopOpenOutcome judged;
  const int result = pf::ShellOpenBeneath(base, below, [&](const pf::ShellOpenTarget& target) {
    looked = true;
    judged.refusal = JudgeOpenTarget(target, &judged.content_type);
    return judged.refusal == OpenRefusal::kNone;
  });
  // The judge's own reason comes first; otherwise its refusal could be reported as the more
  // general kChanged below.
  if (judged.refusal != OpenRefusal::kNone) return Refused(judged.refusal, judged.content_type);
  // Refused before it was looked at (no file or folder), or changed after.
  if (result == pf::kShellAccessDenied) return Refused(looked ? OpenRefusal::kChanged : OpenRefusal::kNoDocument);
  return {result};
}

DesktopOpenOutcome OpenGameManual(std::string_view manual) {
  if (manual.empty()) return {pf::kShellFileNotFound};
  if (HasControlCharacter(manual)) return Refused(OpenRefusal::kControlCharacters);
  if (IsRootedName(manual) || HasAddressScheme(manual)) return Refused(OpenRefusal::kOutsideTheGame);
  std::string below;
  int walk_error = 0;
  if (!pf::ResolveConfinedBelow(".", manual, below, &walk_error)) {
    if (walk_error == ELOOP) return Refused(OpenRefusal::kLinkLoop);
    if (walk_error == 0 || walk_error == EXDEV) return Refused(OpenRefusal::kOutsideTheGame);
    // Other walk errors are plain failures without a refusal, so TellGameOpenOutcome shows no box
    // for them.
    return {pf::kShellPathNotFound};
  }
  return OpenDocumentBeneath(".", below);
}

DesktopOpenOutcome OpenGameHomePage(std::string_view address) {
  if (address.empty()) return {pf::kShellFileNotFound};
  std::string utf8;
  const OpenRefusal refusal = JudgeAddress(address, utf8);
  if (refusal != OpenRefusal::kNone) return Refused(refusal);
  return {pf::ShellOpenAddress(utf8)};
}

std::string RefusalReason(const DesktopOpenOutcome& outcome) {
  std::string why = OpenRefusalWords(outcome.refusal);
  if (!outcome.content_type.empty()) why += "; the desktop takes it for " + outcome.content_type;
  return why;
}

bool TellGameOpenOutcome(pf::HWND owner, OpenSubject subject, const DesktopOpenOutcome& outcome) {
  // Tested before the refusal, because a missing opener carries kNone and would otherwise go
  // untold.
  if (outcome.result == pf::kShellNoOpener)
    return TellMissingProgram(owner, {OpenSubjectWords(subject), OpenSubjectWordsForPlayer(subject)},
                              kDesktopOpenerProgram);
  if (outcome.refusal == OpenRefusal::kNone) return false;
  TellOpenRefusal(owner, subject, outcome.refusal,
                  std::string(OpenSubjectWords(subject)) + " is not opened: " + RefusalReason(outcome));
  return true;
}

}  // namespace qn
