// Benchmarks run twice over: for real in a Release build (scripts/bench.sh),
// and once, briefly, as a smoke test of the sanitizer build, where a fixture
// of real size would only burn time. A smoke run sets QVR_BENCH_SMOKE.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace qvrbench {

inline bool IsSmokeRun() { return std::getenv("QVR_BENCH_SMOKE") != nullptr; }

// The fixture size to use: `full` for a measurement, `smoke` for a smoke run.
inline size_t Scaled(size_t full, size_t smoke) { return IsSmokeRun() ? smoke : full; }

}  // namespace qvrbench
