// A script formatting 10,000 texts with the text natives (native 14 expands
// a text with references to the script's variables into a buffer of script
// memory), against snprintf of the same texts in the same run.
//
//   for (i = 0; i < 10000; ++i) { price = i * 3; copy "item %d costs %5d yen" }
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "authoring/qns_assembler.h"
#include "script/script_native_table.h"
#include "script/script_vm.h"

namespace {

constexpr int32_t kTexts = 10'000;

// i at G0, the price at G4, the text at G16, the buffer at G128.
constexpr const char* kFormatScript = R"(
  .globals 256
  .string 16 "item %d[G0] costs %5d[G4] yen"
top:
  lt G0 10000
  jz @exit
  mul G0 3
  popto G4
  push 128
  push 16
  native 14 8
  drop
  addset G0 1
  eos
  jmp @top
exit:
  end
)";

std::vector<uint8_t> FormatScript() {
  qvrauthor::QnsBuilder b;
  std::string error;
  if (!b.Assemble(kFormatScript, &error)) return {};
  return b.File();
}

void BM_ScriptFormatsTexts(benchmark::State& state) {
  const std::vector<uint8_t> file = FormatScript();
  qnScriptVm vm(nullptr, 0);
  for (auto _ : state) {
    if (!vm.Load(file.data(), file.size())) state.SkipWithError("script did not load");
    vm.SetNatives(qn::ScriptTaskNatives(), nullptr);
    vm.Run();
    benchmark::DoNotOptimize(vm.data());
  }
  const std::string last(vm.ReadText(128));
  if (last != "item 9999 costs 29997 yen") state.SkipWithError(("wrong text: " + last).c_str());
  state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_ScriptFormatsTexts)->Unit(benchmark::kMillisecond);

void BM_Reference_Snprintf(benchmark::State& state) {
  char buffer[112];
  for (auto _ : state) {
    for (int32_t i = 0; i < kTexts; ++i) {
      std::snprintf(buffer, sizeof buffer, "item %d costs %5d yen", i, i * 3);
      benchmark::DoNotOptimize(buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_Reference_Snprintf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
