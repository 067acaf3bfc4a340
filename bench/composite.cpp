// The 32-over-32 alpha kernel against pixman's OVER on the same 1280 x 720
// pixels. pixman works on premultiplied colour, the engine on straight
// colour; the work per pixel is comparable, the results are not meant to be.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>

#include "bench/blit_bench_util.h"
#include "graphics/blit_request.h"

namespace {

using blitbench::kHeight;
using blitbench::kWidth;
using blitbench::Picture;

void BM_EngineAlphaOver(benchmark::State& state) {
  Picture source(4, kWidth, kHeight), dest(4, kWidth, kHeight), fresh(4, kWidth, kHeight);
  qnBlitRequest q = blitbench::Request(dest, source, kWidth, kHeight);
  q.opacity = uint32_t(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(dest.bytes.data(), fresh.bytes.data(), dest.bytes.size());
    state.ResumeTiming();
    benchmark::DoNotOptimize(BlitBlend(q));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_EngineAlphaOver)->Arg(255)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_PixmanOver(benchmark::State& state) {
  Picture source(4, kWidth, kHeight), dest(4, kWidth, kHeight), fresh(4, kWidth, kHeight);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                 reinterpret_cast<uint32_t*>(source.bytes.data()), kWidth * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                 reinterpret_cast<uint32_t*>(dest.bytes.data()), kWidth * 4);
  pixman_image_t* mask = nullptr;
  if (state.range(0) != 255) {
    pixman_color_t c = {0, 0, 0, uint16_t(state.range(0) * 257)};
    mask = pixman_image_create_solid_fill(&c);  // the opacity as a constant mask
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(dest.bytes.data(), fresh.bytes.data(), dest.bytes.size());
    state.ResumeTiming();
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_PixmanOver)->Arg(255)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
