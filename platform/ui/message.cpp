/*
 * Routes window messages between threads through one ThreadQueue per thread. Posted messages are
 * stamped with the time and left in the owner's queue, while a message sent across threads carries
 * an event that its sender waits on. The retrieving and waiting calls run ServeSent before they
 * look or sleep, and that is where the owner answers such senders. A thread that does neither for
 * long therefore holds up those who send to it. Timers run on UiNowMs, which a test can replace,
 * but wait timeouts run on the real monotonic clock.
 */
#include "platform/ui/message.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/ui/thread_queue.h"
#include "platform/ui/window.h"

namespace pf {

namespace ui_detail {
// May give null, so each caller below checks the result and answers 0 in that case.
WNDPROC WindowProcedure(HWND hwnd);
}  // namespace ui_detail

namespace {

using ui_detail::ThreadQueue;

// Null stands for the real clock. Atomic, since any thread may read it while a test changes it.
std::atomic<UiClock> g_clock{nullptr};

MSG MakeMsg(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  // Cut to 32 bits, so message times wrap after about 49.7 days; compare them by unsigned
  // difference.
  msg.time = static_cast<uint32_t>(UiNowMs());
  return msg;
}

// Handles every message other threads have sent to this one.
void ServeSent(ThreadQueue& queue) {
  // The procedure runs on this thread and may itself send or wait, which enters this loop again.
  // Each message is taken off the queue before its call, so an inner run does not handle it twice.
  while (auto sent = queue.TakeSent()) {
    WNDPROC procedure = ui_detail::WindowProcedure(sent->msg.hwnd);
    sent->result = procedure ? procedure(sent->msg.hwnd, sent->msg.message, sent->msg.wParam, sent->msg.lParam) : 0;
    // Set only after the result is stored: the sender wakes on this and reads the result at once.
    sent->done.Set();
  }
}

}  // namespace

void SetUiClockForTesting(UiClock clock) { g_clock.store(clock); }

uint64_t UiNowMs() {
  // Read once into a local, so that a clock reset between the test and the call cannot lead to a
  // call through null.
  UiClock clock = g_clock.load();
  return clock ? clock() : MonotonicMs();
}

bool PostMessage(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == 0) {
    ui_detail::CurrentQueue().Post(MakeMsg(0, message, wParam, lParam));
    return true;
  }
  // The message goes to the thread that owns the window, whichever thread posts it.
  auto queue = ui_detail::FindQueue(GetWindowThreadId(hwnd));
  if (!queue) return false;
  queue->Post(MakeMsg(hwnd, message, wParam, lParam));
  return true;
}

bool PostKeyMessage(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam, uint8_t modifiers) {
  auto queue = ui_detail::FindQueue(GetWindowThreadId(hwnd));
  if (!queue) return false;
  queue->PostKey(MakeMsg(hwnd, message, wParam, lParam), modifiers);
  return true;
}

bool PostThreadMessage(uint32_t thread_id, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  auto queue = ui_detail::FindQueue(thread_id);
  if (!queue) return false;
  queue->Post(MakeMsg(0, message, wParam, lParam));
  return true;
}

void PostQuitMessage(int exit_code) { ui_detail::CurrentQueue().PostQuit(exit_code); }

LRESULT SendMessage(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  const uint32_t owner = GetWindowThreadId(hwnd);
  if (owner == 0) return 0;
  ThreadQueue& mine = ui_detail::CurrentQueue();
  // Waiting on its own queue would never end, so a thread calls its own window's procedure
  // directly.
  if (owner == mine.thread_id()) {
    WNDPROC procedure = ui_detail::WindowProcedure(hwnd);
    return procedure ? procedure(hwnd, message, wParam, lParam) : 0;
  }
  auto target = ui_detail::FindQueue(owner);
  if (!target) return 0;
  // Shared ownership keeps the record alive for both threads, whichever lets go of it last.
  auto sent = std::make_shared<ui_detail::SentMessage>();
  sent->msg = MakeMsg(hwnd, message, wParam, lParam);
  if (!target->EnqueueSent(sent)) return 0;
  // The second object wakes this thread when another sends to it. If A sends to B and B's
  // procedure sends back to A, A must answer here before B can finish and set done.
  Waitable* objects[2] = {&sent->done, &mine.sent_lane()};
  for (;;) {
    ServeSent(mine);
    if (WaitForMany(objects, false, kInfinite) == kWaitObject0) break;
  }
  return sent->result;
}

// Unlike GetMessage, this returns 1 for WM_QUIT too, so a peeking loop has to test for it.
int PeekMessage(MSG& msg, UINT remove_flag) {
  ThreadQueue& queue = ui_detail::CurrentQueue();
  ServeSent(queue);
  return queue.Next(msg, (remove_flag & PM_REMOVE) != 0, UiNowMs()) ? 1 : 0;
}

int GetMessage(MSG& msg) {
  ThreadQueue& queue = ui_detail::CurrentQueue();
  for (;;) {
    ServeSent(queue);
    const uint64_t now = UiNowMs();
    // Next and MsUntilTimer get the same time, so both judge the timers by one moment.
    if (queue.Next(msg, true, now)) return msg.message == WM_QUIT ? 0 : 1;
    // Sleeps until the queue is signalled or the next timer is due. The loop then looks again,
    // whatever ended the wait.
    WaitForOne(queue, queue.MsUntilTimer(now));
  }
}

void WaitMessage() { MsgWaitForMultipleObjects({}, kInfinite); }

