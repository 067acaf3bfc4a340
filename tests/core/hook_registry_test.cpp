#include "core/hook_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tests/support/looping_thread.h"
#include "tests/support/ui_windows.h"
#include "tests/support/wire_window_message.h"

namespace {

using namespace pf;

struct Recorder {
  std::string name;
  LRESULT result = 0;
  std::vector<std::string>* log = nullptr;
  std::function<void()> during;
};

LRESULT Record(void* object, HWND, WindowMessage, WPARAM, LPARAM) {
  auto* r = static_cast<Recorder*>(object);
  r->log->push_back(r->name);
  if (r->during) r->during();
  return r->result;
}

LRESULT OtherCallback(void*, HWND, WindowMessage, WPARAM, LPARAM) { return 0; }

class HookRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hwnd_ = qvrtest::MakeTestWindow("HookTestClass", DefWindowProc);
    qnHookRegistry::CreateInstance();
  }
  void TearDown() override {
    qnHookRegistry::DestroyInstance();
    DestroyWindow(hwnd_);
  }
  HWND hwnd_ = 0;
  std::vector<std::string> log_;
};

TEST_F(HookRegistryTest, DispatchFollowsTheTableOfCases) {
  struct Case {
    const char* what;
    std::vector<LRESULT> results;  // one callback per entry, in registration order
    bool disable;
    LRESULT expected;
    std::vector<std::string> called;
  };
  const std::vector<Case> cases = {
      {"order, all zero", {0, 0, 0}, false, 0, {"a", "b", "c"}},
      {"first nonzero ends", {0, 5, 7}, false, 5, {"a", "b"}},
      {"disabled: none run", {3, 0}, true, 0, {}},
      {"no callbacks", {}, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qnHookRegistry registry;
    std::vector<Recorder> recorders(c.results.size());
    std::vector<std::string> log;
    for (size_t i = 0; i < c.results.size(); ++i) {
      recorders[i] = Recorder{std::string(1, static_cast<char>('a' + i)), c.results[i], &log, nullptr};
      ASSERT_EQ(registry.Add(hwnd_, &recorders[i], Record), 1);
    }
    if (c.disable) registry.SetDisabled();
    EXPECT_EQ(registry.Run(hwnd_, qvrtest::UserMessage(0), 0, 0), c.expected);
    EXPECT_EQ(log, c.called);
  }
}

TEST_F(HookRegistryTest, AddingForSomethingThatIsNotAWindowIsRefused) {
  Recorder r{"a", 0, &log_, nullptr};
  EXPECT_EQ(qnHookRegistry::AddHook(0, &r, Record), 0);
  EXPECT_EQ(qnHookRegistry::AddHook(0xDEAD, &r, Record), 0);
  EXPECT_EQ(qnHookRegistry::AddHook(hwnd_, &r, nullptr), 0);
  EXPECT_EQ(qnHookRegistry::RemoveHook(hwnd_, &r, Record), 0);
  EXPECT_EQ(qnHookRegistry::Dispatch(0xDEAD, qvrtest::UserMessage(0), 0, 0), 0);
}

TEST_F(HookRegistryTest, RemovalAndAdditionDuringDispatch) {
  // "a" removes "b" (not called any more) and re-adds itself (as the menu is
  // detached and attached again); the re-added pair runs from the next message.
  Recorder a{"a", 0, &log_, nullptr}, b{"b", 0, &log_, nullptr}, c{"c", 0, &log_, nullptr};
  a.during = [&] {
    qnHookRegistry::RemoveHook(hwnd_, &b, Record);
    qnHookRegistry::RemoveHook(hwnd_, &a, Record);
    qnHookRegistry::AddHook(hwnd_, &a, Record);
    a.during = nullptr;
  };
  qnHookRegistry::AddHook(hwnd_, &a, Record);
  qnHookRegistry::AddHook(hwnd_, &b, Record);
  qnHookRegistry::AddHook(hwnd_, &c, Record);
  qnHookRegistry::Dispatch(hwnd_, qvrtest::UserMessage(0), 0, 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "c"}));
  log_.clear();
  qnHookRegistry::Dispatch(hwnd_, qvrtest::UserMessage(0), 0, 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"c", "a"}));
}

