// The engine's pointer quicksort against the standard library's sort of the
// same pointers, with the same comparison, on the same data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/util_sort.h"

namespace {

// Sorts arrays of pointers by the ints they point to, so a comparison has to follow both pointers
// while only pointers move. Shapes supplies size and order, MakeValues builds the same data for
// both benchmarks from a fixed seed, and each iteration first copies the unsorted pointers back, a
// cost both sides include. The values must stay in place while their pointers are in use.
int CompareInts(const void* element, const void* pivot) {
  int a = *static_cast<const int*>(element), b = *static_cast<const int*>(pivot);
  return a < b ? -1 : (a > b ? 1 : 0);
}

enum Order { kRandom, kSorted, kFewValues };

std::vector<int> MakeValues(size_t n, Order order) {
  std::mt19937 random(42);
  std::vector<int> values(n);
  // With 64 possible values, 20000 elements hold about 312 copies of each, which tests runs of
  // equal keys.
  for (int& v : values) v = static_cast<int>(random() % (order == kFewValues ? 64u : 1u << 30));
  if (order == kSorted) std::sort(values.begin(), values.end());
  return values;
}

std::vector<void*> Pointers(std::vector<int>& values) {
  std::vector<void*> pointers;
  for (int& v : values) pointers.push_back(&v);
  return pointers;
}

void BM_QuickSortPointers(benchmark::State& state) {
  std::vector<int> values = MakeValues(static_cast<size_t>(state.range(0)), static_cast<Order>(state.range(1)));
  std::vector<void*> original = Pointers(values);
  std::vector<void*> work;
  for (auto _ : state) {
    work = original;
    // The upper bound is the last index, 999 for 1000 pointers, not the count.
    qn::QuickSortPointers(work.data(), 0, static_cast<int>(work.size()) - 1, CompareInts);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdSortPointers(benchmark::State& state) {
  std::vector<int> values = MakeValues(static_cast<size_t>(state.range(0)), static_cast<Order>(state.range(1)));
  std::vector<void*> original = Pointers(values);
  std::vector<void*> work;
  // The same callback through a function pointer, as the engine's callers pass it.
  int (*volatile compare)(const void*, const void*) = CompareInts;
  for (auto _ : state) {
    work = original;
    // Equal elements compare as 0 and give false, as std::sort requires.
    std::sort(work.begin(), work.end(), [compare](void* a, void* b) { return compare(a, b) < 0; });
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Shapes(benchmark::internal::Benchmark* b) {
  for (int order : {kRandom, kSorted, kFewValues}) {
    // Size becomes range(0) and order range(1), making six runs per benchmark.
    for (int n : {1000, 20000}) b->Args({n, order});
  }
}

BENCHMARK(BM_QuickSortPointers)->Apply(Shapes);
BENCHMARK(BM_StdSortPointers)->Apply(Shapes);

}  // namespace

BENCHMARK_MAIN();
