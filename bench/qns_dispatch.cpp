// The byte-code machine's dispatch loop on an integer loop of 10 million
// iterations, against the same loop in Lua 5.4 in the same run.
//
//   i = 0; s = 0; while (i < 10000000) { s += i; i += 1; }
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstring>
#include <vector>

#include "authoring/qns_assembler.h"
#include "script/script_vm.h"

namespace {

constexpr int32_t kIterations = 10'000'000;

// The loop as a compiler of this script format writes it: i at G0, s at G4;
// each statement ends with an end-of-statement opcode.
std::vector<uint8_t> LoopScript() {
  using namespace qvrauthor;
  QnsBuilder b;
  b.Label("top")
      .Op(qn::kOpLess, {IntVar(0), Imm(kIterations)})
      .Op(qn::kOpJumpIfZero, {LabelRef("exit")})
      .Op(qn::kOpAddSet, {IntVar(4), IntVar(0)})  // s += i
      .Op(qn::kOpEndStatement)
      .Op(qn::kOpAddSet, {IntVar(0), Imm(1)})  // i += 1
      .Op(qn::kOpEndStatement)
      .Op(qn::kOpJump, {LabelRef("top")})
      .Label("exit")
      .End();
  return b.File();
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
  const char* chunk = "return function(n) local i, s = 0, 0 while i < n do s = s + i; i = i + 1 end return s end";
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
