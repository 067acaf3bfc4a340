// Whether a path below a folder stays inside that folder on disk.
//
// A name a game gives is checked for ".." lexically, but a symbolic link
// inside the game or save folder can still lead out of it. The names are
// resolved here the way the kernel will open them: by openat2 with
// RESOLVE_BENEATH where the kernel has it, else by a walk one component at a
// time that opens each without following a link and checks where every link
// leads. A link that stays inside the folder is fine.
#pragma once

#include <string>

namespace pf {

// True when `relative` (components below `base`, no ".." among them) names a
// place inside `base`: no link on the way leads out of it. The parts that do
// not exist yet (a file about to be made) are fine; a link that leads to
// nothing is not, since what is made through it would land where it points.
bool StaysBeneath(const std::string& base, const std::string& relative);

// The same by the component walk alone, for kernels without openat2 (and for
// the tests, which must check both ways on any kernel).
bool StaysBeneathByWalk(const std::string& base, const std::string& relative);

}  // namespace pf
