// What a script may have the desktop open: a web page (http, https), a new
// mail (mailto), or a document or folder of the game folder or the save
// folder. Programs and scripts of any system are never started, and
// parameters are never passed: a script that names one is refused with a
// line on the console.
#pragma once

#include <string_view>

namespace qn {

// Opens `file` (Shift-JIS, expanded; a relative name lies in `folder` when
// that is given, else in the game folder); `save_folder` as the engine keeps
// it. The shell's result: above 32 when the opener started; 2 or 3 when the
// file or its folder is missing, 31 when nothing could open it, 5 when the
// request is refused.
int OpenForScript(std::string_view file, std::string_view folder, const char* save_folder);

}  // namespace qn
