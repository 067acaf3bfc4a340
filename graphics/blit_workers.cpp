#include "graphics/blit_workers.h"

#include <atomic>
#include <cstdint>

#include "core/worker_thread.h"

namespace {

constexpr uint32_t kStartEvent = 0;
constexpr uint32_t kDoneEvent = 1;

// The blitter runs on the game thread only: it publishes a kernel and the two
// halves, signals both workers and waits for both before it reads the results
// or publishes again, so the shared fields need no lock (the events order the
// accesses).
struct BlitWorkers;

// What each thread is handed: its set and which half it runs.
struct WorkerSlot {
  BlitWorkers* set;
  uint32_t half;
};

struct BlitWorkers {
  qnWorkerThread thread[2];
  WorkerSlot slot[2] = {{this, 0}, {this, 1}};
  std::atomic<bool> stop{false};
  qnBlitKernel kernel = nullptr;
  qnBlitRequest halves[2];
  int results[2] = {0, 0};
};

BlitWorkers* g_workers = nullptr;

void WorkerLoop(qnWorkerThread* worker, void* user) {
  const auto* slot = static_cast<const WorkerSlot*>(user);
  BlitWorkers* set = slot->set;
  const uint32_t half = slot->half;
  for (;;) {
    worker->WaitEvent(kStartEvent);
    if (set->stop.load(std::memory_order_acquire)) return;
    set->results[half] = set->kernel(set->halves[half]);
    worker->SetEvent(kDoneEvent);
  }
}

}  // namespace

int StartBlitWorkers(uint32_t processor_count, int dualcore_setting) {
  if (g_workers) return 1;
  if (processor_count <= 1 || dualcore_setting == 0) return 0;
  auto* set = new BlitWorkers();
  g_workers = set;
  int started = 0;
  for (uint32_t half = 0; half < 2; ++half) {
    qnWorkerThread& t = set->thread[half];
    t.AddEvent(kStartEvent, 0);
    t.AddEvent(kDoneEvent, 0);
    t.function = WorkerLoop;
    t.user = &set->slot[half];
    if (!t.Start()) break;
    ++started;
  }
  if (started == 2) return 1;
  // A refused thread: stop whatever started and run everything on the caller.
  set->stop.store(true, std::memory_order_release);
  for (int i = 0; i < started; ++i) {
    set->thread[i].SetEvent(kStartEvent);
    set->thread[i].Join();
  }
  for (auto& t : set->thread) t.Destroy();
  g_workers = nullptr;
  delete set;
  return 0;
}

void StopBlitWorkers() {
  BlitWorkers* set = g_workers;
  if (!set) return;
  set->stop.store(true, std::memory_order_release);
  g_workers = nullptr;
  for (auto& t : set->thread) {
    t.SetEvent(kStartEvent);
    t.Join();
    t.Destroy();
  }
  delete set;
}

bool BlitWorkersRunning() { return g_workers != nullptr; }

int RunOnBlitWorkers(qnBlitKernel kernel, const qnBlitRequest halves[2]) {
  BlitWorkers* set = g_workers;
  if (!set) return kernel(halves[0]) | kernel(halves[1]);
  set->kernel = kernel;
  set->halves[0] = halves[0];
  set->halves[1] = halves[1];
  set->thread[0].SetEvent(kStartEvent);
  set->thread[1].SetEvent(kStartEvent);
  set->thread[0].WaitEvent(kDoneEvent);
  set->thread[1].WaitEvent(kDoneEvent);
  return set->results[0] | set->results[1];
}
