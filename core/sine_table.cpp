/*
 * Fills a sine table once, with 32768 steps per turn and 32768 as 1.0; BuildSineTable must run
 * before FixedSine.
 */
#include "core/sine_table.h"

#include <cmath>
#include <mutex>
#include <numbers>

int32_t qnSineTable[kSineTableSize];

namespace qn {

void BuildSineTable() {
  static std::once_flag built;
  std::call_once(built, [] {
    for (int i = 0; i < kSineTableSize; ++i) {
      qnSineTable[i] = static_cast<int32_t>(std::trunc(std::sin(i * 2.0 * std::numbers::pi / 32768.0) * 32768.0));
    }
  });
}

int32_t FixedSine(int64_t angle) {
  if (angle >= 0) return qnSineTable[angle & 0x7FFF];
  uint64_t magnitude = 0u - static_cast<uint64_t>(angle);
  // Angle -1 reads entry 32767; -32768 reads entry 32768, so the table needs 32769 entries.
  return qnSineTable[0x8000 - (magnitude & 0x7FFF)];
}

}  // namespace qn
