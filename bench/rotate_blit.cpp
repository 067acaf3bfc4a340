// A 512 x 512 layer turned by 30 degrees and scaled by 1.5 onto a 1280 x 720
// picture, plain and with a blend mode, against a 1:1 alpha blit of the same
// destination area.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/blit_bench_util.h"
#include "graphics/blit_request.h"
#include "graphics/rotate_blit.h"

namespace {

using blitbench::Picture;

void BM_OneToOneReference(benchmark::State& state) {
  Picture source(4, 768, 768), dest(4, 1280, 720);
  qnBlitRequest q = blitbench::Request(dest, source, 768, 720);
  for (auto _ : state) benchmark::DoNotOptimize(BlitBlend(q));
  state.SetItemsProcessed(int64_t(state.iterations()) * 768 * 720);
}
BENCHMARK(BM_OneToOneReference)->Unit(benchmark::kMicrosecond);

void BM_Rotated(benchmark::State& state) {
  Picture source(4, 512, 512), dest(4, 1280, 720);
  qnRotateBlitRequest q;
  q.dest_bpp = 4, q.dest_pixels = dest.bytes.data(), q.dest_width = 1280, q.dest_height = 720;
  q.clip_right = 1280, q.clip_bottom = 720;
  q.source_bpp = 4, q.source_pixels = source.bytes.data(), q.source_width = 512, q.source_height = 512;
  q.position_x = 640, q.position_y = 360;
  q.pivot_x = 256, q.pivot_y = 256;
  q.angle = 3.14159265f / 12;  // pi is a whole turn: 30 degrees
  q.scale_x = q.scale_y = 1.5f;
  q.blend_mode = uint32_t(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(BlitRotated(q));
  state.SetLabel(q.blend_mode ? "blend mode 3" : "plain");
  // The turned layer covers about 768 x 768 destination pixels.
  state.SetItemsProcessed(int64_t(state.iterations()) * 768 * 720);
}
BENCHMARK(BM_Rotated)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
