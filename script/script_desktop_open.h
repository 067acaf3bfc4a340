// What a script may have the desktop open: a web page (http, https), a new
// mail (mailto) that attaches no file, or a document or folder of the game
// folder or the save folder. Programs, packages, application entries and
// files of any other kind are never handed over, and parameters are never
// passed: a script that names one is refused with a line on the console and
// a box.
#pragma once

#include <string_view>

#include "core/game_desktop_open.h"
#include "platform/ui/ui_types.h"

namespace qn {

// Opens `file` (Shift-JIS, expanded; a relative name lies in `folder` when
// that is given, else in the game folder); `save_folder` as the engine keeps
// it. The shell's result: above 32 when the opener started; 2 or 3 when the
// file or its folder is missing, 31 when nothing could open it, 5 when the
// request is refused (and why).
DesktopOpenOutcome OpenForScript(std::string_view file, std::string_view folder, const char* save_folder);

// Tells the player what became of it in a box over `owner`: a refusal in
// words of its own (and on the console), another failure in the shell's
// error box.
void TellScriptOpenOutcome(pf::HWND owner, std::string_view file, const DesktopOpenOutcome& outcome);

}  // namespace qn
