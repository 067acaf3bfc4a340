#include "platform/os/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/clock.h"

namespace {

struct SignalsSeen {
  std::mutex mutex;
  std::vector<int> signals;
  std::vector<std::thread::id> threads;
  size_t Count() {
    std::lock_guard<std::mutex> hold(mutex);
    return signals.size();
  }
};

bool WaitForCount(SignalsSeen& seen, size_t count) {
  for (int i = 0; i < 5000 && seen.Count() < count; ++i) pf::SleepMs(1);
  return seen.Count() >= count;
}

void (*CurrentHandler(int signal_number))(int) {
  struct sigaction now = {};
  sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

TEST(TerminationSignalWatch, EverySignalReachesTheFunctionOnTheWatchersThread) {
  constexpr int kKinds[] = {SIGTERM, SIGINT, SIGHUP};
  void (*before[3])(int) = {};
  for (int i = 0; i < 3; ++i) before[i] = CurrentHandler(kKinds[i]);
  SignalsSeen seen;
  {
    pf::TerminationSignalWatch watch([&](int number) {
      std::lock_guard<std::mutex> hold(seen.mutex);
      seen.signals.push_back(number);
      seen.threads.push_back(std::this_thread::get_id());
    });
    ASSERT_TRUE(watch.active());
    // Only one watch at a time: a second one catches nothing.
    pf::TerminationSignalWatch second([](int) { ADD_FAILURE() << "the second watch was called"; });
    EXPECT_FALSE(second.active());

    // Each kind twice: the second of a kind is caught like the first (the
    // default way would end this test program).
    std::vector<int> sent;
    for (int round = 0; round < 2; ++round) {
      for (const int kind : kKinds) {
        raise(kind);
        sent.push_back(kind);
        ASSERT_TRUE(WaitForCount(seen, sent.size())) << kind;
      }
    }
    std::lock_guard<std::mutex> hold(seen.mutex);
    EXPECT_EQ(seen.signals, sent);
    // Never inside the handler: a thread of the watch's own.
    for (const std::thread::id& thread : seen.threads) EXPECT_NE(thread, std::this_thread::get_id());
    for (const int kind : kKinds) EXPECT_NE(CurrentHandler(kind), SIG_DFL) << kind;
  }
  // The handlers from before the watch are back.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CurrentHandler(kKinds[i]), before[i]) << kKinds[i];

  // A later watch works again and sees nothing of the earlier signals.
  SignalsSeen later;
  pf::TerminationSignalWatch again([&](int number) {
    std::lock_guard<std::mutex> hold(later.mutex);
    later.signals.push_back(number);
  });
  ASSERT_TRUE(again.active());
  raise(SIGINT);
  ASSERT_TRUE(WaitForCount(later, 1));
  std::lock_guard<std::mutex> hold(later.mutex);
  EXPECT_EQ(later.signals, std::vector<int>{SIGINT});
}

// A flood of signals while the function is slow fills the watcher's pipe;
// the watch still ends when it goes, instead of waiting for a stop that
// found no room.
TEST(TerminationSignalWatch, EndsAfterAFloodOfSignals) {
  std::atomic<bool> release{false};
  std::atomic<int> calls{0};
  {
    // However long the flood takes, it stays the polite end's.
    pf::TerminationSignalWatch watch(
        [&](int) {
          ++calls;
          while (!release.load()) pf::SleepMs(1);
        },
        std::chrono::hours(1));
    ASSERT_TRUE(watch.active());
    raise(SIGTERM);
    for (int i = 0; i < 5000 && calls.load() == 0; ++i) pf::SleepMs(1);
    ASSERT_EQ(calls.load(), 1);
    // More than a pipe holds (64 KiB on Linux), while the watcher is held.
    for (int i = 0; i < 70000; ++i) raise(SIGINT);
    release = true;
  }
  EXPECT_GE(calls.load(), 2);
}

// The first signal's end never comes (the function returns and nothing
// ends the program): a signal within the patience is the function's again,
// and one that comes later ends the process at once, by that signal, as an
// uncaught one would.
void SecondSignalAfterAStuckEnd(int first, int second, bool late) {
  constexpr auto kPatience = std::chrono::milliseconds(500);
  std::atomic<int> calls{0};
  pf::TerminationSignalWatch watch([&](int) { ++calls; }, kPatience);
  if (!watch.active()) std::_Exit(2);
  raise(first);
  if (late) {
    for (int i = 0; i < 5000 && calls.load() == 0; ++i) pf::SleepMs(1);
    if (calls.load() != 1) std::_Exit(3);
    pf::SleepMs(static_cast<uint32_t>(kPatience.count()) + 100);
  }
  raise(second);
  // A signal the function takes is seen by it, and the process goes on.
  for (int i = 0; i < 5000 && calls.load() < 2; ++i) pf::SleepMs(1);
  std::_Exit(calls.load() == 2 ? 0 : 4);
}

TEST(TerminationSignalWatchDeathTest, ASignalLongAfterAStuckEndEndsTheProcessByIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    int first, second;
  };
  for (const Case c : {Case{SIGINT, SIGINT}, Case{SIGTERM, SIGTERM}, Case{SIGTERM, SIGINT}, Case{SIGHUP, SIGTERM}}) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    EXPECT_EXIT(SecondSignalAfterAStuckEnd(c.first, c.second, true), testing::KilledBySignal(c.second), "");
  }
  // Right after the first, a second one is still the polite end's.
  EXPECT_EXIT(SecondSignalAfterAStuckEnd(SIGINT, SIGINT, false), testing::ExitedWithCode(0), "");
}

