// Folders made below a base folder by the rule of fs_beneath.h: each missing
// folder is made in the folder reached before it beneath the base, never by
// a path, so a link swapped in on the way leads nothing outside the base.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/descriptor.h"

namespace pf {

// Opens the folder `below` names beneath `base` (a Linux path relative to the
// base, '/' between components; empty names the base itself), making every
// folder of it that is missing (mode 0777 less the umask), each one in its
// parent as reached beneath the base. Components are matched on disk without
// regard to letter case as OpenFolderBeneath matches them; a missing one is
// made as spelt. Not open when the base is missing, when a component is "",
// "." or "..", when something other than a folder stands in the way, or when
// a link on the way leads out of the base; `error` (if given) then says why
// as errno does (EXDEV: a link leads out; ELOOP: a loop of links).
Descriptor MakeFolderBeneath(const std::string& base, std::string_view below, int* error = nullptr);

}  // namespace pf
