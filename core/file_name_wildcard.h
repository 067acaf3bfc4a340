// The patterns of file names that the engine's lists filter by ("*.vls").
#pragma once

namespace qn {

// 1 when the whole file name matches the whole pattern and the name's
// ending matches the pattern's ending (platform/os/game_name_parts.h). Within
// a comparison '*' ends it with success, '?' takes any one character (a
// double-byte one whole), other characters must be equal (case-sensitive);
// both texts must end together.
int MatchFileNameWildcard(const char* file_name, const char* pattern);

}  // namespace qn
