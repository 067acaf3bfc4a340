// The instruction-set levels the pixel kernels come in. Each kernel family
// offers every level this processor and build can run (tests compare them
// with the scalar rule) and picks the fastest once.
#pragma once

#include <initializer_list>

namespace qn {

enum class SimdLevel { kScalar, kSse2, kAvx2 };

// Whether this processor and build run kernels of the level.
bool SimdLevelRuns(SimdLevel level);

// The kernel of the fastest level this processor runs, from a family's
// per-level lookup (which gives null for a level that cannot run). Callers
// keep the answer in a function-local static: it is chosen once.
template <typename Kernel>
Kernel FastestKernel(Kernel (*kernel_of_level)(SimdLevel)) {
  for (SimdLevel level : {SimdLevel::kAvx2, SimdLevel::kSse2})
    if (Kernel kernel = kernel_of_level(level)) return kernel;
  return kernel_of_level(SimdLevel::kScalar);
}

}  // namespace qn
