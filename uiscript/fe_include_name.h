// The names an #INCLUDE list may give. They come from a game file, so they
// are kept to the game's own files: no rooted name, no drive, no ".." step.
#pragma once

#include <string>

namespace qn::fe {

// True for a name that stays below the folder it is looked up in, as the
// one reading of a game's name takes it (platform/os/game_name.h).
bool IsConfinedIncludeName(const char* name);

// The name as it identifies a file while includes nest: its parts as that
// reading gives them, separators as '/', ASCII letters lower-case. Two
// spellings of one file give the same key.
std::string IncludeKey(const char* name);

}  // namespace qn::fe
