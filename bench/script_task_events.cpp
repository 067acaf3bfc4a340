// Events delivered to a waiting script through its script task (task message
// 147 from outside, routed from the root), against the machine's own
// delivery of the same event to the same script, measured in the same run.
// The difference is what the task layer adds to every button press and every
// event two scripts exchange.
//
//   top: wait(G16); G4 += 1; goto top
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "authoring/qns_assembler.h"
#include "bench/bench_task_tree.h"
#include "script/script_holder.h"
#include "script/script_native_table.h"
#include "script/script_task.h"
#include "script/script_task_messages.h"
#include "task/task_manager.h"
#include "task/task_numbers.h"

namespace {

std::vector<uint8_t> WaitLoopScript() {
  using namespace qvrauthor;
  QnsBuilder b;
  b.Label("top")
      .Op(qn::kOpPush, {Imm(16)})  // the record's address
      .Native(71, 1)               // wait
      .Op(qn::kOpPopTo, {IntVar(0)})
      .Op(qn::kOpAddSet, {IntVar(4), Imm(1)})
      .Op(qn::kOpEndStatement)
      .Op(qn::kOpJump, {LabelRef("top")});
  return b.File();
}

std::vector<uint8_t>& ScriptFile() {
  static std::vector<uint8_t> file = WaitLoopScript();
  return file;
}

bool ReadScript(const char*, std::vector<uint8_t>* out) {
  *out = ScriptFile();
  return true;
}

void BM_EventThroughScriptTask(benchmark::State& state) {
  qnTaskFactory factory;
  RegisterTaskSystemTypes(factory);
  qn::RegisterScriptTaskTypes(factory);
  qn::SetScriptFileReader(ReadScript);
  qn::MarkScriptGameThread();
  qvrbench::BenchSettings settings;
  qnTaskManager manager(60, nullptr, std::make_unique<qvrbench::BenchScreen>(), &factory, &settings);
  const int32_t id = manager.CreateStartScriptTask();
  manager.SendToTask(kTaskMsgStartScript, id, 1, TaskParam("start"));
  qnScriptEvent event{1, 7, 0, 0};
  for (auto _ : state) {
    manager.SendToTask(kScriptMsgEventNow, id, 0, TaskParam(&event));
  }
  qnTaskBase* task = nullptr;
  manager.root()->FindTask(id, &task);
  uint32_t count = 0;
  static_cast<qnTaskScript*>(task)->machine()->ReadRange(4, &count, 4);
  if (count != state.iterations()) state.SkipWithError("events were lost");
  state.SetItemsProcessed(state.iterations());
  qn::SetScriptFileReader(nullptr);
}
BENCHMARK(BM_EventThroughScriptTask);

// Reference: the machine alone with the same wait native.
void BM_EventToMachine(benchmark::State& state) {
  qnScriptHolder holder;
  holder.SetNatives(qn::ScriptTaskNatives(), nullptr);
  if (!holder.LoadMemory(ScriptFile().data(), ScriptFile().size())) state.SkipWithError("script did not load");
  qnScriptVm* vm = holder.machine();
  vm->Run();
  for (auto _ : state) {
    qnScriptEvent event{1, 7, 0, 0};
    benchmark::DoNotOptimize(vm->DeliverEvent(&event));
  }
  uint32_t count = 0;
  vm->ReadRange(4, &count, 4);
  if (count != state.iterations()) state.SkipWithError("events were lost");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventToMachine);

}  // namespace

BENCHMARK_MAIN();
