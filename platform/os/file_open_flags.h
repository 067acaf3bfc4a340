// The open flags of FileHandle's accesses and dispositions, shared by its
// opens beneath a folder and by path.
#pragma once

#include "platform/os/file_io.h"

namespace pf {

// The flags for open(2) without O_NONBLOCK; `ok` false (and 0) for a
// disposition that opens nothing.
int OpenFileFlags(FileAccess access, FileDisposition disposition, bool& ok);

}  // namespace pf
