#include "core/app_window.h"

#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <thread>

#include "core/hook_registry.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tests/support/race_until.h"
#include "tests/support/wire_window_message.h"

namespace {

using namespace pf;

class TestMenu : public qnWndMenu {
 public:
  LRESULT OnMessage(HWND, WindowMessage message, WPARAM wParam, LPARAM) override {
    if (message != WM_COMMAND) return 0;
    last_command = LOWORD(wParam);
    return 1;
  }
  int last_command = 0;
};

class AppWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetScreen(1920, 1080, 32);
    ASSERT_NE(class_.Register(0), 0);
  }
  void TearDown() override {
    class_.Unregister();
    qnHookRegistry::DestroyInstance();
  }
  FakeWindowServer server_;
  qnWindowClassRecord class_;
  TestMenu menu_;
};

TEST_F(AppWindowTest, WindowedStartIsCentredWithTheMenuStripOutsideTheClientArea) {
  qnAppWindow window;
  ASSERT_NE(window.Create(RECT{0, 0, 800, 600}, &class_, &menu_), 0u);
  EXPECT_EQ(window.full_screen_active, 0);
  EXPECT_EQ(GetWindowText(window.window), "qnWindow");
  RECT r, client;
  GetWindowRect(window.window, r);
  GetClientRect(window.window, client);
  EXPECT_EQ(r.left, (1920 - 800) / 2);
  EXPECT_EQ(r.top, (1080 - 600) / 2 - kMenuBarHeight);
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
  EXPECT_TRUE(server_.State(window.window).menu_bar);
  EXPECT_FALSE(server_.State(window.window).visible);  // created hidden
  // The menu's dispatcher is the window's first callback.
  EXPECT_EQ(SendMessage(window.window, WM_COMMAND, 1, 0), 0);  // taken by the menu: no default
  EXPECT_EQ(qnHookRegistry::Instance()->CountFor(window.window), 1u);
}

