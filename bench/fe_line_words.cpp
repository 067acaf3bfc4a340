// Reading every word of UI-script lines, string variables attached, as the
// executor and the fuzz walk do: in turn, and by number (word k found from
// the line's start), against splitting the same lines at their spaces into
// views: the floor any reader of space-separated words stands on. Lines of
// the buffer's full length with the most words are where reading by number
// costs the square of the length.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_scale.h"
#include "script/string_variables.h"
#include "uiscript/fe_line_words.h"
#include "uiscript/fe_script_source.h"

namespace {

// Lines that fill the executor's buffer: short words, one with a reference.
std::vector<std::string> MakeWordLines(size_t count) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) {
    std::string line = "cmd";
    while (line.size() + 3 < qn::kFEWordSize - 2) line += (line.size() % 40 == 3) ? " $str1" : " ab";
    lines.push_back(line);
  }
  return lines;
}

size_t WordLineCount() { return qvrbench::Scaled(2000, 20); }

void BM_WordsInTurn(benchmark::State& state) {
  const std::vector<std::string> lines = MakeWordLines(WordLineCount());
  qnStrVarTable vars;
  vars.Set(1, "x");
  qnFEScriptSource source;
  source.SetStrVarTable(&vars);
  char word[qn::kFEWordSize];
  for (auto _ : state) {
    size_t words = 0;
    for (const std::string& line : lines) {
      size_t at = 0;
      while (source.NextWordExpanded(line.c_str(), &at, word, sizeof word)) ++words;
    }
    benchmark::DoNotOptimize(words);
  }
}

void BM_WordsByNumber(benchmark::State& state) {
  const std::vector<std::string> lines = MakeWordLines(WordLineCount());
  qnStrVarTable vars;
  vars.Set(1, "x");
  qnFEScriptSource source;
  source.SetStrVarTable(&vars);
  char word[qn::kFEWordSize];
  for (auto _ : state) {
    size_t words = 0;
    for (const std::string& line : lines) {
      for (int32_t k = 0; source.GetWordExpanded(line.c_str(), k, word, sizeof word); ++k) ++words;
    }
    benchmark::DoNotOptimize(words);
  }
}

void BM_SplitWordsReference(benchmark::State& state) {
  const std::vector<std::string> lines = MakeWordLines(WordLineCount());
  for (auto _ : state) {
    size_t words = 0;
    for (const std::string& line : lines) words += qn::fe::SplitWords(line).size();
    benchmark::DoNotOptimize(words);
  }
}

}  // namespace

BENCHMARK(BM_WordsInTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WordsByNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitWordsReference)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
