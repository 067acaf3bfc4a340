// Whether a file or folder of the game may be handed to the desktop's
// opener: only a document (text, a web page, PDF, a picture, a sound, a
// video) or a folder, judged by what the desktop will take it for. The
// opener runs a program, installs a package or starts an application entry
// as readily as it shows a document, so what is not plainly a document is
// refused.
#pragma once

#include <string>
#include <string_view>

#include "core/desktop_open_refusal.h"
#include "platform/ui/shell_open.h"

namespace qn {

// A name ending as the programs and scripts of any system do, which an
// opener would run.
bool HasProgramEnding(std::string_view name);
// First bytes that start a program (an executable of this system or of the
// original one, or a script naming its interpreter, also behind a UTF-8
// byte-order mark), whatever the name.
bool StartsAsProgram(std::string_view head);

// Why what ShellOpenBeneath found is not handed over (kNone: it may be).
// The name is judged as found on disk and as the original system reads it,
// each through the shared MIME database with the file's first bytes, and
// the bytes alone must not say it is something else than a document.
// `detail` (if given) receives the content type that decided a refusal.
OpenRefusal JudgeOpenTarget(const pf::ShellOpenTarget& target, std::string* detail = nullptr);

}  // namespace qn
