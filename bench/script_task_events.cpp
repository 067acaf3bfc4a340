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

#include "core/zlib_buffer.h"
#include "script/script_holder.h"
#include "script/script_native_table.h"
#include "script/script_task.h"
#include "task/task_manager.h"
#include "task/task_numbers.h"

namespace {

class Screen : public qnTaskScreenPort {
 public:
  qnScreen* GetScreen() override { return nullptr; }
  qnPlaneManager* GetPlaneManager() override { return reinterpret_cast<qnPlaneManager*>(&token_); }
  qnWindowHandle GetWindow() override { return nullptr; }

 private:
  int token_ = 0;
};

class Settings : public qnTaskSettings {
 public:
  bool TakeSettingsChanged() override { return false; }
  int32_t EffectSpeed() const override { return 0; }
};

void Emit(std::vector<uint8_t>& code, uint8_t opcode, std::initializer_list<std::pair<uint8_t, int32_t>> operands) {
  code.push_back(opcode);
  for (const auto& [flag, value] : operands) {
    code.push_back(flag);
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    code.insert(code.end(), bytes, bytes + 4);
  }
}

std::vector<uint8_t> WaitLoopScript() {
  std::vector<uint8_t> code;
  Emit(code, 37, {{0x03, 16}});           // push the record's address
  Emit(code, 43, {{0x03, 71}, {0x03, 4}});  // native 71: wait
  Emit(code, 38, {{0x13, 0}});            // popto G0
  Emit(code, 30, {{0x13, 4}, {0x03, 1}});  // G4 += 1
  Emit(code, 60, {});
  Emit(code, 41, {{0x03, 0}});            // back to the top

  std::vector<uint8_t> image(52, 0);
  image.insert(image.end(), code.begin(), code.end());
  auto put = [&](size_t at, uint32_t v) { std::memcpy(image.data() + at, &v, 4); };
  std::memcpy(image.data(), "QNS\0", 4);
  put(12, 52);
  put(16, static_cast<uint32_t>(code.size()));
  put(20, static_cast<uint32_t>(image.size()));
  put(32, 64);
  put(36, 256);
  put(48, static_cast<uint32_t>(image.size() - 52));
  std::vector<uint8_t> file(52 + DeflateBound(image.size()));
  std::memcpy(file.data(), image.data(), 52);
  const int32_t packed = DeflateBuffer(file.data() + 52, static_cast<uint32_t>(file.size() - 52), image.data() + 52,
                                       static_cast<uint32_t>(image.size() - 52));
  file.resize(52 + static_cast<size_t>(packed));
  return file;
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
  Settings settings;
  qnTaskManager manager(60, nullptr, std::make_unique<Screen>(), &factory, &settings);
  const int32_t id = manager.CreateStartScriptTask();
  manager.SendToTask(kTaskMsgStartScript, id, 1, TaskParam("start"));
  qnScriptEvent event{1, 7, 0, 0};
  for (auto _ : state) {
    manager.SendToTask(147, id, 0, TaskParam(&event));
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
