// The fixed-point sine table: a whole turn in 32768 steps, values in 17.15
// fixed point (1.0 = 32768).
#pragma once

#include <cstdint>

inline constexpr int kSineTableSize = 32769;  // the last entry repeats the first

// Entry i = sin(i * 2 pi / 32768) * 32768, computed in double precision and
// truncated toward zero. Filled by BuildSineTable.
extern int32_t qnSineTable[kSineTableSize];

namespace qn {

// Fills qnSineTable. Start-up calls it before any task runs; it may be called
// again from any thread (the table is built once).
void BuildSineTable();

// The sine of an angle in steps (32768 per turn) in 17.15 fixed point: entry
// angle & 0x7FFF for angle >= 0, entry 0x8000 - (|angle| & 0x7FFF) below 0.
int32_t FixedSine(int64_t angle);

}  // namespace qn