// A signal ignored when the watch begins stays ignored (a program started by
// `nohup` outlives the terminal's hang-up); the others are caught as ever,
// and the ignored one is still ignored once the watch is gone.
TEST(TerminationSignalWatch, ASignalIgnoredBeforeTheWatchStaysIgnored) {
  struct sigaction before = {}, ignore = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
  SignalsSeen seen;
  {
    pf::TerminationSignalWatch watch([&](int number) {
      std::lock_guard<std::mutex> hold(seen.mutex);
      seen.signals.push_back(number);
    });
    ASSERT_TRUE(watch.active());
    EXPECT_EQ(CurrentHandler(SIGHUP), SIG_IGN);
    raise(SIGHUP);
    // The signal after it is seen: had the first been caught, it would be
    // seen before it.
    raise(SIGTERM);
    EXPECT_TRUE(WaitForCount(seen, 1));
  }
  EXPECT_EQ(CurrentHandler(SIGHUP), SIG_IGN);
  sigaction(SIGHUP, &before, nullptr);
  std::lock_guard<std::mutex> hold(seen.mutex);
  EXPECT_EQ(seen.signals, std::vector<int>{SIGTERM});
}

// A watch whose handlers stay after it: a signal that comes once the watch
// is gone, while the process still ends, does not end it the default way;
// one that comes when the first is older than the patience (an end stuck
// after the watch) ends the process by it.
void SignalAfterAKeptWatch(bool late) {
  constexpr auto kPatience = std::chrono::milliseconds(300);
  std::atomic<int> calls{0};
  {
    pf::TerminationSignalWatch watch([&](int) { ++calls; }, kPatience);
    if (!watch.active()) std::_Exit(2);
    watch.KeepHandlersAfterward();
    raise(SIGTERM);
    for (int i = 0; i < 5000 && calls.load() == 0; ++i) pf::SleepMs(1);
    if (calls.load() != 1) std::_Exit(3);
  }
  if (late) pf::SleepMs(static_cast<uint32_t>(kPatience.count()) + 100);
  raise(SIGINT);
  raise(SIGTERM);
  std::_Exit(0);
}

TEST(TerminationSignalWatchDeathTest, KeptHandlersOutliveTheWatchUntilTheEndIsOverdue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SignalAfterAKeptWatch(false), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(SignalAfterAKeptWatch(true), testing::KilledBySignal(SIGINT), "");
}

// The hook hears of the signal before the watch's own function does, so a
// part of the program that must stop at once is never behind the watch's
// news.
std::atomic<int> g_hook_calls{0};
void CountHookCall() { g_hook_calls.fetch_add(1); }

TEST(TerminationSignalWatch, TheHookRunsBeforeTheWatchsFunction) {
  g_hook_calls = 0;
  pf::SetTerminationSignalHook(CountHookCall);
  SignalsSeen seen;
  std::atomic<int> hook_calls_seen{-1};
  {
    pf::TerminationSignalWatch watch([&](int number) {
      hook_calls_seen = g_hook_calls.load();
      std::lock_guard<std::mutex> hold(seen.mutex);
      seen.signals.push_back(number);
    });
    ASSERT_TRUE(watch.active());
    raise(SIGTERM);
    ASSERT_TRUE(WaitForCount(seen, 1));
    EXPECT_EQ(hook_calls_seen.load(), 1);
    // Once removed, the hook is called no more.
    pf::SetTerminationSignalHook(nullptr);
    raise(SIGINT);
    ASSERT_TRUE(WaitForCount(seen, 2));
  }
  EXPECT_EQ(g_hook_calls.load(), 1);
}

}  // namespace
