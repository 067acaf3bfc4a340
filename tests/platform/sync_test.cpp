#include "platform/os/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace {

// Sleeps until `count` threads are asleep in waits on the object.
void AwaitWaiters(const pf::Waitable& object, size_t count) {
  for (int i = 0; i < 5000 && object.WaiterCount() < count; ++i) pf::SleepMs(1);
  ASSERT_EQ(object.WaiterCount(), count);
}

TEST(CriticalSection, IsReenteredByItsOwnerAndHeldUntilTheLastLeave) {
  for (int depth : {1, 2, 5}) {
    SCOPED_TRACE(depth);
    pf::CriticalSection section;
    for (int i = 0; i < depth; ++i) section.Enter();  // the owner never blocks on itself
    for (int i = 0; i < depth; ++i) {
      auto other = pf::Thread::Start([&] { return section.TryEnter() ? 1u : 0u; });
      EXPECT_EQ(other.Join(), 0u) << "free after " << i << " of " << depth << " leaves";
      section.Leave();
    }
    auto other = pf::Thread::Start([&] {
      bool got = section.TryEnter();
      if (got) section.Leave();
      return got ? 1u : 0u;
    });
    EXPECT_EQ(other.Join(), 1u);
  }
}

TEST(Event, ManualAndAutoResetAsOnTheOriginalPlatform) {
  struct Case {
    bool manual;
    bool initially_set;
    uint32_t first, second;  // two zero-time-out waits in a row
  };
  const Case cases[] = {
      {true, true, pf::kWaitObject0, pf::kWaitObject0},   // stays signalled
      {false, true, pf::kWaitObject0, pf::kWaitTimeout},  // the first wait consumes it
      {true, false, pf::kWaitTimeout, pf::kWaitTimeout},
      {false, false, pf::kWaitTimeout, pf::kWaitTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manual << " set " << c.initially_set);
    pf::Event event(c.manual, c.initially_set);
    EXPECT_EQ(pf::WaitForOne(event, 0), c.first);
    EXPECT_EQ(pf::WaitForOne(event, 0), c.second);
    event.Set();
    event.Set();  // a second set adds nothing
    EXPECT_EQ(pf::WaitForOne(event, 0), pf::kWaitObject0);
    EXPECT_EQ(pf::WaitForOne(event, 0), c.manual ? pf::kWaitObject0 : pf::kWaitTimeout);
    event.Reset();
    EXPECT_EQ(pf::WaitForOne(event, 0), pf::kWaitTimeout);
  }
}

TEST(Event, AutoResetSetIsHandedToOneWaiterPerSet) {
  // Two sets with two threads asleep wake both: each set goes to a waiter
  // instead of leaving a flag that the second set would only repeat.
  pf::Event event(false);
  std::atomic<int> woken{0};
  std::vector<pf::Thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.push_back(pf::Thread::Start([&] {
      uint32_t r = pf::WaitForOne(event, 10000);
      woken += r == pf::kWaitObject0;
      return r;
    }));
  }
  AwaitWaiters(event, 2);
  event.Set();
  event.Set();
  for (auto& t : waiters) EXPECT_EQ(t.Join(), pf::kWaitObject0);
  EXPECT_EQ(woken.load(), 2);
  EXPECT_FALSE(event.IsSignalled());  // both signals were consumed
}

TEST(Event, ManualResetSetReleasesEveryWaiter) {
  pf::Event event(true);
  std::vector<pf::Thread> waiters;
  for (int i = 0; i < 4; ++i) waiters.push_back(pf::Thread::Start([&] { return pf::WaitForOne(event, 10000); }));
  AwaitWaiters(event, 4);
  event.Set();
  for (auto& t : waiters) EXPECT_EQ(t.Join(), pf::kWaitObject0);
  EXPECT_TRUE(event.IsSignalled());
}

class ManyEvents {
 public:
  ManyEvents(size_t n, bool manual) {
    for (size_t i = 0; i < n; ++i) {
      events_.push_back(std::make_unique<pf::Event>(manual));
      list_.push_back(events_.back().get());
    }
  }
  pf::Event& operator[](size_t i) { return *events_[i]; }
  std::span<pf::Waitable* const> list() const { return list_; }

