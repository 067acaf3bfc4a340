// The one rule by which a name below a base folder (the game folder, the
// save folder) is followed: when a script's name is checked, and every time
// it is opened afterwards.
//
// A name a game gives is read into parts that never climb (game_name.h), but
// a symbolic link inside the game or save folder can still lead out of it. A
// link met on the way is judged in words before anything it leads to is
// opened: its target is spelt out against where the walk stands, counted in
// folders below the base. A relative target's ".." climbs one of them; one
// that would climb above the base, and an absolute target, are followed only
// along the base's own path (the system's record of the folder opened, with
// no link on it), so a target that climbs out through the game folder's own
// name and back in, or an absolute one spelt on that path, lands inside; any
// other name met there (a folder beside the base, or above it) refuses the
// name at once. Nothing above or beside the base is opened, looked at or
// listed to judge a link: a link to "../outside" reads only the link itself.
// A target spelt through another link outside (an alias of the base's
// folder, a link in its path) is refused, since following it would mean
// looking outside. Where the system does not tell the base's own path (no
// /proc), targets that are absolute or climb above the base are refused.
// Where a link ends is then confirmed on disk as well: from the folder
// reached the walk climbs by ".." (each folder's parent as the disk holds it
// now) no more folders than it counted, and must meet the base, by device and
// inode. The same ".." never takes the walk above the base: the name's own
// ".." stops at it, and a folder that turns out to be the base itself (moved
// meanwhile) is not climbed from.
//
// Each step opens the next component relative to the folder before without
// following it, a link is read where it stands, and a file is opened only
// relative to a folder already confirmed inside; so whatever changes on disk
// meanwhile, nothing outside the base is ever read or written, and no folder
// outside is ever opened. The walk holds a handful of descriptors at any
// depth.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/descriptor.h"

namespace pf {

enum class BeneathGoal {
  kFind,            // the check: the name as it is on disk; nothing is opened
  kFolder,          // opens the folder the name names, for reading
  kFileForReading,  // opens what the name names for reading, without blocking
};

enum class BeneathWay {
  // The kernel's openat2 with RESOLVE_BENEATH first: it resolves in one call
  // every name that stays beneath the base at each step (links included), and
  // leaves to the walk the names it refuses (a link that climbs out and back,
  // an absolute link, a name in another letter case) or cannot take (a
  // kernel without the call).
  kKernelFirst,
  // The walk alone, as on kernels without openat2 (and for tests, which must
  // check both ways on any kernel).
  kWalkOnly,
};

struct BeneathAnswer {
  // False when the name is refused (a link leads out: errno is EXDEV) or,
  // for the opens, when what it names is not there (errno as an open by path
  // would have set it).
  bool found = false;
  // kFolder and kFileForReading: what was opened.
  Descriptor opened;
  // kFind: `below` with each component as found on disk: matched exactly,
  // else without regard to letter case as FindFoldedEntry matches it (a link
  // is named, not followed, and its target's components are matched exactly,
  // as the kernel matches them). From the first component that matches
  // nothing on, the rest is kept as given (a file or folder about to be made).
  std::string on_disk;
};

// Goes from `base` (a Linux path, opened as given; empty is the working
// folder) through `below` ('/' between components) by the rule above. The
// opens take `below` as ResolveConfinedBelow left it, so letter case is matched
// again only for folders (kFolder), never for the file itself. kFind accepts
// a name whose tail does not exist yet, but not a link that leads to nothing
// (what is made through it would land where it points), and a base that does
// not exist (nothing can be below it).
BeneathAnswer GoBeneath(const std::string& base, std::string_view below, BeneathGoal goal,
                        BeneathWay way = BeneathWay::kKernelFirst);

}  // namespace pf
