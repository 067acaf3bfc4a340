// Loading and parsing a 5,000-line UI script (normalising, linking its
// blocks, defining its objects and reading its parameter lines and motions)
// against reading the same bytes line by line into strings: the floor any
// loader of a line-oriented text stands on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_scale.h"
#include "bench/bench_script_bytes.h"
#include "script/expr_engine.h"
#include "script/natives_resource_path.h"
#include "uiscript/fe_script_context.h"

namespace {

// A title-and-menu script of the usual shape: definitions, a parameter
// table, named motions, then event blocks of conditionals and assignments,
// with comments, tabs and one-line ifs for the normaliser to clean.
std::string MakeScript(size_t lines) {
  std::vector<std::string> out;
  const size_t objects = lines / 20;
  out.push_back("// generated menu script");
  out.push_back("#DEFINE");
  for (size_t i = 0; i < objects; ++i) out.push_back("\tBUTTON btn" + std::to_string(i) + "[2]");
  out.push_back("#OBJECT FILE POS PRI DISP ENABLE KEY_U KEY_D ID.D");
  for (size_t i = 0; i < objects; ++i) {
    const std::string n = std::to_string(i);
    out.push_back("btn" + n + " menu" + n + ".png " + std::to_string(i * 8) + "," + std::to_string(i * 4) +
                  " 5 1 1 btn" + std::to_string(i ? i - 1 : 0) + "[0] 0 3   /* row " + n + " */");
  }
  out.push_back("#SUBCOMMAND");
  for (size_t i = 0; i < objects / 4; ++i) {
    out.push_back("oneshot move" + std::to_string(i) + " slide PX[0] py CA[255] : [0] [1] [2] cxr 10");
  }
  size_t block = 0;
  while (out.size() < lines) {
    out.push_back("#EVENT" + std::to_string(block++));
    out.push_back("if( #1 == " + std::to_string(block) + " ) #2 = ( #2 + 1 )");
    out.push_back("if (#3 > 0)");
    out.push_back("\t#4 = #4 * 2   // doubled");
    out.push_back("else");
    out.push_back("    #4 = 0");
    out.push_back("endif");
    out.push_back("");
  }
  out.resize(lines);
  std::string text;
  for (const std::string& line : out) text += line + "\r\n";
  return text;
}

int32_t ResolveMotion(const char* name, const char*, char* destination, size_t capacity) {
  const std::string path = std::string("mot/") + name + ".mot";
  if (path.size() >= capacity) return 0;
  std::memcpy(destination, path.c_str(), path.size() + 1);
  return 1;
}

size_t ScriptLines() { return qvrbench::Scaled(5000, 200); }

void BM_LoadAndParseScript(benchmark::State& state) {
  BenchScriptBytes script{MakeScript(ScriptLines())};
  qn::SetScriptResourceResolver(ResolveMotion);
  qnExprContext expr(1024);
  for (auto _ : state) {
    qnFEScriptContext context(&expr);
    context.SetReadCallback(BenchScriptBytes::Read, &script);
    if (!context.ParseFile("menu.fes") || context.objects().size() < 2) {
      state.SkipWithError("the script did not parse");
      break;
    }
    benchmark::DoNotOptimize(context.source().LineCount());
  }
  qn::SetScriptResourceResolver(nullptr);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.bytes.size()));
}

void BM_ReadLinesReference(benchmark::State& state) {
  const std::string bytes = MakeScript(ScriptLines());
  for (auto _ : state) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find('\n', start);
      if (end == std::string::npos) end = bytes.size();
      size_t cut = end;
      if (cut > start && bytes[cut - 1] == '\r') --cut;
      lines.emplace_back(bytes, start, cut - start);
      start = end + 1;
    }
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(BM_LoadAndParseScript)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadLinesReference)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
