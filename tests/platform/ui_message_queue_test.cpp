/*
 * Exercises the message queue that each thread has: the order of posts, quit, timers and paint,
 * sends and posts between threads, and waits that watch an event and the queue together. Many
 * tests make a window on the calling thread and read its messages directly; others give a second
 * thread its own window and loop. Tests on the main thread share one queue, so they take out what
 * they post and destroy their windows, or the next test would meet the leftovers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tests/support/ui_windows.h"
#include "tests/support/wire_window_message.h"

namespace {

using namespace pf;

// Records the messages a window procedure sees, per thread-safe list.
std::mutex g_seen_mutex;
std::vector<WindowMessage> g_seen;

LRESULT RecordingProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (WindowMessageNumber(message) >= WM_USER || message == WM_TIMER || message == WM_PAINT || message == WM_DESTROY) {
    std::lock_guard<std::mutex> lock(g_seen_mutex);
    g_seen.push_back(message);
  }
  // The reply depends on the argument, so a sender can tell that its own wParam arrived and that
  // the result came back.
  if (message == qvrtest::UserMessage(50)) return static_cast<LRESULT>(wParam * 2);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND MakeWindow() { return qvrtest::MakeTestWindow("QueueTestClass", RecordingProc, RECT{0, 0, 100, 100}); }

std::vector<WindowMessage> TakeSeen() {
  std::lock_guard<std::mutex> lock(g_seen_mutex);
  std::vector<WindowMessage> out;
  // Swapping under the lock takes and empties the list in one step, so a message recorded by
  // another thread cannot fall between the two.
  out.swap(g_seen);
  return out;
}

// Dispatches instead of just dropping messages, because a pending WM_PAINT comes back until its
// handling validates the window.
void DrainAll() {
  MSG msg;
  while (PeekMessage(msg, PM_REMOVE)) DispatchMessage(msg);
}

TEST(UiMessageQueue, PostedMessagesKeepOrderAndQuitComesAfterThem) {
  HWND hwnd = MakeWindow();
  ASSERT_NE(hwnd, 0u);
  TakeSeen();
  PostMessage(hwnd, qvrtest::UserMessage(1), 0, 0);
  // Quit is held back until the posted messages are out, so message 2, posted later, still arrives
  // before it. GetMessage then returns 0 but fills msg, which is why the exit code 7 can be read
  // after the loop.
  PostQuitMessage(7);
  PostMessage(hwnd, qvrtest::UserMessage(2), 0, 0);
  MSG msg;
  std::vector<WindowMessage> order;
  while (GetMessage(msg)) order.push_back(msg.message);
  EXPECT_EQ(order, (std::vector<WindowMessage>{qvrtest::UserMessage(1), qvrtest::UserMessage(2)}));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  DestroyWindow(hwnd);
}

TEST(UiMessageQueue, PeekWithoutRemoveLeavesTheMessage) {
  HWND hwnd = MakeWindow();
  PostMessage(hwnd, qvrtest::UserMessage(3), 11, 22);
  MSG msg;
  ASSERT_EQ(PeekMessage(msg, PM_NOREMOVE), 1);
  ASSERT_EQ(PeekMessage(msg, PM_REMOVE), 1);
  EXPECT_EQ(msg.message, qvrtest::UserMessage(3));
  EXPECT_EQ(msg.wParam, 11u);
  EXPECT_EQ(msg.lParam, 22);
  // An empty queue here shows that the peek with PM_NOREMOVE saw the same single message.
  EXPECT_EQ(PeekMessage(msg, PM_REMOVE), 0);
  DestroyWindow(hwnd);
}

TEST(UiMessageQueue, PostToAnotherThreadsWindowReachesThatThread) {
  std::atomic<HWND> hwnd{0};
  std::atomic<uint32_t> got{0};
  Event ready(true);
  std::thread owner([&] {
    hwnd = MakeWindow();
    ready.Set();
    MSG msg;
    while (GetMessage(msg)) {
      if (msg.message == qvrtest::UserMessage(9)) {
        got = static_cast<uint32_t>(msg.wParam);
        // Makes the next GetMessage return 0, so the thread leaves its loop and the join below can
        // finish.
        PostQuitMessage(0);
      }
    }
    DestroyWindow(hwnd);
  });
  ASSERT_EQ(WaitForOne(ready, 5000), kWaitObject0);
  EXPECT_TRUE(PostMessage(hwnd, qvrtest::UserMessage(9), 42, 0));
  owner.join();
  EXPECT_EQ(got.load(), 42u);
  // The thread is gone: its window no longer takes posts.
  EXPECT_FALSE(PostMessage(hwnd, qvrtest::UserMessage(9), 1, 0));
}

LRESULT EchoProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  // Asks the window in lParam (another thread's) before answering.
  if (message == qvrtest::UserMessage(60))
    return SendMessage(static_cast<HWND>(lParam), qvrtest::UserMessage(50), wParam, 0) + 1;
  // Quit goes to the queue of the calling thread, so another thread has to ask for it with this
  // message instead of calling PostQuitMessage itself.
  if (message == qvrtest::UserMessage(61)) PostQuitMessage(0);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Runs a window of EchoProc on a thread of its own with a plain message loop.
struct EchoThread {
  std::atomic<HWND> hwnd{0};
  Event ready{true};
  std::thread thread;
  // The thread starts in the body, when the members it uses are constructed, and the wait ensures
  // that hwnd is set before anyone reads it.
  EchoThread() {
    thread = std::thread([this] {
      hwnd = qvrtest::MakeTestWindow("EchoClass", EchoProc);
      ready.Set();
      MSG msg;
      while (GetMessage(msg)) DispatchMessage(msg);
      DestroyWindow(hwnd);
    });
    EXPECT_EQ(WaitForOne(ready, 5000), kWaitObject0);
  }
  // Joining keeps hwnd and ready alive until the thread has stopped using them.
  ~EchoThread() {
    PostMessage(hwnd, qvrtest::UserMessage(61), 0, 0);
    thread.join();
  }
};

// The 5 goes to the echo window, which sends it on to `mine`; RecordingProc answers 5 * 2 = 10,
// and the echo window adds 1 to make 11.
TEST(UiMessageQueue, SendAcrossThreadsServesSendsToTheWaitingSender) {
  HWND mine = MakeWindow();
  {
    EchoThread echo;
    // The echo window asks `mine` (this thread) while this thread waits for
    // its reply; the wait serves that request, so neither blocks.
    EXPECT_EQ(SendMessage(echo.hwnd, qvrtest::UserMessage(60), 5, static_cast<LPARAM>(mine)), 11);
  }
  DestroyWindow(mine);
}

TEST(UiMessageQueue, SendToAWindowWhoseThreadEndedReturnsZero) {
  HWND gone = 0;
  {
    EchoThread echo;
    gone = echo.hwnd;
  }
  HWND left_behind = 0;
  // This thread neither runs a loop nor destroys its window, unlike EchoThread, so the cleanup has
  // to come from the thread's end itself.
  std::thread([&] { left_behind = MakeWindow(); }).join();
  EXPECT_FALSE(IsWindow(left_behind));  // the thread's end took its window
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_EQ(SendMessage(gone, qvrtest::UserMessage(60), 1, 0), 0);
}

TEST(UiMessageQueue, WaitWakesOnTheEventAndOnAPostFromAnotherThread) {
  Event event(false);
  Waitable* objects[1] = {&event};
  EXPECT_EQ(MsgWaitForMultipleObjects(objects, 10), kWaitTimeout);

  std::thread setter([&] { event.Set(); });
  // A wait that the event ends also resets it; otherwise the wait further down would report the
  // event again instead of the post.
  EXPECT_EQ(MsgWaitForMultipleObjects(objects, 5000), kWaitObject0);
  setter.join();

  // The id is taken here because inside the lambda it would be the poster's own.
  const uint32_t me = CurrentThreadId();
  std::thread poster([me] { PostThreadMessage(me, qvrtest::UserMessage(5), 0, 0); });
  // One past the last object's index stands for the queue: with one object, that is kWaitObject0 +
  // 1.
  EXPECT_EQ(MsgWaitForMultipleObjects(objects, 5000), kWaitObject0 + 1);
  poster.join();
  MSG msg;
  ASSERT_EQ(PeekMessage(msg, PM_REMOVE), 1);
  EXPECT_EQ(msg.message, qvrtest::UserMessage(5));
}

std::atomic<uint64_t> g_fake_now{1000};
uint64_t FakeNow() { return g_fake_now.load(); }

TEST(UiMessageQueue, TimersFireOnlyWhenNothingElseWaitsAndOncePerRetrieval) {
  // The fake clock must be in place before SetTimer, so that the period is counted in fake time.
  SetUiClockForTesting(FakeNow);
  HWND hwnd = MakeWindow();
  DrainAll();
  TakeSeen();
  SetTimer(hwnd, 100, 300);
  MSG msg;
  // One millisecond short of the 300 period, so nothing is due.
  g_fake_now += 299;
  EXPECT_EQ(PeekMessage(msg, PM_REMOVE), 0);
  g_fake_now += 1000;  // several periods late: still one WM_TIMER
  // The timer is already due, 1299 after it was set, yet the posted message comes out first. Four
  // periods have passed by then, but the missed ones are dropped.
  PostMessage(hwnd, qvrtest::UserMessage(7), 0, 0);
  ASSERT_EQ(PeekMessage(msg, PM_REMOVE), 1);
  EXPECT_EQ(msg.message, qvrtest::UserMessage(7));
  ASSERT_EQ(PeekMessage(msg, PM_REMOVE), 1);
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, 100u);
  EXPECT_EQ(PeekMessage(msg, PM_REMOVE), 0);
  EXPECT_TRUE(KillTimer(hwnd, 100));
  g_fake_now += 5000;
  EXPECT_EQ(PeekMessage(msg, PM_REMOVE), 0);
  DestroyWindow(hwnd);
  SetUiClockForTesting(nullptr);
}

TEST(UiMessageQueue, PaintStaysUntilValidated) {
  HWND hwnd = MakeWindow();
  DrainAll();
  TakeSeen();
  // Two invalidations merge into one WM_PAINT.
  InvalidateRect(hwnd);
  InvalidateRect(hwnd);
  MSG msg;
  ASSERT_EQ(PeekMessage(msg, PM_REMOVE), 1);
  EXPECT_EQ(msg.message, WM_PAINT);
  DispatchMessage(msg);  // the default handling validates
  EXPECT_EQ(PeekMessage(msg, PM_REMOVE), 0);
  DestroyWindow(hwnd);
}

TEST(UiMessageQueue, RegisteredMessagesAreStablePerName) {
  const WindowMessage a = RegisterWindowMessage("QVR_DEBUG_MESSAGE");
  const WindowMessage b = RegisterWindowMessage("MSWHEEL_ROLLMSG");
  EXPECT_GE(WindowMessageNumber(a), kFirstRegisteredMessage);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterWindowMessage("QVR_DEBUG_MESSAGE"), a);
  // An empty name gets 0 and no number of its own.
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

}  // namespace
