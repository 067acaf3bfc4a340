// The one rule by which a name below a base folder (the game folder, the
// save folder) is followed: when a script's name is checked, and every time
// it is opened afterwards.
//
// A name a game gives is checked for ".." lexically, but a symbolic link
// inside the game or save folder can still lead out of it. A link met on the
// way is followed when the place its target names lies inside the base, as
// the kernel resolves that target (".." is the real parent of where the walk
// stands, an absolute target starts at the root, links within it are
// followed in turn), whatever path the target spells on its way there: a
// relative target that climbs out through the game folder's own name and back
// in, an absolute one spelt through another path to the folder. Any other
// link refuses the name. Where a link's target lies is judged by the folder
// reached, not by its path: from that folder the walk climbs by ".." (each
// folder's parent as the disk holds it now) until it meets the base, by
// device and inode, or the root. A folder's one parent is what the disk says,
// so no spelling, no second path to the base (a link, a bind mount) and no
// missing /proc can fool it; and a folder outside could only be reported
// inside if it were moved below the base, which needs write access to the
// place it is in, where the link that would lead a walk to it needs only
// write access to the base.
//
// Each step opens the next component relative to the folder before without
// following it, a link is read where it stands, and a file is opened only
// relative to a folder already confirmed inside; so whatever changes on disk
// meanwhile, nothing outside the base is ever read or written. The walk holds
// a handful of descriptors at any depth.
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
