// The byte-code machine's dispatch loop on an integer loop of 10 million
// iterations, against the same loop in Lua 5.4 in the same run.
//
//   i = 0; s = 0; while (i < 10000000) { s += i; i += 1; }
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstring>
#include <vector>

#include "bench/bench_qns_file.h"
#include "script/script_vm.h"

namespace {

constexpr int32_t kIterations = 10'000'000;

// The loop as a compiler of this script format writes it: i at G0, s at G4;
// each statement ends with opcode 60.
std::vector<uint8_t> LoopScript() {
  std::vector<uint8_t> code;
  const int32_t top = 0;
  code.push_back(16);  // i < N
  qvrbench::AppendOperand(code, 0x13, 0);
  qvrbench::AppendOperand(code, 0x03, kIterations);
  code.push_back(39);  // jump to the end when false
  const size_t exit_fixup = code.size() + 1;
  qvrbench::AppendOperand(code, 0x03, 0);
  code.push_back(30);  // s += i
  qvrbench::AppendOperand(code, 0x13, 4);
  qvrbench::AppendOperand(code, 0x13, 0);
  code.push_back(60);
  code.push_back(30);  // i += 1
  qvrbench::AppendOperand(code, 0x13, 0);
  qvrbench::AppendOperand(code, 0x03, 1);
  code.push_back(60);
  code.push_back(41);  // back to the test
  qvrbench::AppendOperand(code, 0x03, top);
  const int32_t exit = static_cast<int32_t>(code.size());
  std::memcpy(code.data() + exit_fixup, &exit, 4);
  code.push_back(59);

  return qvrbench::PackQnsFile(code);
}

void BM_ByteCodeLoop(benchmark::State& state) {
  const std::vector<uint8_t> file = LoopScript();
  qnScriptVm vm(nullptr, 0);
  for (auto _ : state) {
    if (!vm.Load(file.data(), file.size())) state.SkipWithError("script did not load");
    vm.Run();
    uint32_t sum;
    vm.ReadRange(4, &sum, 4);
    benchmark::DoNotOptimize(sum);
  }
  uint32_t i = 0;
  vm.ReadRange(0, &i, 4);
  if (i != static_cast<uint32_t>(kIterations)) state.SkipWithError("loop did not finish");
  state.SetItemsProcessed(state.iterations() * kIterations);
}
BENCHMARK(BM_ByteCodeLoop)->Unit(benchmark::kMillisecond);

void BM_Reference_Lua54Loop(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  const char* chunk =
      "return function(n) local i, s = 0, 0 while i < n do s = s + i; i = i + 1 end return s end";
  if (luaL_dostring(lua, chunk) != LUA_OK) state.SkipWithError("lua chunk failed");
  const int function = luaL_ref(lua, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, function);
    lua_pushinteger(lua, kIterations);
    lua_call(lua, 1, 1);
    benchmark::DoNotOptimize(lua_tointeger(lua, -1));
    lua_pop(lua, 1);
  }
  lua_close(lua);
  state.SetItemsProcessed(state.iterations() * kIterations);
}
BENCHMARK(BM_Reference_Lua54Loop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
