// Message routing through a tree of 1,000 tasks (messages per second), against
// a direct call of the target's handler and against the map lookups that the
// route costs, measured in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "bench/bench_task_tree.h"
#include "task/task_manager.h"
#include "task/task_numbers.h"

namespace {

// Counts the messages it handles. The message routed is kTaskMsgIgnored, one
// every task takes and does nothing with, so the route is all there is to it.
class Counter : public qnTaskBase {
 public:
  using qnTaskBase::qnTaskBase;
  intptr_t HandleMessage(int32_t, qnTaskMessageType type, intptr_t, intptr_t, intptr_t, intptr_t* out) override {
    if (type != kTaskMsgIgnored) return 1;
    *out = ++count;
    return 0;
  }
  intptr_t count = 0;
};

qnTaskBase* MakeCounter(const qnTaskCreateArgs& a) { return new Counter(a.frame_rate, a.id, a.name); }

// Root, its two fixed children, then 10 branches of 10 of 9 or so: 1,000 tasks.
struct Tree {
  Tree() {
    for (int32_t type : {kTaskTypeBase, kTaskTypeInput, kTaskTypeSound}) factory.Register(type, MakeCounter);
    manager =
        std::make_unique<qnTaskManager>(60, nullptr, std::make_unique<qvrbench::BenchScreen>(), &factory, &settings);
    std::vector<int32_t> level1, level2;
    for (int i = 0; i < 10; ++i) level1.push_back(Create(0));
    for (int32_t p : level1)
      for (int i = 0; i < 10; ++i) level2.push_back(Create(p));
    for (size_t i = 0; count < 1000; ++i) leaves.push_back(Create(level2[i % level2.size()]));
  }
  int32_t Create(int32_t parent) {
    qnTaskMessage msg{parent, -1, kTaskMsgCreate, kTaskTypeBase, TaskParam("t"), 0};
    intptr_t out = 0;
    manager->root()->Route(&msg, &out);
    ++count;
    return TaskParamPtr<qnTaskBase>(out)->id();
  }
  qnTaskBase* Find(int32_t id) {
    qnTaskBase* t = nullptr;
    manager->root()->FindTask(id, &t);
    return t;
  }
  qnTaskFactory factory;
  qvrbench::BenchSettings settings;
  std::unique_ptr<qnTaskManager> manager;
  std::vector<int32_t> leaves;
  int count = 3;
};

Tree& SharedTree() {
  static Tree tree;
  return tree;
}

void BM_RouteLeafToLeaf(benchmark::State& state) {
  Tree& tree = SharedTree();
  const size_t n = tree.leaves.size();
  std::vector<qnTaskBase*> senders;
  for (int32_t id : tree.leaves) senders.push_back(tree.Find(id));
  size_t i = 0;
  for (auto _ : state) {
    qnTaskBase* from = senders[i % n];
    const int32_t to = tree.leaves[(i * 7 + n / 2) % n];
    intptr_t out = 0;
    benchmark::DoNotOptimize(from->Send(from->id(), to, kTaskMsgIgnored, 1, 2, 0, &out));
    ++i;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RouteLeafToLeaf);

void BM_BroadcastWholeTree(benchmark::State& state) {
  Tree& tree = SharedTree();
  for (auto _ : state) benchmark::DoNotOptimize(tree.manager->Broadcast(kTaskMsgIgnored, 0));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * tree.count);
}
BENCHMARK(BM_BroadcastWholeTree);

void BM_UpdatePassWholeTree(benchmark::State& state) {
  Tree& tree = SharedTree();
  int32_t t = 0;
  for (auto _ : state) tree.manager->RunFrame(++t);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * tree.count);
}
BENCHMARK(BM_UpdatePassWholeTree);

// Reference: the target's handler called directly, without any routing.
void BM_Reference_DirectHandlerCall(benchmark::State& state) {
  Tree& tree = SharedTree();
  const size_t n = tree.leaves.size();
  std::vector<qnTaskBase*> targets;
  for (int32_t id : tree.leaves) targets.push_back(tree.Find(id));
  size_t i = 0;
  for (auto _ : state) {
    qnTaskBase* to = targets[(i * 7 + n / 2) % n];
    intptr_t out = 0;
    benchmark::DoNotOptimize(to->HandleMessage(0, kTaskMsgIgnored, 1, 2, 0, &out));
    ++i;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Reference_DirectHandlerCall);

// Reference: the six ordered-map lookups a leaf-to-leaf route makes (three
// up, three down), in a map of 1,000 ids.
void BM_Reference_SixMapLookups(benchmark::State& state) {
  std::map<int32_t, void*> map;
  for (int32_t id = 0; id < 1000; ++id) map[id] = &map;
  size_t i = 0;
  for (auto _ : state) {
    void* found = nullptr;
    for (int k = 0; k < 6; ++k) found = map.find(static_cast<int32_t>((i * 7 + k * 131) % 1000))->second;
    benchmark::DoNotOptimize(found);
    ++i;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Reference_SixMapLookups);

}  // namespace

BENCHMARK_MAIN();
