// The shell's special folders as engine paths (Shift-JIS).
#pragma once

#include <cstddef>

namespace qn {

inline constexpr size_t kMaxPathBytes = 260;

// Kinds: 0 desktop, 1 common desktop, 2 start menu, 3 programs, 4 common
// programs, 5 documents, 6 temporary folder (ends with a separator), 7 the
// system folder (a fixed folder), 8 common application data, 9 application
// data, 10 program files, 11 pictures. Writes the folder into `path` (at most
// `capacity` bytes with the terminator). 1 on success; 0 for other kinds, when
// the home folder is unknown, or when the folder has no Shift-JIS form or does
// not fit (path then empty).
int GetSpecialFolder(char* path, size_t capacity, int kind);

}  // namespace qn
