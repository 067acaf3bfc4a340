#include "platform/os/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <mutex>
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

TEST(TerminationSignalWatch, EachSignalReachesTheFunctionOnTheWatchersThread) {
  void (*const before_term)(int) = CurrentHandler(SIGTERM);
  void (*const before_int)(int) = CurrentHandler(SIGINT);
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

    raise(SIGTERM);
    ASSERT_TRUE(WaitForCount(seen, 1));
    raise(SIGINT);
    ASSERT_TRUE(WaitForCount(seen, 2));
    std::lock_guard<std::mutex> hold(seen.mutex);
    EXPECT_EQ(seen.signals, (std::vector<int>{SIGTERM, SIGINT}));
    // Never inside the handler: a thread of the watch's own.
    EXPECT_NE(seen.threads[0], std::this_thread::get_id());
    // Each kind is caught once; a second one of the kind takes the default
    // way (the end of the process).
    EXPECT_EQ(CurrentHandler(SIGTERM), SIG_DFL);
    EXPECT_EQ(CurrentHandler(SIGINT), SIG_DFL);
  }
  // The handlers from before the watch are back.
  EXPECT_EQ(CurrentHandler(SIGTERM), before_term);
  EXPECT_EQ(CurrentHandler(SIGINT), before_int);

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