TEST_F(AppWindowTest, AGameAsLargeAsTheScreenStartsFullScreenWithoutMenu) {
  server_.SetScreen(800, 600, 32);
  qnAppWindow window;
  ASSERT_NE(window.Create(RECT{0, 0, 800, 600}, &class_, &menu_), 0u);
  EXPECT_EQ(window.full_screen_active, 1);
  EXPECT_TRUE(server_.State(window.window).popup);
  EXPECT_FALSE(server_.State(window.window).menu_bar);
  RECT r;
  GetWindowRect(window.window, r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
}

TEST_F(AppWindowTest, DisplayChangesSwitchTheStyleAndKeepTheClientSize) {
  qnAppWindow window;
  window.Create(RECT{0, 0, 800, 600}, &class_, &menu_);
  // The display now has the game's size: full screen at (0, 0).
  SendMessage(window.window, WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600));
  EXPECT_EQ(window.full_screen_active, 1);
  EXPECT_TRUE(server_.State(window.window).popup);
  EXPECT_TRUE(server_.State(window.window).visible);
  RECT r;
  GetWindowRect(window.window, r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.width(), 800);
  // Back to another size: frame and menu return, the client size stays.
  SendMessage(window.window, WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
  EXPECT_EQ(window.full_screen_active, 0);
  RECT client;
  GetClientRect(window.window, client);
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
  EXPECT_TRUE(server_.State(window.window).menu_bar);
}

TEST_F(AppWindowTest, DestroyPostsQuitAndClearsTheInputDevicesOnce) {
  qnInputDevices* borrowed = nullptr;
  auto* window = new qnAppWindow;
  window->Create(RECT{0, 0, 640, 480}, &class_, nullptr);
  borrowed = window->CreateInputDevices();
  window->input_devices_copy = &borrowed;
  ASSERT_NE(borrowed, nullptr);
  EXPECT_EQ(window->CreateInputDevices(), nullptr);  // once only
  EXPECT_EQ(GetWindowInputDevices(window->window), borrowed);
  HWND hwnd = window->window;
  DestroyWindow(hwnd);
  EXPECT_EQ(window->window, 0u);
  EXPECT_EQ(window->input_devices, nullptr);
  EXPECT_EQ(borrowed, nullptr);            // no dangling copy
  EXPECT_EQ(window->RunMessageLoop(), 0);  // the quit message ends the loop with 0
  delete window;                           // deletes nothing twice
}

void CountSettings(void* user) { ++*static_cast<std::atomic<int>*>(user); }

TEST_F(AppWindowTest, LoopWakesOnTheSettingsEventAndOnAPostFromAnotherThread) {
  qnAppWindow window;
  window.Create(RECT{0, 0, 640, 480}, &class_, nullptr);
  Event settings(false);
  std::atomic<int> applied{0};
  window.settings_event = &settings;
  window.settings_callback = CountSettings;
  window.settings_user = &applied;
  const HWND hwnd = window.window;
  std::thread other([&] {
    settings.Set();
    // The close comes once the loop has applied the settings (or waited
    // far longer than a loaded machine needs): a close before it would end
    // the loop with the event unseen.
    qvrtest::WaitUntil([&] { return applied.load() != 0; });
    // A post from another thread wakes the loop; WM_CLOSE destroys the window
    // by default and its quit message ends the loop.
    PostMessage(hwnd, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(window.RunMessageLoop(), 0);
  other.join();
  EXPECT_EQ(applied.load(), 1);
}

// CPU time this thread has used, in milliseconds.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// With nothing but messages to watch (no settings event) and none coming, the
// loop sleeps: over the idle time it uses next to no processor time, where a
// loop that kept polling would use nearly all of it.
TEST_F(AppWindowTest, AnIdleLoopSleepsUntilAMessageComes) {
  for (bool with_settings_event : {false, true}) {
    SCOPED_TRACE(with_settings_event ? "settings event" : "messages only");
    qnAppWindow window;
    window.Create(RECT{0, 0, 640, 480}, &class_, nullptr);
    Event settings(false);
    if (with_settings_event) window.settings_event = &settings;
    const HWND hwnd = window.window;
    constexpr uint32_t kIdleMs = 300;
    std::thread other([&] {
      SleepMs(kIdleMs);
      PostMessage(hwnd, WM_CLOSE, 0, 0);
    });
    const uint64_t wall_start = MonotonicMs();
    const double cpu_start = ThreadCpuMs();
    EXPECT_EQ(window.RunMessageLoop(), 0);
    const double cpu_used = ThreadCpuMs() - cpu_start;
    other.join();
    ASSERT_GE(MonotonicMs() - wall_start, uint64_t{kIdleMs} - 10);
    EXPECT_LT(cpu_used, 60.0) << "milliseconds of processor time over " << kIdleMs << " ms of waiting";
  }
}

TEST_F(AppWindowTest, QuitCodeAndModelessDialogsAndAccelerators) {
  qnAppWindow window;
  window.Create(RECT{0, 0, 640, 480}, &class_, &menu_);
  CreateWindowParams p;
  p.class_name = class_.name;
  p.owner = window.window;
  HWND dead = CreateWindow(p);
  HWND live = CreateWindow(p);
  window.AddModelessDialog(dead);
  window.AddModelessDialog(live);
  DestroyWindow(dead);
  // Ctrl+Q is an accelerator: it becomes WM_COMMAND even when a dialog is first in line.
  AcceleratorTable table = {Accelerator{Accelerator::kControl, 'Q', 40001}};
  window.accelerators = &table;
  SetHeldModifiers(Accelerator::kControl);
  PostMessage(live, qvrtest::UserMessage(1), 0, 0);  // walks the dialog list
  PostMessage(live, WM_KEYDOWN, 'Q', 0);
  PostQuitMessage(3);
  EXPECT_EQ(window.RunMessageLoop(), 3);
  SetHeldModifiers(0);
  EXPECT_EQ(window.modeless_dialogs, (std::vector<HWND>{live}));  // the dead one left the list
  EXPECT_EQ(menu_.last_command, 40001);
}

}  // namespace
