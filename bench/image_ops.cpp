// Operations on whole pictures: blur at three radii, resampling to a new
// canvas and a quarter turn, against memcpy of the picture's bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_scale.h"
#include "graphics/image.h"

namespace {

// A picture side: its full length for a measurement, a quarter in a smoke run.
uint32_t Side(int64_t full) { return uint32_t(qvrbench::Scaled(size_t(full), size_t(full) / 4)); }

void Fill(qnImage& im, uint32_t w, uint32_t h, uint32_t bpp) {
  im.Allocate(w, h, bpp);
  uint32_t s = 99;
  for (uint32_t i = 0; i < im.byte_size; ++i) {
    s = s * 1103515245u + 12345u;
    im.pixels[i] = uint8_t(s >> 16);
  }
}

void BM_MemcpyReference(benchmark::State& state) {
  qnImage a, b;
  Fill(a, Side(state.range(0)), Side(state.range(1)), 4);
  Fill(b, Side(state.range(0)), Side(state.range(1)), 4);
  for (auto _ : state) {
    std::memcpy(b.pixels, a.pixels, a.byte_size);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyReference)->Args({1280, 720})->Args({800, 600})->Unit(benchmark::kMillisecond);

// range: width, height, radius, bytes per pixel
void BM_Blur(benchmark::State& state) {
  qnImage source;
  Fill(source, Side(state.range(0)), Side(state.range(1)), uint32_t(state.range(3)));
  const int r = int(state.range(2));
  for (auto _ : state) {
    state.PauseTiming();
    qnImage im;
    im.CopyPixelsFrom(source);
    state.ResumeTiming();
    benchmark::DoNotOptimize(state.range(3) == 4 ? im.Blur32(r, r) : im.Blur24(r, r));
  }
}
BENCHMARK(BM_Blur)
    ->ArgsProduct({{1280}, {720}, {4, 16, 64}, {4}})
    ->ArgsProduct({{800}, {600}, {4, 16, 64}, {4}})
    ->Args({1280, 720, 16, 3})
    ->Unit(benchmark::kMillisecond);

// range(0): new canvas width (height in proportion)
void BM_ScaleToCanvas(benchmark::State& state) {
  qnImage source;
  Fill(source, Side(1280), Side(720), 4);
  const int32_t w = int32_t(Side(state.range(0))), h = w * 720 / 1280;
  for (auto _ : state) {
    state.PauseTiming();
    qnImage im;
    im.CopyPixelsFrom(source);
    state.ResumeTiming();
    benchmark::DoNotOptimize(im.ScaleToCanvasSize(w, h));
  }
  state.SetLabel(state.range(0) < 1280 ? "box" : "bilinear");
}
BENCHMARK(BM_ScaleToCanvas)->Arg(640)->Arg(1920)->Unit(benchmark::kMillisecond);

void BM_Rotate90(benchmark::State& state) {
  qnImage im;
  Fill(im, Side(1280), Side(720), 4);
  for (auto _ : state) benchmark::DoNotOptimize(im.Rotate(90));
}
BENCHMARK(BM_Rotate90)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
