#include "core/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/os/clock.h"

namespace {

TEST(WorkerThread, EachCallAnswersItsTableOfCases) {
  struct Case {
    const char* what;
    int (*call)(qnWorkerThread&);
    int expected;
  };
  const Case cases[] = {
      {"first AddLock", [](qnWorkerThread& w) { return w.AddLock(); }, 1},
      {"second AddLock", [](qnWorkerThread& w) { return w.AddLock(); }, 0},
      {"AddEvent 3 manual", [](qnWorkerThread& w) { return w.AddEvent(3, 1); }, 1},
      {"AddEvent 3 again", [](qnWorkerThread& w) { return w.AddEvent(3, 0); }, 0},
      {"AddEvent 4 auto", [](qnWorkerThread& w) { return w.AddEvent(4, 0); }, 1},
      {"WaitEvent with no such event", [](qnWorkerThread& w) { return w.WaitEvent(9); }, 0},
  };
  qnWorkerThread worker;
  for (const Case& c : cases) EXPECT_EQ(c.call(worker), c.expected) << c.what;
  EXPECT_FALSE(worker.FindEvent(3)->IsSignalled());  // events start clear
  EXPECT_TRUE(worker.FindEvent(3)->manual_reset());  // the first AddEvent of a number stays
  EXPECT_FALSE(worker.FindEvent(4)->manual_reset());
  worker.SetEvent(9);  // absent: nothing happens
  worker.ResetEvent(9);
  worker.Destroy();
  EXPECT_EQ(worker.FindEvent(3), nullptr);
}

TEST(WorkerThread, LockOfAnUnknownNumberIsANoOp) {
  qnWorkerThread worker;
  worker.Lock(0);  // no table yet
  worker.Unlock(0);
  ASSERT_EQ(worker.AddLock(), 1);
  pf::CriticalSection* first = worker.locks->at(0).get();
  ASSERT_EQ(worker.AddLock(), 0);
  EXPECT_EQ(worker.locks->at(0).get(), first);  // the second AddLock left the first in place

  // The owner holds lock 0 twice (recursive); lock 1 locks nothing, so another thread passes it.
  worker.Lock(0);
  worker.Lock(0);
  worker.Lock(1);
  std::atomic<int> stage{0};
  auto other = pf::Thread::Start([&] {
    worker.Lock(1);
    worker.Unlock(1);
    stage = 1;
    worker.Lock(0);  // blocks until the owner's last Unlock(0)
    stage = 2;
    worker.Unlock(0);
    return 0u;
  });
  for (int i = 0; i < 5000 && stage.load() < 1; ++i) pf::SleepMs(1);
  EXPECT_EQ(stage.load(), 1);
  worker.Unlock(0);
  pf::SleepMs(20);
  EXPECT_EQ(stage.load(), 1);  // still held once
  worker.Unlock(0);
  EXPECT_EQ(other.Join(), 0u);
  EXPECT_EQ(stage.load(), 2);
  worker.Destroy();
}

TEST(WorkerThread, WaitEventManualStaysAndAutoIsConsumed) {
  qnWorkerThread worker;
  worker.AddEvent(0, 1);  // manual
  worker.AddEvent(1, 0);  // auto
  worker.SetEvent(0);
  worker.SetEvent(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(worker.WaitEvent(0), 1);  // returns at once every time
  EXPECT_EQ(worker.WaitEvent(1), 1);
  EXPECT_FALSE(worker.FindEvent(1)->IsSignalled());  // consumed
  EXPECT_TRUE(worker.FindEvent(0)->IsSignalled());
  worker.ResetEvent(0);
  EXPECT_FALSE(worker.FindEvent(0)->IsSignalled());
  worker.Destroy();
}

// How an owner drives its worker from start to end: stop flag beside it, an
// event the thread waits on, Join, Destroy.
struct Owner {
  qnWorkerThread worker;
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  uint32_t seen_id = 0;

  static void Run(qnWorkerThread* w, void* user) {
    auto* self = static_cast<Owner*>(user);
    self->seen_id = pf::CurrentThreadId();
    for (;;) {
      w->WaitEvent(0);
      if (self->stop) return;
      w->Lock(0);
      ++self->rounds;
      w->Unlock(0);
      w->SetEvent(1);
    }
  }
};

TEST(WorkerThread, RunsTheFunctionUntilStoppedAndEndsWithExitCodeZero) {
  auto owner = std::make_unique<Owner>();
  qnWorkerThread& w = owner->worker;
  w.AddLock();
  w.AddEvent(0, 0);
  w.AddEvent(1, 0);
  w.function = &Owner::Run;
  w.user = owner.get();
  ASSERT_EQ(w.Start(), 1);
  EXPECT_NE(w.id, 0u);
  for (int i = 1; i <= 3; ++i) {
    w.SetEvent(0);
    EXPECT_EQ(w.WaitEvent(1), 1);
    w.Lock(0);
    EXPECT_EQ(owner->rounds.load(), i);
    w.Unlock(0);
  }
  owner->stop = true;
  w.SetEvent(0);
  EXPECT_EQ(w.Join(), 0u);
  EXPECT_EQ(owner->seen_id, w.id);
  w.Destroy();
  owner.reset();
}

TEST(WorkerThread, JoinOfAnEndedThreadReturnsAfterOneSleep) {
  qnWorkerThread worker;  // no function: ThreadEntry returns at once
  ASSERT_EQ(worker.Start(), 1);
  ASSERT_EQ(pf::WaitForOne(*worker.handle.ended(), 20000), pf::kWaitObject0);
  uint64_t start = pf::MonotonicMs();
  EXPECT_EQ(worker.Join(), 0u);
  EXPECT_LT(pf::MonotonicMs() - start, 1000u);
  EXPECT_EQ(worker.Join(), 0u);  // again: still the exit code
  worker.Destroy();
  EXPECT_FALSE(worker.handle.valid());
}

}  // namespace
