// The instruction-set levels the pixel kernels come in. Each kernel family
// offers every level this processor and build can run (tests compare them
// with the scalar rule) and picks the fastest once.
#pragma once

namespace qn {

enum class SimdLevel { kScalar, kSse2, kAvx2 };

// Whether this processor and build run kernels of the level.
bool SimdLevelRuns(SimdLevel level);

}  // namespace qn