 private:
  std::vector<std::unique_ptr<pf::Event>> events_;
  std::vector<pf::Waitable*> list_;
};

TEST(WaitForMany, WaitAnyReturnsTheLowestSignalledIndexBeyond256) {
  struct Case {
    bool manual;
    std::vector<size_t> set;
    std::vector<uint32_t> results;  // successive zero-time-out waits
  };
  const Case cases[] = {
      // auto-reset: each wait consumes only the lowest, so they come out in order
      {false, {299, 7, 150, 256}, {7, 150, 256, 299, pf::kWaitTimeout}},
      // manual-reset: nothing is consumed, the lowest wins every time
      {true, {299, 150}, {150, 150, 150}},
      {false, {0}, {0, pf::kWaitTimeout}},
      {false, {}, {pf::kWaitTimeout}},
  };
  for (const Case& c : cases) {
    ManyEvents events(300, c.manual);
    for (size_t i : c.set) events[i].Set();
    for (uint32_t expected : c.results) EXPECT_EQ(pf::WaitForMany(events.list(), false, 0), expected);
  }
}

TEST(WaitForMany, WaitAnyWakesOnAHighIndexAndConsumesOnlyIt) {
  ManyEvents events(300, false);
  auto waiter = pf::Thread::Start([&] { return pf::WaitForMany(events.list(), false, 10000); });
  AwaitWaiters(events[299], 1);
  events[257].Set();
  EXPECT_EQ(waiter.Join(), pf::kWaitObject0 + 257);
  EXPECT_FALSE(events[257].IsSignalled());
  EXPECT_EQ(events[0].WaiterCount(), 0u);  // the wait left every object
}

TEST(WaitForMany, WaitAllConsumesNothingUntilEveryObjectIsSignalled) {
  ManyEvents events(256, false);
  pf::Event manual(true, true);
  std::vector<pf::Waitable*> list(events.list().begin(), events.list().end());
  list.push_back(&manual);
  for (size_t i = 0; i < 255; ++i) events[i].Set();
  EXPECT_EQ(pf::WaitForMany(list, true, 0), pf::kWaitTimeout);
  EXPECT_TRUE(events[0].IsSignalled());  // untouched by the failed wait

  auto waiter = pf::Thread::Start([&] { return pf::WaitForMany(list, true, 10000); });
  AwaitWaiters(events[255], 1);
  // A wait-any on the same objects meanwhile takes one; the wait-all must then
  // wait for it again.
  EXPECT_EQ(pf::WaitForMany(events.list(), false, 0), pf::kWaitObject0);
  events[255].Set();
  pf::SleepMs(20);
  EXPECT_EQ(waiter.ExitCode(), pf::kStillActive);
  events[0].Set();
  EXPECT_EQ(waiter.Join(), pf::kWaitObject0);
  for (size_t i = 0; i < 256; ++i) EXPECT_FALSE(events[i].IsSignalled()) << i;
  EXPECT_TRUE(manual.IsSignalled());
}

// What the user-interface layer will do with a thread's message queue: an
// object of its own that joins a wait as one more entry of the list.
class FakeQueue : public pf::Waitable {
 public:
  void Post() {
    auto lock = LockDispatcher();
    ++pending_;
    WakeWaitersLocked();
  }
  int pending() {
    auto lock = LockDispatcher();
    return pending_;
  }

 protected:
  bool IsSignalledLocked() const override { return pending_ > 0; }
  void AcquireLocked() override {}  // messages stay queued until they are read

 private:
  int pending_ = 0;
};

TEST(WaitForMany, AnObjectOfAnotherLayerTakesPartAsTheLastEntry) {
  ManyEvents events(256, false);
  FakeQueue queue;
  std::vector<pf::Waitable*> list(events.list().begin(), events.list().end());
  list.push_back(&queue);
  auto waiter = pf::Thread::Start([&] { return pf::WaitForMany(list, false, 10000); });
  AwaitWaiters(queue, 1);
  queue.Post();
  EXPECT_EQ(waiter.Join(), pf::kWaitObject0 + 256);
  EXPECT_EQ(queue.pending(), 1);
  // An event before it still wins, being lower in the list.
  events[3].Set();
  EXPECT_EQ(pf::WaitForMany(list, false, 0), pf::kWaitObject0 + 3);
  EXPECT_EQ(pf::WaitForMany(list, false, 0), pf::kWaitObject0 + 256);
}

