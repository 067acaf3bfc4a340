// A cache hit for a full-screen picture (a private deep copy plus the key
// lookup and recency update) against memcpy of the same pixel block, into a
// block that exists and into a freshly allocated one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/image_cache.h"
#include "graphics/image_handle.h"

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr size_t kBytes = size_t(kWidth) * kHeight * 4;

void FillNoise(uint8_t* p, size_t n) {
  uint32_t s = 99;
  for (size_t i = 0; i < n; ++i) {
    s = s * 1103515245u + 12345u;
    p[i] = uint8_t(s >> 16);
  }
}

void BM_MemcpyReference(benchmark::State& state) {
  auto* a = static_cast<uint8_t*>(std::malloc(kBytes));
  auto* b = static_cast<uint8_t*>(std::malloc(kBytes));
  FillNoise(a, kBytes);
  FillNoise(b, kBytes);
  for (auto _ : state) {
    std::memcpy(b, a, kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
  std::free(a);
  std::free(b);
}
BENCHMARK(BM_MemcpyReference)->Unit(benchmark::kMicrosecond);

void BM_MallocMemcpyReference(benchmark::State& state) {
  auto* a = static_cast<uint8_t*>(std::malloc(kBytes));
  FillNoise(a, kBytes);
  for (auto _ : state) {
    auto* b = static_cast<uint8_t*>(std::malloc(kBytes));
    std::memcpy(b, a, kBytes);
    benchmark::DoNotOptimize(b);
    benchmark::ClobberMemory();
    std::free(b);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
  std::free(a);
}
BENCHMARK(BM_MallocMemcpyReference)->Unit(benchmark::kMicrosecond);

// range(0): other pictures in the cache besides the one loaded.
void BM_CacheHit(benchmark::State& state) {
  qnImageCache cache(qnImageCache::LimitFromMegabytes(256));
  qnImageHandle* picture = CreateBlankImageHandle(kWidth, kHeight);
  FillNoise(picture->GetPixels(), kBytes);
  cache.AddImageToCache(picture, "bg/BG01.hg3");
  qnImageHandle* small = CreateBlankImageHandle(64, 64);
  for (int64_t i = 0; i < state.range(0); ++i) {
    cache.AddImageToCache(small, ("parts/p" + std::to_string(i) + ".hg3").c_str());
  }
  for (auto _ : state) {
    qnImageHandle* copy = cache.LoadImageCached("bg/bg01.HG3");
    const uint8_t last = copy->GetPixels()[kBytes - 1];
    benchmark::DoNotOptimize(last);
    qnImageHandle::Release(copy);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
  qnImageHandle::Release(picture);
  qnImageHandle::Release(small);
}
BENCHMARK(BM_CacheHit)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
