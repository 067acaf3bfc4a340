// What a game may have the desktop open, and the openers of the game's own
// settings that the player starts: the manual (MANUAL/path, from the menu and
// the settings sheet's help) and the home page (WEB/url, from the version
// dialog's banner). A game is data: what it names may open a web page, a mail
// to its makers or a document of its folder, and never start a program or
// open a file outside. A refusal is told to the player in a box and on the
// console.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/desktop_open_refusal.h"
#include "platform/ui/ui_types.h"

namespace qn {

// A name from the root or with a drive.
bool IsRootedName(std::string_view name);

// What became of a request to open: the shell's result (above 32 when the
// opener started; kShellAccessDenied when refused) and, when refused, why,
// with the content type that decided it where one did.
struct DesktopOpenOutcome {
  DesktopOpenOutcome(int result = 0, OpenRefusal refusal = OpenRefusal::kNone, std::string content_type = {})
      : result(result), refusal(refusal), content_type(std::move(content_type)) {}
  int result = 0;
  OpenRefusal refusal = OpenRefusal::kNone;
  std::string content_type;
};

// The file or folder `below` names beneath `base` (as ResolveConfinedBelow
// left it), handed to the opener only when JudgeOpenTarget takes what was
// opened there under the name it has there, and only while the path still
// leads to it.
DesktopOpenOutcome OpenDocumentBeneath(const std::string& base, std::string_view below);

// The manual (Shift-JIS): a document or folder of the game folder, looked at
// beneath it and judged by the name it has there (JudgeOpenTarget); a rooted
// name, an address, or a name that a link leads out of the folder is
// refused.
DesktopOpenOutcome OpenGameManual(std::string_view manual);
// The home page (Shift-JIS): an http, https or mailto address that attaches
// no file (JudgeAddress); any other is refused.
DesktopOpenOutcome OpenGameHomePage(std::string_view address);

// The console's words for a refusal: why, and the content type that decided
// it where one did.
std::string RefusalReason(const DesktopOpenOutcome& outcome);

// Tells the player, in a box owned by `owner` and on the console, that what
// `subject` names was not opened and why; or, when the opener is not
// installed, which one is missing. Other failures stay unsaid, as the menu
// always had them. Whether a box was shown.
bool TellGameOpenOutcome(pf::HWND owner, OpenSubject subject, const DesktopOpenOutcome& outcome);

}  // namespace qn