TEST(WaitForMany, RefusesBadLists) {
  pf::Event a(false, true), b(false, true);
  std::vector<pf::Waitable*> empty;
  std::vector<pf::Waitable*> with_null = {&a, nullptr};
  std::vector<pf::Waitable*> twice = {&a, &b, &a};
  std::vector<pf::Waitable*> too_many(pf::kMaxWaitObjects + 1, &a);
  EXPECT_EQ(pf::WaitForMany(empty, false, 0), pf::kWaitFailed);
  EXPECT_EQ(pf::WaitForMany(with_null, false, 0), pf::kWaitFailed);
  EXPECT_EQ(pf::WaitForMany(too_many, false, 0), pf::kWaitFailed);
  EXPECT_EQ(pf::WaitForMany(twice, true, 0), pf::kWaitFailed);
  EXPECT_TRUE(a.IsSignalled());
  EXPECT_EQ(pf::WaitForMany(twice, false, 0), pf::kWaitObject0);  // duplicates are fine for wait-any
  EXPECT_EQ(pf::WaitForMany(twice, false, 0), pf::kWaitObject0 + 1);
}

TEST(WaitForMany, TimesOutAfterTheTimeOut) {
  for (uint32_t timeout : {0u, 30u, 120u}) {
    pf::Event a(false), b(true);
    std::vector<pf::Waitable*> list = {&a, &b};
    for (bool all : {false, true}) {
      uint64_t start = pf::MonotonicMs();
      EXPECT_EQ(pf::WaitForMany(list, all, timeout), pf::kWaitTimeout);
      uint64_t elapsed = pf::MonotonicMs() - start;
      EXPECT_GE(elapsed + 1, timeout);  // the millisecond clock may round down
      EXPECT_LT(elapsed, timeout + 2000u);
      EXPECT_EQ(a.WaiterCount(), 0u);
    }
  }
}

TEST(WaitForMany, ASetDuringAWaitEndsItBeforeTheTimeOut) {
  pf::Event event(false);
  uint64_t start = pf::MonotonicMs();
  auto setter = pf::Thread::Start([&] {
    pf::SleepMs(30);
    event.Set();
    return 0u;
  });
  EXPECT_EQ(pf::WaitForOne(event, 20000), pf::kWaitObject0);
  EXPECT_LT(pf::MonotonicMs() - start, 10000u);
  setter.Join();
}

TEST(Thread, ExitCodeIsStillActiveUntilTheRoutineReturns) {
  pf::Event go(true);
  uint32_t inner_id = 0;
  auto thread = pf::Thread::Start([&] {
    inner_id = pf::CurrentThreadId();
    pf::WaitForOne(go, pf::kInfinite);
    return 42u;
  });
  ASSERT_TRUE(thread.valid());
  EXPECT_NE(thread.id(), 0u);  // known as soon as Start returns
  EXPECT_NE(thread.id(), pf::CurrentThreadId());
  EXPECT_EQ(thread.ExitCode(), pf::kStillActive);
  EXPECT_EQ(pf::WaitForOne(*thread.ended(), 20), pf::kWaitTimeout);
  go.Set();
  EXPECT_EQ(pf::WaitForOne(*thread.ended(), 20000), pf::kWaitObject0);
  EXPECT_EQ(thread.ExitCode(), 42u);
  EXPECT_EQ(thread.Join(), 42u);
  EXPECT_EQ(inner_id, thread.id());
}

TEST(Thread, ClosingTheHandleLeavesTheThreadRunning) {
  auto go = std::make_shared<pf::Event>(true);
  auto done = std::make_shared<pf::Event>(true);
  auto thread = pf::Thread::Start([go, done] {
    pf::WaitForOne(*go, pf::kInfinite);
    done->Set();
    return 0u;
  });
  thread.Close();
  EXPECT_FALSE(thread.valid());
  EXPECT_EQ(thread.Join(), 0u);  // nothing to join
  go->Set();
  EXPECT_EQ(pf::WaitForOne(*done, 20000), pf::kWaitObject0);
}

}  // namespace
