// Text layout: a 2,000-character message page with ruby and kinsoku against a
// plain scan of the same bytes, and a message log grown line by line against
// the same log laid out at once (the per-line cost must not grow with the log).
#include <benchmark/benchmark.h>

#include <string>

#include "core/util_text.h"
#include "graphics/text_layout.h"
#include "platform/os/text_codec.h"

namespace {

std::string Sjis(const char* utf8) {
  std::string out;
  pf::Utf8ToSjis(utf8, out);
  return out;
}

// Story text with ruby, closing marks, brackets and ellipses every line.
std::string PageText(size_t characters) {
  std::string unit = Sjis("「今日は[良/よ]い天気ですね……」と、彼女は言った。空は青く、風は穏やかだ。");
  std::string s;
  while (s.size() < characters * 2) s += unit;
  return s;
}

void Configure(qnTextLayout& layout, int32_t page_height) {
  qnTextStyle& s = layout.PendingStyle();
  s.page_width = 1200;
  s.page_height = page_height;
  s.kinsoku = 1;
  s.bracket_indent = 1;
  s.char_delay = 2;
  s.sizes[2] = 24;
  layout.ActivateStyle();
}

void BM_LayoutPage2000(benchmark::State& state) {
  std::string text = PageText(2000);
  // One layout cleared for every page, as a message window does.
  qnTextLayout layout;
  Configure(layout, 4000);
  for (auto _ : state) {
    layout.Reset();
    layout.AppendText(text.c_str());
    layout.UpdateIfDirty();
    benchmark::DoNotOptimize(layout.GetChar(0));
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_LayoutPage2000)->Unit(benchmark::kMicrosecond);

// Reference: stepping over the same characters once.
void BM_Reference_ScanPage2000(benchmark::State& state) {
  std::string text = PageText(2000);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (const char* p = text.c_str(); *p;) {
      sum += qn::GetCharCode(p);
      p += qn::CharLength(p);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_Reference_ScanPage2000)->Unit(benchmark::kMicrosecond);

// A message log of N lines, each appended and laid out before the next (as a
// game shows them), on pages of 20 lines. Time per line should stay flat as N grows.
void BM_AppendLinesOneByOne(benchmark::State& state) {
  std::string line = Sjis("「それで、どうするの？」と彼は[尋/たず]ねた。\\N");
  const int lines = static_cast<int>(state.range(0));
  qnTextLayout layout;
  Configure(layout, 24 * 20);
  for (auto _ : state) {
    layout.Reset();
    for (int i = 0; i < lines; ++i) {
      layout.AppendText(line.c_str());
      layout.UpdateIfDirty();
    }
    benchmark::DoNotOptimize(layout.GetChar(0));
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_AppendLinesOneByOne)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

// Reference: the same log laid out in one pass.
void BM_Reference_AllLinesAtOnce(benchmark::State& state) {
  std::string line = Sjis("「それで、どうするの？」と彼は[尋/たず]ねた。\\N");
  const int lines = static_cast<int>(state.range(0));
  std::string all;
  for (int i = 0; i < lines; ++i) all += line;
  qnTextLayout layout;
  Configure(layout, 24 * 20);
  for (auto _ : state) {
    layout.Reset();
    layout.AppendText(all.c_str());
    layout.UpdateIfDirty();
    benchmark::DoNotOptimize(layout.GetChar(0));
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_Reference_AllLinesAtOnce)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
