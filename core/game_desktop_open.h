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

#include "platform/ui/ui_types.h"

namespace qn {

// "name:" with a name of two characters or more: an address of some kind
// (one letter and a colon is a drive).
bool HasAddressScheme(std::string_view text);
// An http, https or mailto address with something after the scheme.
bool IsOpenableAddress(std::string_view text);
bool HasControlCharacter(std::string_view text);
// A name ending as the programs and scripts of any system do, which an
// opener would run.
bool HasProgramEnding(std::string_view name);
// First bytes that start a program (an executable of this system or of the
// original one, or a script naming its interpreter), whatever the name.
bool StartsAsProgram(std::string_view head);
// A name from the root or with a drive.
bool IsRootedName(std::string_view name);

// What became of a request to open: the shell's result (above 32 when the
// opener started; kShellAccessDenied when refused) and, when refused, why
// (UTF-8).
struct DesktopOpenOutcome {
  int result = 0;
  std::string refusal;
};

// The manual (Shift-JIS): a document or folder of the game folder, looked at
// beneath it; a rooted name, an address, a program's ending or head, or a
// name that a link leads out of the folder is refused.
DesktopOpenOutcome OpenGameManual(std::string_view manual);
// The home page (Shift-JIS): an http, https or mailto address; any other is
// refused.
DesktopOpenOutcome OpenGameHomePage(std::string_view address);

// Tells the player, in a box owned by `owner` and on the console, that
// `what` (UTF-8: "the manual", "the home page") was not opened and why; or,
// when the opener is not installed, which one is missing. Other failures
// stay unsaid, as the menu always had them. Whether a box was shown.
bool TellGameOpenOutcome(pf::HWND owner, const char* what, const DesktopOpenOutcome& outcome);

}  // namespace qn
