// Loading a UI script of N buttons (their DEFINE and OBJECT lines, a START
// block) and running its first frames, against a plain parse of the same
// lines into as many plain records: the floor any loader of a button list
// stands on. The ratio stays the same from 1,000 to 30,000 buttons when the
// load is linear in the buttons.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_scale.h"
#include "bench/bench_script_bytes.h"
#include "script/expr_engine.h"
#include "uiscript/fe_line_words.h"
#include "uiscript/fe_script_context.h"

namespace {

// A screen of buttons: one DEFINE line and one OBJECT line each, then a
// START block that waits.
std::string MakeButtonScript(int64_t buttons) {
  std::string text = "#DEFINE\r\n";
  // Appended piece by piece: a sum of temporaries gives g++ a false
  // overflow warning.
  for (int64_t i = 0; i < buttons; ++i) text.append("BUTTON b").append(std::to_string(i)).append("\r\n");
  text += "#OBJECT FILE POS PRI DISP ENABLE\r\n";
  for (int64_t i = 0; i < buttons; ++i) {
    text.append("b").append(std::to_string(i)).append(" okbtn ").append(std::to_string(i % 280)).append(",");
    text.append(std::to_string(i % 200)).append(" ").append(std::to_string(1 + i % 7)).append(" 1 1\r\n");
  }
  text += "#START\r\n$1 = 1\r\nwait 1000\r\n";
  return text;
}

void BM_LoadButtonScreen(benchmark::State& state) {
  BenchScriptBytes script{MakeButtonScript(state.range(0))};
  qnExprContext expr(1024);
  for (auto _ : state) {
    qnFEScriptContext context(&expr);
    context.SetReadCallback(BenchScriptBytes::Read, &script);
    if (!context.ParseFile("buttons.fes") || context.objects().size() != static_cast<size_t>(state.range(0)) + 1) {
      state.SkipWithError("the buttons did not load");
      break;
    }
    for (int32_t frame = 1; frame <= 3; ++frame) context.FrameEvent(frame);
    benchmark::DoNotOptimize(context.objects().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// What a button is at the least: a name, a picture, a place and flags.
struct PlainButton {
  std::string file;
  int32_t x = 0, y = 0, pri = 0, disp = 0, enable = 0;
};

void BM_PlainButtonRecordsReference(benchmark::State& state) {
  const std::string bytes = MakeButtonScript(state.range(0));
  for (auto _ : state) {
    std::map<std::string, PlainButton, std::less<>> buttons;
    std::string_view block;
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find("\r\n", start);
      if (end == std::string::npos) end = bytes.size();
      const std::string_view line(bytes.data() + start, end - start);
      start = end + 2;
      const std::vector<std::string_view> words = qn::fe::SplitWords(line);
      if (words.empty()) continue;
      if (words[0][0] == '#') {
        block = words[0];
      } else if (block == "#DEFINE" && words.size() == 2) {
        buttons.emplace(std::string(words[1]), PlainButton{});
      } else if (block == "#OBJECT" && words.size() == 6) {
        const auto it = buttons.find(words[0]);
        if (it == buttons.end()) continue;
        it->second.file = std::string(words[1]);
        int32_t pos[2] = {};
        qn::fe::ReadIntegerList(words[2], pos, 2);
        it->second.x = pos[0];
        it->second.y = pos[1];
        qn::fe::ReadIntegerList(words[3], &it->second.pri, 1);
        qn::fe::ReadIntegerList(words[4], &it->second.disp, 1);
        qn::fe::ReadIntegerList(words[5], &it->second.enable, 1);
      }
    }
    if (buttons.size() != static_cast<size_t>(state.range(0))) {
      state.SkipWithError("the plain parse lost buttons");
      break;
    }
    benchmark::DoNotOptimize(buttons.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void ButtonCounts(benchmark::internal::Benchmark* b) {
  if (qvrbench::IsSmokeRun()) {
    b->Arg(100);
    return;
  }
  for (int64_t n : {1000, 3000, 10000, 30000}) b->Arg(n);
}

}  // namespace

BENCHMARK(BM_LoadButtonScreen)->Apply(ButtonCounts)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PlainButtonRecordsReference)->Apply(ButtonCounts)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_MAIN();
