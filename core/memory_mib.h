// Amounts of memory as the player reads them, in the system report and on
// the system information page alike: whole MiB of the amounts the system
// counts, beyond any 32-bit field (a machine has long had more than 4 GiB).
#pragma once

#include <cstdint>

namespace qn {

// Whole MiB of `bytes`, the rest dropped.
inline unsigned long long WholeMiB(uint64_t bytes) { return static_cast<unsigned long long>(bytes >> 20); }

}  // namespace qn