LRESULT DispatchMessage(const MSG& msg) {
  // A message posted to a thread has no window and so no procedure; the loop that took it must
  // handle it before this call.
  if (msg.hwnd == 0) return 0;
  WNDPROC procedure = ui_detail::WindowProcedure(msg.hwnd);
  return procedure ? procedure(msg.hwnd, msg.message, msg.wParam, msg.lParam) : 0;
}

bool TranslateMessage(const MSG& msg) {
  return msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_SYSKEYDOWN ||
         msg.message == WM_SYSKEYUP;
}

uint32_t MsgWaitForMultipleObjects(std::span<Waitable* const> objects, uint32_t timeout_ms, UINT /*wake_mask*/) {
  // The calling thread's queue needs one place in the wait list beside the caller's objects.
  if (objects.size() + 1 > kMaxWaitObjects) return kWaitFailed;
  ThreadQueue& queue = ui_detail::CurrentQueue();
  std::vector<Waitable*> list(objects.begin(), objects.end());
  // Added last, so the caller's objects keep their own indexes and the queue's index equals their
  // count.
  list.push_back(&queue);
  const uint32_t queue_index = static_cast<uint32_t>(objects.size());
  const uint64_t start = MonotonicMs();
  for (;;) {
    ServeSent(queue);
    uint32_t wait_ms = queue.MsUntilTimer(UiNowMs());
    if (timeout_ms != kInfinite) {
      // Measured from the start of the call, so serving sent messages uses up the timeout and does
      // not restart it. With a timeout of 100 ms, 30 gone and a timer due in 50, the wait is
      // min(50, 70) = 50 ms.
      const uint64_t elapsed = MonotonicMs() - start;
      const uint32_t left = elapsed >= timeout_ms ? 0 : static_cast<uint32_t>(timeout_ms - elapsed);
      wait_ms = std::min(wait_ms, left);
    }
    const uint32_t result = WaitForMany(list, false, wait_ms);
    if (result == kWaitFailed) return kWaitFailed;
    if (result != kWaitTimeout) return kWaitObject0 + std::min(result - kWaitObject0, queue_index);
    // A wait that ran out because a timer came due counts as a message, and this is tested before
    // the caller's own timeout.
    if (queue.MsUntilTimer(UiNowMs()) == 0) return kWaitObject0 + queue_index;
    if (timeout_ms != kInfinite && MonotonicMs() - start >= timeout_ms) return kWaitTimeout;
  }
}

uint32_t WaitServingSentMessages(std::span<Waitable* const> objects, uint32_t timeout_ms) {
  // With no objects nothing could end an infinite wait, so an empty list is refused.
  if (objects.empty() || objects.size() + 1 > kMaxWaitObjects) return kWaitFailed;
  ThreadQueue& queue = ui_detail::CurrentQueue();
  std::vector<Waitable*> list(objects.begin(), objects.end());
  // Only the lane of sent messages is waited on, not the whole queue, so posted messages and
  // timers do not wake this thread.
  list.push_back(&queue.sent_lane());
  const uint32_t lane_index = static_cast<uint32_t>(objects.size());
  const uint64_t start = MonotonicMs();
  for (;;) {
    ServeSent(queue);
    uint32_t wait_ms = kInfinite;
    if (timeout_ms != kInfinite) {
      const uint64_t elapsed = MonotonicMs() - start;
      wait_ms = elapsed >= timeout_ms ? 0 : static_cast<uint32_t>(timeout_ms - elapsed);
    }
    const uint32_t result = WaitForMany(list, false, wait_ms);
    if (result == kWaitTimeout || result == kWaitFailed) return result;
    // An index at the lane means a message was sent here: the loop serves it and waits on for the
    // time left.
    if (result - kWaitObject0 < lane_index) return result;
  }
}

uintptr_t SetTimer(HWND hwnd, uintptr_t id, uint32_t period_ms) {
  // The timer goes into the calling thread's queue, so a window of another thread is refused.
  if (hwnd != 0 && GetWindowThreadId(hwnd) != ui_detail::CurrentUiThreadId()) return 0;
  ui_detail::CurrentQueue().SetTimer(hwnd, id, period_ms, UiNowMs());
  // Zero means failure, so a timer with id 0 is answered with 1. The queue was given the id as
  // passed.
  return id == 0 ? 1 : id;
}

// Looks only in the calling thread's queue, so it must be called on the thread that set the timer.
bool KillTimer(HWND hwnd, uintptr_t id) { return ui_detail::CurrentQueue().KillTimer(hwnd, id); }

// Names are compared exactly, case included. They are not removed, so the map's size serves as the
// next free offset: the first name gets kFirstRegisteredMessage, the second one more. The lock
// covers both lookup and insertion, so two threads registering one name get the same number.
WindowMessage RegisterWindowMessage(std::string_view name) {
  if (name.empty()) return WM_NULL;
  static std::mutex mutex;
  static std::map<std::string, WindowMessage, std::less<>> names;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = names.find(name);
  if (it != names.end()) return it->second;
  // The range above 0xC000 holds 16K names; past it the name gets nothing.
  if (names.size() >= 0x3FFF) return WM_NULL;
  // The one message made from a number: registered messages are handed out
  // at run time, above every number a list names.
  const WindowMessage id =
      WindowMessageFromNumber::Message(kFirstRegisteredMessage + static_cast<uint32_t>(names.size()));
  names.emplace(std::string(name), id);
  return id;
}

}  // namespace pf
