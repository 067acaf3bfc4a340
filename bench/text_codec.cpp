// Shift-JIS to UTF-8 conversion of a typical line of story text, against a
// plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "platform/os/text_codec.h"

namespace {

std::string StoryText() {
  // "表示テスト、ソフトウェア～①" repeated: kanji, kana, 0x5C trail bytes, NEC row 13.
  std::string unit = "\x95\x5C\x8E\xA6\x83\x65\x83\x58\x83\x67\x81\x41\x83\x5C\x83\x74\x83\x67\x81\x60\x87\x40";
  std::string s;
  while (s.size() < 4096) s += unit;
  return s;
}

void BM_SjisToUtf8(benchmark::State& state) {
  std::string in = StoryText();
  std::string out;
  for (auto _ : state) {
    pf::SjisToUtf8(in, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_SjisToUtf8);

void BM_Reference_CopySameBytes(benchmark::State& state) {
  std::string in = StoryText();
  std::string out(in.size() * 3 / 2, '\0');
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Reference_CopySameBytes);

}  // namespace

BENCHMARK_MAIN();
