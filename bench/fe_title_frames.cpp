// The frames of a title menu whose UI script is one word of 4 MiB under
// #START, a line no line buffer holds, against the frames of the demo's own
// title menu. The main block runs again every frame, so whatever the line
// that cannot run costs is paid every frame unless it is paid once; with it
// paid once, a frame of the broken title costs no more than one of the demo's.
// The "reports" counter is the number of error lines the script gave in all.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_scale.h"
#include "bench/bench_script_bytes.h"
#include "script/expr_engine.h"
#include "script/string_variables.h"
#include "uiscript/fe_script_context.h"

namespace {

std::string DemoTitle() {
  std::ifstream file(QVR_BENCH_DEMO_TITLE, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string LongWordTitle() {
  return "#START\n" + std::string(qvrbench::Scaled(size_t{4} << 20, size_t{64} << 10), 'x') + "\n";
}

void CountReport(void* context, const char*) { ++*static_cast<int64_t*>(context); }

// Loads the script as the UI-script task does (string variables attached,
// errors taken by a callback) and times one frame per iteration.
void RunTitleFrames(benchmark::State& state, const std::string& text) {
  if (text.empty()) {
    state.SkipWithError("the title script could not be read");
    return;
  }
  BenchScriptBytes script{text};
  qnExprContext expr(1024);
  qnStrVarTable vars;
  int64_t reports = 0;
  qnFEScriptContext context(&expr);
  context.SetReadCallback(BenchScriptBytes::Read, &script);
  context.SetErrorCallback(CountReport, &reports);
  context.AttachStrVarTable(&vars);
  if (!context.ParseFile("title.fes")) {
    state.SkipWithError("the title script did not load");
    return;
  }
  int32_t frame = 0;
  for (auto _ : state) context.FrameEvent(++frame);
  if (context.GetVariable("_EXITCODE_") != -1) state.SkipWithError("the title ended");
  state.counters["reports"] = static_cast<double>(reports);
  state.SetItemsProcessed(state.iterations());
}

void BM_LongWordTitleFrame(benchmark::State& state) { RunTitleFrames(state, LongWordTitle()); }

void BM_DemoTitleFrameReference(benchmark::State& state) { RunTitleFrames(state, DemoTitle()); }

}  // namespace

BENCHMARK(BM_LongWordTitleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DemoTitleFrameReference)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
