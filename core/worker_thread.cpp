/*
 * Runs a function on its own thread and lets it share numbered locks and events with its owner.
 * Each table is created by the first add, and operations on an absent number do nothing or report
 * failure. Start passes the record itself to ThreadEntry, so the record must outlive the thread,
 * and Join comes before Destroy because the thread may still use the tables.
 */
#include "core/worker_thread.h"

#include "platform/os/clock.h"

int qnWorkerThread::AddLock() {
  if (!locks) locks = std::make_unique<std::map<uint32_t, std::unique_ptr<pf::CriticalSection>>>();
  auto [it, added] = locks->try_emplace(0);
  // A repeated call keeps the existing lock, which a thread may be holding.
  if (!added) return 0;
  it->second = std::make_unique<pf::CriticalSection>();
  return 1;
}

void qnWorkerThread::Lock(uint32_t number) {
  if (!locks) return;
  auto it = locks->find(number);
  if (it != locks->end()) it->second->Enter();
}

void qnWorkerThread::Unlock(uint32_t number) {
  if (!locks) return;
  auto it = locks->find(number);
  if (it != locks->end()) it->second->Leave();
}

bool qnWorkerThread::TryLock(uint32_t number) {
  if (!locks) return false;
  auto it = locks->find(number);
  return it != locks->end() && it->second->TryEnter();
}

int qnWorkerThread::AddEvent(uint32_t number, int manual_reset) {
  if (!events) events = std::make_unique<std::map<uint32_t, std::unique_ptr<pf::Event>>>();
  auto [it, added] = events->try_emplace(number);
  if (!added) return 0;
  it->second = std::make_unique<pf::Event>(manual_reset != 0);
  return 1;
}

pf::Event* qnWorkerThread::FindEvent(uint32_t number) const {
  if (!events) return nullptr;
  auto it = events->find(number);
  return it == events->end() ? nullptr : it->second.get();
}

int qnWorkerThread::WaitEvent(uint32_t number) {
  pf::Event* event = FindEvent(number);
  if (event == nullptr) return 0;
  return pf::WaitForOne(*event, pf::kInfinite) == pf::kWaitObject0 ? 1 : 0;
}

void qnWorkerThread::SetEvent(uint32_t number) {
  if (pf::Event* event = FindEvent(number)) event->Set();
}

void qnWorkerThread::ResetEvent(uint32_t number) {
  if (pf::Event* event = FindEvent(number)) event->Reset();
}

int qnWorkerThread::Start() {
  handle = pf::Thread::Start(&qnWorkerThread::ThreadEntry, this);
  id = handle.id();
  return handle.valid() ? 1 : 0;
}

uint32_t qnWorkerThread::Join() {
  uint32_t code;
  do {
    pf::SleepMs(1);
    // ThreadEntry returns 0, so a worker that ran to its end is not mistaken for one still active.
    code = handle.ExitCode();
  } while (code == pf::kStillActive);
  return code;
}

uint32_t qnWorkerThread::ThreadEntry(void* raw) {
  auto* worker = static_cast<qnWorkerThread*>(raw);
  if (worker->function != nullptr) worker->function(worker, worker->user);
  return 0;
}

void qnWorkerThread::Destroy() {
  // Pointers obtained from FindEvent are no longer valid once the tables are gone.
  locks.reset();
  events.reset();
  handle.Close();
}