TEST_F(HookRegistryTest, DisablingInsideACallbackStopsTheRestForGood) {
  Recorder a{"a", 0, &log_, [] { qnHookRegistry::Disable(); }}, b{"b", 0, &log_, nullptr};
  qnHookRegistry::AddHook(hwnd_, &a, Record);
  qnHookRegistry::AddHook(hwnd_, &b, Record);
  EXPECT_EQ(qnHookRegistry::Dispatch(hwnd_, qvrtest::UserMessage(0), 0, 0), 0);
  EXPECT_EQ(qnHookRegistry::Dispatch(hwnd_, qvrtest::UserMessage(0), 0, 0), 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(qnHookRegistry::IsDisabled());
}

// A second thread adds and removes its callback over and over (as the movie
// player does on the game thread) while this thread dispatches; after the
// final removal the callback is never called again.
std::atomic<int> g_movie_calls{0};
LRESULT MovieHook(void*, HWND, WindowMessage, WPARAM, LPARAM) {
  g_movie_calls.fetch_add(1);
  return 0;
}

TEST_F(HookRegistryTest, AnotherThreadAddsAndRemovesWhileThisThreadDispatches) {
  Recorder keep{"keep", 0, &log_, nullptr};
  qnHookRegistry::AddHook(hwnd_, &keep, Record);
  int object = 0;
  qvrtest::LoopingThread game([&] {
    EXPECT_EQ(qnHookRegistry::AddHook(hwnd_, &object, MovieHook), 1);
    EXPECT_EQ(qnHookRegistry::RemoveHook(hwnd_, &object, MovieHook), 1);
  });
  // Dispatches go on until the other thread has added and removed its
  // callback many times meanwhile.
  qvrtest::RaceGoal goal;
  goal.own_steps = 2000;
  goal.shares = {game.Share("adds and removes", 200)};
  goal.other_side_trouble = [&] { return game.trouble(); };
  int64_t missed = 0;
  const qvrtest::RaceResult race = qvrtest::RaceUntil(goal, [&] {
    log_.clear();
    qnHookRegistry::Dispatch(hwnd_, qvrtest::UserMessage(0), 0, 0);
    if (log_.size() != 1) ++missed;
  });
  game.Stop();
  EXPECT_TRUE(race.reached) << race;
  EXPECT_EQ(missed, 0) << "messages the steady callback did not see once, of " << race.own_steps;
  const int calls = g_movie_calls.load();
  qnHookRegistry::Dispatch(hwnd_, qvrtest::UserMessage(0), 0, 0);
  EXPECT_EQ(g_movie_calls.load(), calls);
  EXPECT_EQ(qnHookRegistry::Instance()->CountFor(hwnd_), 1u);
  EXPECT_EQ(qnHookRegistry::RemoveHook(hwnd_, &log_, OtherCallback), 0);
}

// A movie player removes its callback from the game thread and then frees
// the player; a call of that callback running on the window's thread must end
// first. The callback here blocks until released, so a removal that returned
// early would see it unfinished.
struct BlockingHook {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false, released = false, finished = false;
};

LRESULT Blocking(void* object, HWND, WindowMessage, WPARAM, LPARAM) {
  auto* hook = static_cast<BlockingHook*>(object);
  std::unique_lock<std::mutex> lock(hook->mutex);
  hook->entered = true;
  hook->changed.notify_all();
  hook->changed.wait(lock, [&] { return hook->released; });
  hook->finished = true;
  return 0;
}

TEST_F(HookRegistryTest, RemovalFromAnotherThreadWaitsForTheRunningCall) {
  BlockingHook hook;
  ASSERT_EQ(qnHookRegistry::AddHook(hwnd_, &hook, Blocking), 1);
  std::thread window_thread([&] { qnHookRegistry::Dispatch(hwnd_, qvrtest::UserMessage(0), 0, 0); });
  {
    std::unique_lock<std::mutex> lock(hook.mutex);
    ASSERT_TRUE(hook.changed.wait_for(lock, std::chrono::seconds(10), [&] { return hook.entered; }));
  }
  std::atomic<bool> returned{false};
  bool finished_at_return = false;
  int removed = 0;
  std::thread game_thread([&] {
    removed = qnHookRegistry::RemoveHook(hwnd_, &hook, Blocking);
    std::lock_guard<std::mutex> lock(hook.mutex);
    finished_at_return = hook.finished;
    returned = true;
  });
  // A removal that does not wait returns here at once; give it the chance.
  for (int i = 0; i < 50 && !returned.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(returned.load()) << "the removal returned while the callback still ran";
  {
    std::lock_guard<std::mutex> lock(hook.mutex);
    hook.released = true;
  }
  hook.changed.notify_all();
  game_thread.join();
  window_thread.join();
  EXPECT_EQ(removed, 1);
  EXPECT_TRUE(finished_at_return);
  EXPECT_EQ(qnHookRegistry::Instance()->CountFor(hwnd_), 0u);
}

// A callback that removes itself, and one that removes another callback of
// the same window that is inside a nested dispatch on this thread, return at
// once: the calls they would wait for are their own.
TEST_F(HookRegistryTest, RemovalOnTheDispatchingThreadNeverWaitsForItself) {
  Recorder outer{"outer", 0, &log_, nullptr}, inner{"inner", 0, &log_, nullptr};
  bool nested = false;
  inner.during = [&] {
    if (nested) return;
    nested = true;
    // The window procedure runs again for a message sent from a callback.
    qnHookRegistry::Dispatch(hwnd_, qvrtest::UserMessage(1), 0, 0);
  };
  outer.during = [&] {
    if (!nested) return;
    // Inside the nested dispatch: "inner" is running further up this stack.
    EXPECT_EQ(qnHookRegistry::RemoveHook(hwnd_, &inner, Record), 1);
    EXPECT_EQ(qnHookRegistry::RemoveHook(hwnd_, &outer, Record), 1);
  };
  qnHookRegistry::AddHook(hwnd_, &inner, Record);
  qnHookRegistry::AddHook(hwnd_, &outer, Record);
  qnHookRegistry::Dispatch(hwnd_, qvrtest::UserMessage(0), 0, 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"inner", "inner", "outer"}));
  EXPECT_EQ(qnHookRegistry::Instance()->CountFor(hwnd_), 0u);
}

}  // namespace
