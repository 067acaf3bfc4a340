// The blitter's 1:1 kernels and scaling paths on a 1280 x 720 picture, with
// the two workers off and on, against memcpy of the same destination bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>

#include "bench/blit_bench_util.h"
#include "graphics/blit_request.h"
#include "graphics/blit_workers.h"

namespace {

using blitbench::kHeight;
using blitbench::kWidth;
using blitbench::Picture;

// Reference: copying the bytes the kernel writes.
void BM_MemcpyReference(benchmark::State& state) {
  const uint32_t bpp = uint32_t(state.range(0));
  Picture source(bpp, kWidth, kHeight), dest(bpp, kWidth, kHeight);
  for (auto _ : state) {
    std::memcpy(dest.bytes.data(), source.bytes.data(), dest.bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_MemcpyReference)->Arg(4)->Arg(2)->Unit(benchmark::kMicrosecond);

struct Setup {
  uint32_t dest_bpp, source_bpp, opacity, blend_mode, mask, dither;
  bool copy;
};

// range(0): case, range(1): workers on (1) or off (0), range(2): square size (0 = full screen)
void BM_Blit(benchmark::State& state) {
  static const Setup kCases[] = {
      {4, 4, 255, 0, 0, 0, false},  // 0: 32 over 32, opacity 255
      {4, 4, 128, 0, 0, 0, false},  // 1: 32 over 32, opacity 128
      {3, 4, 255, 0, 0, 0, false},  // 2: 32 over 24
      {4, 4, 255, 1, 0, 0, false},  // 3: add
      {4, 4, 255, 2, 0, 0, false},  // 4: multiply
      {4, 4, 255, 3, 0, 0, false},  // 5: screen
      {4, 4, 255, 4, 0, 0, false},  // 6: mode 4
      {4, 4, 255, 5, 0, 0, false},  // 7: mode 5
      {4, 4, 255, 0, 4, 0, false},  // 8: mask
      {2, 4, 255, 0, 0, 1, true},   // 9: 32 -> 4444 with dither
      {2, 4, 255, 0, 0, 0, false},  // 10: 32 over 4444
      {4, 3, 255, 0, 0, 0, true},   // 11: 24 -> 32
  };
  static const char* kNames[] = {"alpha32 o255", "alpha32 o128", "alpha24", "add",           "multiply", "screen",
                                 "mode4",        "mode5",        "mask",    "to4444 dither", "over4444", "24to32"};
  const Setup& c = kCases[state.range(0)];
  const bool workers = state.range(1) != 0;
  const int side = int(state.range(2));
  const int w = side ? side : kWidth, h = side ? side : kHeight;
  Picture source(c.source_bpp, kWidth, kHeight), dest(c.dest_bpp, kWidth, kHeight);
  if (workers && !StartBlitWorkers(std::thread::hardware_concurrency(), 1)) {
    state.SkipWithError("one processor: no workers");
    return;
  }
  qnBlitRequest q = blitbench::Request(dest, source, w, h);
  q.opacity = c.opacity;
  q.blend_mode = c.blend_mode;
  q.mask_channel = c.mask;
  q.dither = c.dither;
  Picture fresh = dest;
  // The same work every round: the rectangle the blit writes is put back
  // (only it: a small square must not pay for the whole screen).
  const size_t row_bytes = size_t(w) * dest.bpp;
  for (auto _ : state) {
    state.PauseTiming();
    for (int y = 0; y < h; ++y)
      std::memcpy(dest.bytes.data() + size_t(y) * dest.stride(), fresh.bytes.data() + size_t(y) * dest.stride(),
                  row_bytes);
    state.ResumeTiming();
    benchmark::DoNotOptimize(c.copy ? BlitCopy(q) : BlitBlend(q));
  }
  StopBlitWorkers();
  state.SetLabel(std::string(kNames[state.range(0)]) + (workers ? " workers" : " single"));
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
// With the workers on, the main thread mostly waits: those cases are sized
// and timed on real time, not on its processor time.
BENCHMARK(BM_Blit)->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {0}, {0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blit)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {1}, {0}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
// The split's cost on small rectangles (glyphs, buttons).
BENCHMARK(BM_Blit)->ArgsProduct({{0}, {0}, {16, 64, 256}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blit)->ArgsProduct({{0}, {1}, {16, 64, 256}})->UseRealTime()->Unit(benchmark::kMicrosecond);

// range(0): 0 bilinear up x1.5, 1 box down x0.3
void BM_Scale(benchmark::State& state) {
  const bool up = state.range(0) == 0;
  const int dw = up ? kWidth * 3 / 2 : kWidth * 3 / 10, dh = up ? kHeight * 3 / 2 : kHeight * 3 / 10;
  Picture source(4, kWidth, kHeight), dest(4, dw, dh);
  qnBlitRequest q = blitbench::Request(dest, source, dw, dh);
  q.source_w = kWidth;
  q.source_h = kHeight;
  for (auto _ : state) benchmark::DoNotOptimize(BlitCopy(q));
  state.SetLabel(up ? "bilinear x1.5" : "box x0.3");
  state.SetItemsProcessed(int64_t(state.iterations()) * dw * dh);
}
BENCHMARK(BM_Scale)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
