#include "core/hook_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tests/support/ui_windows.h"

namespace {

using namespace pf;

struct Recorder {
  std::string name;
  LRESULT result = 0;
  std::vector<std::string>* log = nullptr;
  std::function<void()> during;
};

LRESULT Record(void* object, HWND, UINT, WPARAM, LPARAM) {
  auto* r = static_cast<Recorder*>(object);
  r->log->push_back(r->name);
  if (r->during) r->during();
  return r->result;
}

LRESULT OtherCallback(void*, HWND, UINT, WPARAM, LPARAM) { return 0; }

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
    EXPECT_EQ(registry.Run(hwnd_, WM_USER, 0, 0), c.expected);
    EXPECT_EQ(log, c.called);
  }
}

TEST_F(HookRegistryTest, AddingForSomethingThatIsNotAWindowIsRefused) {
  Recorder r{"a", 0, &log_, nullptr};
  EXPECT_EQ(qnHookRegistry::AddHook(0, &r, Record), 0);
  EXPECT_EQ(qnHookRegistry::AddHook(0xDEAD, &r, Record), 0);
  EXPECT_EQ(qnHookRegistry::AddHook(hwnd_, &r, nullptr), 0);
  EXPECT_EQ(qnHookRegistry::RemoveHook(hwnd_, &r, Record), 0);
  EXPECT_EQ(qnHookRegistry::Dispatch(0xDEAD, WM_USER, 0, 0), 0);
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
  qnHookRegistry::Dispatch(hwnd_, WM_USER, 0, 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "c"}));
  log_.clear();
  qnHookRegistry::Dispatch(hwnd_, WM_USER, 0, 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"c", "a"}));
}

TEST_F(HookRegistryTest, DisablingInsideACallbackStopsTheRestForGood) {
  Recorder a{"a", 0, &log_, [] { qnHookRegistry::Disable(); }}, b{"b", 0, &log_, nullptr};
  qnHookRegistry::AddHook(hwnd_, &a, Record);
  qnHookRegistry::AddHook(hwnd_, &b, Record);
  EXPECT_EQ(qnHookRegistry::Dispatch(hwnd_, WM_USER, 0, 0), 0);
  EXPECT_EQ(qnHookRegistry::Dispatch(hwnd_, WM_USER, 0, 0), 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(qnHookRegistry::IsDisabled());
}

// A second thread adds and removes its callback over and over (as the movie
// player does on the game thread) while this thread dispatches; after the
// final removal the callback is never called again.
std::atomic<int> g_movie_calls{0};
LRESULT MovieHook(void*, HWND, UINT, WPARAM, LPARAM) {
  g_movie_calls.fetch_add(1);
  return 0;
}

TEST_F(HookRegistryTest, AnotherThreadAddsAndRemovesWhileThisThreadDispatches) {
  Recorder keep{"keep", 0, &log_, nullptr};
  qnHookRegistry::AddHook(hwnd_, &keep, Record);
  std::atomic<bool> stop{false};
  std::thread game([&] {
    int object = 0;
    while (!stop.load()) {
      EXPECT_EQ(qnHookRegistry::AddHook(hwnd_, &object, MovieHook), 1);
      EXPECT_EQ(qnHookRegistry::RemoveHook(hwnd_, &object, MovieHook), 1);
    }
  });
  for (int i = 0; i < 2000; ++i) qnHookRegistry::Dispatch(hwnd_, WM_USER, 0, 0);
  stop = true;
  game.join();
  EXPECT_EQ(log_.size(), 2000u);  // the steady callback saw every message
  const int calls = g_movie_calls.load();
  qnHookRegistry::Dispatch(hwnd_, WM_USER, 0, 0);
  EXPECT_EQ(g_movie_calls.load(), calls);
  EXPECT_EQ(qnHookRegistry::Instance()->CountFor(hwnd_), 1u);
  EXPECT_EQ(qnHookRegistry::RemoveHook(hwnd_, &log_, OtherCallback), 0);
}

}  // namespace
