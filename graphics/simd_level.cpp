/*
 * Tells which kernel levels can run here; on builds other than x86-64 only the scalar one does.
 */
#include "graphics/simd_level.h"

namespace qn {

bool SimdLevelRuns(SimdLevel level) {
  switch (level) {
    case SimdLevel::kScalar: return true;
#if defined(__x86_64__)
    // Part of the x86-64 baseline, so no processor query is needed.
    case SimdLevel::kSse2: return true;
    case SimdLevel::kAvx2: return __builtin_cpu_supports("avx2");
#endif
    default: return false;
  }
}

}  // namespace qn
