// One frame of revealing text: DrawRevealed with two new characters due on a
// page of 300, against rendering the same two glyphs alone (the part the frame
// cannot avoid).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_page_text.h"
#include "graphics/text_plane.h"

namespace {

qnTextStyle RevealStyle() {
  qnTextLayout defaults;
  // Copied by value from a fresh layout's pending style, so fields not set below keep that
  // layout's defaults.
  qnTextStyle s = defaults.PendingStyle();
  s.page_width = 800;
  s.page_height = 600;
  s.sizes[2] = 24;
  s.kinsoku = 1;
  s.char_delay = 1;
  s.outline = 1;
  s.shadow = 1;
  return s;
}

void BM_DrawRevealedTwoNewCharacters(benchmark::State& state) {
  qnTextPlane plane;
  plane.ApplyStyle(RevealStyle());
  std::string text = qvrbench::RevealPageText();
  plane.AppendText(text.c_str());
  // Drawn once at time 0 before the loop, so the first timed call moves the clock from 0 to 2 like
  // the later ones.
  plane.DrawRevealed(0, 0xFFFFFFFFu);
  uint32_t time = 0;
  for (auto _ : state) {
    time += 2;
    // The clock runs 2, 4 up to 330, 165 timed frames; at 332 the page is started afresh with the
    // timer paused, and the clock goes back to 2.
    if (time > 330) {
      state.PauseTiming();
      plane.Clear();
      plane.AppendText(text.c_str());
      plane.DrawRevealed(0, 0xFFFFFFFFu);
      time = 2;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(plane.DrawRevealed(time, 0xFFFFFFFFu));
    plane.EmptyDirtyRect();
  }
}
BENCHMARK(BM_DrawRevealedTwoNewCharacters)->Unit(benchmark::kMicrosecond);

void BM_Reference_RenderTwoGlyphs(benchmark::State& state) {
  qnGlyphRenderer renderer(qnTextPlane::kRendererSide, qnTextPlane::kRendererSide);
  renderer.FontHolder().SetQuality(4);
  const uint16_t codes[] = {0x8DA1, 0x93FA, 0x82CD, 0x97C7, 0x82A2};
  size_t i = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      // The index carries over between iterations, so pairs shift through the five codes: 0 and 1,
      // 2 and 3, then 4 and 0. Size 24 matches sizes[2] in RevealStyle.
      benchmark::DoNotOptimize(renderer.RenderChar(24, codes[i++ % 5], {true, true}, false, false));
    }
  }
}
BENCHMARK(BM_Reference_RenderTwoGlyphs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
