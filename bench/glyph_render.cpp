// One glyph into the renderer's work image at 24 and 48 pixels, with no
// effect, the outline, and outline plus shadow; uncached (each glyph met for
// the first time: the glyph cache is emptied before it) and cached. The reference is the font's own grey
// rendering of the same glyphs, uncached, without any of the renderer's work.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/glyph_renderer.h"
#include "platform/font/font.h"
#include "platform/os/text_codec.h"

namespace {

std::vector<uint16_t> Kanji() {
  std::string sjis;
  pf::Utf8ToSjis("永遠の夏休みが終わる日、僕たちは海辺の町で最後の花火を見上げていた静かな夜空", sjis);
  std::vector<uint16_t> codes;
  for (size_t i = 0; i + 1 < sjis.size(); i += 2) {
    codes.push_back(static_cast<uint16_t>(uint8_t(sjis[i]) << 8 | uint8_t(sjis[i + 1])));
  }
  return codes;
}

void BM_RenderGlyph(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int effect = static_cast<int>(state.range(1));
  const bool cached = state.range(2) != 0;
  qnGlyphRenderer renderer(128, 128);
  qnGlyphEffects effects{effect == 2, effect >= 1};
  std::vector<uint16_t> codes = Kanji();
  for (uint16_t c : codes) renderer.RenderChar(size, c, effects, false, false);  // warm the cache when on
  size_t i = 0;
  for (auto _ : state) {
    if (!cached) pf::ClearGlyphCache();
    qnGlyphRect r = renderer.RenderChar(size, codes[i++ % codes.size()], effects, false, false);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RenderGlyph)
    ->ArgNames({"px", "effect", "cached"})
    ->ArgsProduct({{24, 48}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_Reference_FontRasterOnly(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  pf::SetGlyphCacheEnabled(false);
  qnFontHolder holder;
  holder.SetHeight(-size);
  pf::Font* font = holder.GetFont();
  std::vector<uint16_t> codes = Kanji();
  std::vector<uint8_t> buffer(size * size * 4);
  size_t i = 0;
  for (auto _ : state) {
    pf::FontGlyphMetrics m;
    uint32_t n =
        pf::GetGlyphGray8(font, codes[i++ % codes.size()], &m, buffer.data(), static_cast<uint32_t>(buffer.size()));
    benchmark::DoNotOptimize(n);
  }
  pf::SetGlyphCacheEnabled(true);
}
BENCHMARK(BM_Reference_FontRasterOnly)->ArgName("px")->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
