// Loading a UI script with one line of several MiB and running its first
// frames, against walking the same line's words between its spaces: the floor any
// reader of a space-separated line stands on. A line of many words, one of a
// single word and one inside parentheses (whose spaces the loader removes)
// each take the loader's paths of their own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/bench_scale.h"
#include "bench/bench_script_bytes.h"
#include "script/expr_engine.h"
#include "uiscript/fe_script_context.h"

namespace {

enum LineShape : int64_t { kManyWords, kOneWord, kInParentheses, kOneLineIf };

size_t LongLineBytes() { return qvrbench::Scaled(size_t{4} << 20, size_t{64} << 10); }

std::string MakeLongLine(int64_t shape, size_t bytes) {
  std::string line;
  line.reserve(bytes + 16);
  switch (shape) {
    case kManyWords:
      line = "$2 = 1";
      while (line.size() < bytes) line += " + 1";
      break;
    case kOneWord: line.assign(bytes, 'w'); break;
    case kInParentheses:
      line = "$2 = (1";
      while (line.size() < bytes) line += " + 1";
      line += ")";
      break;
    default:
      line = "if ($1 == 1) $2 = 1";
      while (line.size() < bytes) line += " + 1";
      break;
  }
  return line;
}

std::string MakeScript(const std::string& long_line) {
  return "#START\r\n$1 = 1\r\n" + long_line + "\r\n$3 = 3\r\nwait 1000\r\n";
}

// Error lines are counted, as a game's error callback would take them.
void CountError(void* context, const char*) { ++*static_cast<int64_t*>(context); }

void BM_LoadLongLine(benchmark::State& state) {
  BenchScriptBytes script{MakeScript(MakeLongLine(state.range(0), LongLineBytes()))};
  qnExprContext expr(1024);
  int64_t errors = 0;
  for (auto _ : state) {
    qnFEScriptContext context(&expr);
    context.SetReadCallback(BenchScriptBytes::Read, &script);
    context.SetErrorCallback(CountError, &errors);
    if (!context.ParseFile("long.fes")) {
      state.SkipWithError("the script did not load");
      break;
    }
    for (int32_t frame = 1; frame <= 3; ++frame) context.FrameEvent(frame);
    if (context.GetVariable("_EXITCODE_") != -1) {
      state.SkipWithError("the script did not run");
      break;
    }
    benchmark::DoNotOptimize(context.source().LineCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.bytes.size()));
}

// Walks the words between single spaces, as SplitWords cuts them, without
// keeping them: a vector of a million words would measure its own memory.
void BM_SplitLongLineReference(benchmark::State& state) {
  const std::string line = MakeLongLine(state.range(0), LongLineBytes());
  for (auto _ : state) {
    const std::string_view rest(line);
    size_t words = 0;
    size_t longest = 0;
    for (size_t start = 0; start < rest.size(); ++words) {
      size_t space = rest.find(' ', start);
      if (space == std::string_view::npos) space = rest.size();
      longest = std::max(longest, space - start);
      start = space + 1;
    }
    benchmark::DoNotOptimize(words);
    benchmark::DoNotOptimize(longest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}

void Shapes(benchmark::internal::Benchmark* b) {
  for (int64_t shape : {kManyWords, kOneWord, kInParentheses, kOneLineIf}) b->Arg(shape);
}

}  // namespace

BENCHMARK(BM_LoadLongLine)->Apply(Shapes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLongLineReference)->Apply(Shapes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
