// Evaluating a 20-operator expression over the game variables, as UI scripts
// do for every parameter and condition, against the same expression compiled
// as C++ over the same array (the floor an evaluator of text can approach).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_scale.h"
#include "script/expr_engine.h"

namespace {

// 25 binary operators (plus 20 variable markers) over 10 variables.
constexpr const char* kExpression =
    "(#1 + #2 * #3 - #4 / (#5 + 1)) % 97 + (#6 << 2) - (#7 >> 1) + (#8 & 255) "
    "+ (#9 | 16) - (#10 ^ 5) + (#1 < #2) + (#3 == #4) + (#5 != 0) + (#6 >= #7) * 3";

void FillVariables(qnExprContext& context) {
  for (int i = 0; i < 16; ++i) context.SetVariable(i, i * 37 + 11);
}

int32_t CompiledReference(const int32_t* v) {
  auto u = [](int32_t x) { return static_cast<uint32_t>(x); };
  const int32_t div = (v[5] + 1) == 0 ? 0 : v[4] / (v[5] + 1);
  const int32_t head = static_cast<int32_t>(u(v[1]) + u(v[2]) * u(v[3]) - u(div)) % 97;
  return static_cast<int32_t>(u(head) + (u(v[6]) << 2) - u(v[7] >> 1) + u(v[8] & 255) + u(v[9] | 16) - u(v[10] ^ 5) +
                              u(v[1] < v[2]) + u(v[3] == v[4]) + u(v[5] != 0) + u(v[6] >= v[7]) * 3u);
}

void BM_ExprContextEvaluate(benchmark::State& state) {
  qnExprContext context(1024);
  FillVariables(context);
  const int64_t runs = static_cast<int64_t>(qvrbench::Scaled(1000000, 1000));
  for (auto _ : state) {
    int32_t sum = 0;
    for (int64_t i = 0; i < runs; ++i) sum += context.Evaluate(kExpression);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * runs);
}

void BM_CompiledReference(benchmark::State& state) {
  qnExprContext context(1024);
  FillVariables(context);
  if (CompiledReference(context.variables()) != context.Evaluate(kExpression)) {
    state.SkipWithError("reference disagrees with the evaluator");
    return;
  }
  const int32_t* variables = context.variables();
  const int64_t runs = static_cast<int64_t>(qvrbench::Scaled(1000000, 1000));
  for (auto _ : state) {
    int32_t sum = 0;
    for (int64_t i = 0; i < runs; ++i) {
      benchmark::DoNotOptimize(variables);
      sum += CompiledReference(variables);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * runs);
}

}  // namespace

BENCHMARK(BM_ExprContextEvaluate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompiledReference)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
