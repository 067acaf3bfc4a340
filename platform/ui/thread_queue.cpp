/*
 * Collects what a thread has to handle and hands it out one message at a time. Other code adds
 * posted messages, sent messages, paint requests, timers and a quit request, and each addition
 * wakes the waiters. The owner retrieves through Next, except for sent messages, which come out
 * only through TakeSent. Queues are made on first use by CurrentQueue, found by thread id through
 * a registry, and shut down when their thread ends. The dispatcher lock guards the queued
 * contents, while a separate mutex guards the registry.
 */
#include "platform/ui/thread_queue.h"

#include <algorithm>
#include <map>

#include "platform/os/thread.h"

namespace pf::ui_detail {

// Looks at sent messages alone, so posted messages, paints and timers do not end a wait on the
// lane. Acquiring takes nothing, so the lane stays signalled until TakeSent has emptied it.
bool SentLane::IsSignalledLocked() const { return !queue_.sent_.empty(); }

void ThreadQueue::Post(const MSG& msg) {
  auto lock = LockDispatcher();
  posted_.push_back(Posted{msg});
  WakeWaitersLocked();
}

// The modifiers travel with the message and leave key_modifiers_ untouched until Next removes it.
void ThreadQueue::PostKey(const MSG& msg, uint8_t modifiers) {
  auto lock = LockDispatcher();
  posted_.push_back(Posted{msg, true, modifiers});
  WakeWaitersLocked();
}

bool ThreadQueue::EnqueueSent(const std::shared_ptr<SentMessage>& sent) {
  auto lock = LockDispatcher();
  // Tested under the same lock that Shutdown takes: a message either is in the lane before
  // Shutdown empties it, and is released there, or is refused here.
  if (ended_) return false;
  sent_.push_back(sent);
  // The lane and the queue are separate waitables, so the waiters of both have to be woken.
  sent_lane_.WakeLocked();
  WakeWaitersLocked();
  return true;
}

void ThreadQueue::PostQuit(int exit_code) {
  auto lock = LockDispatcher();
  // Quit is a flag, not a queued message: a second call before retrieval only replaces the exit
  // code.
  quit_ = true;
  quit_code_ = exit_code;
  WakeWaitersLocked();
}

void ThreadQueue::InvalidateWindow(HWND hwnd) {
  auto lock = LockDispatcher();
  // Repeated requests for a window collapse into one entry, which keeps its place in line.
  if (std::find(needs_paint_.begin(), needs_paint_.end(), hwnd) == needs_paint_.end()) needs_paint_.push_back(hwnd);
  WakeWaitersLocked();
}

void ThreadQueue::ValidateWindow(HWND hwnd) {
  auto lock = LockDispatcher();
  needs_paint_.erase(std::remove(needs_paint_.begin(), needs_paint_.end(), hwnd), needs_paint_.end());
}

void ThreadQueue::SetTimer(HWND hwnd, uintptr_t id, uint32_t period_ms, uint64_t now_ms) {
  auto lock = LockDispatcher();
  // The original platform rounds tiny periods up; a zero period would fire in
  // a busy loop.
  period_ms = std::max<uint32_t>(period_ms, 10);
  // A window and id name one timer, so setting it again restarts it with the new period. A period
  // of 3 set at time 1000 becomes 10 and is due at 1010.
  for (Timer& t : timers_) {
    if (t.hwnd == hwnd && t.id == id) {
      t.period_ms = period_ms;
      t.due_ms = now_ms + period_ms;
      return;
    }
  }
  timers_.push_back(Timer{hwnd, id, period_ms, now_ms + period_ms});
  // A waiter sleeping without a time-out must learn of the new deadline.
  WakeWaitersLocked();
}

bool ThreadQueue::KillTimer(HWND hwnd, uintptr_t id) {
  auto lock = LockDispatcher();
  auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

void ThreadQueue::ForgetWindow(HWND hwnd) {
  auto lock = LockDispatcher();
  needs_paint_.erase(std::remove(needs_paint_.begin(), needs_paint_.end(), hwnd), needs_paint_.end());
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                timers_.end());
}

std::shared_ptr<SentMessage> ThreadQueue::TakeSent() {
  auto lock = LockDispatcher();
  if (sent_.empty()) return nullptr;
  auto sent = sent_.front();
  sent_.pop_front();
  return sent;
}

bool ThreadQueue::HasTimerDueLocked(uint64_t now_ms) const {
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.due_ms <= now_ms; });
}

bool ThreadQueue::Next(MSG& out, bool remove, uint64_t now_ms) {
  auto lock = LockDispatcher();
  // Remembered because IsSignalledLocked is given no time and judges the timers by this value.
  last_now_ms_ = now_ms;
  if (!posted_.empty()) {
    const Posted& front = posted_.front();
    out = front.msg;
    if (remove) {
      // Peeking leaves the key state alone; it changes only when the key message is really taken.
      if (front.carries_keys) key_modifiers_ = front.modifiers;
      posted_.pop_front();
    }
    return true;
  }
  if (quit_) {
    out = MSG{};
    out.message = WM_QUIT;
    out.wParam = static_cast<WPARAM>(quit_code_);
    if (remove) quit_ = false;
    return true;
  }
  if (!needs_paint_.empty()) {
    out = MSG{};
    // The entry stays at the front, so WM_PAINT comes back on each call, and holds timers back,
    // until ValidateWindow or ForgetWindow drops it.
    out.hwnd = needs_paint_.front();
    out.message = WM_PAINT;
    return true;
  }
  // Timers are the lowest priority: only when nothing else waits.
  Timer* due = nullptr;
  for (Timer& t : timers_) {
    if (t.due_ms <= now_ms && (!due || t.due_ms < due->due_ms)) due = &t;
  }
  // The timer overdue longest wins. One with period 50 that was due at 100 and is taken at 275 is
  // next due at 325, so missed periods are not made up.
  if (due) {
    out = MSG{};
    out.hwnd = due->hwnd;
    out.message = WM_TIMER;
    out.wParam = due->id;
    // One WM_TIMER however many periods passed, as the original platform does.
    if (remove) due->due_ms = now_ms + due->period_ms;
    return true;
  }
  return false;
}

uint32_t ThreadQueue::MsUntilTimer(uint64_t now_ms) {
  auto lock = LockDispatcher();
  last_now_ms_ = now_ms;
  uint64_t best = UINT64_MAX;
  for (const Timer& t : timers_) best = std::min(best, t.due_ms <= now_ms ? 0 : t.due_ms - now_ms);
  if (best == UINT64_MAX) return kInfinite;
  // Capped one below kInfinite so that a very distant deadline is not mistaken for having no
  // timers.
  return static_cast<uint32_t>(std::min<uint64_t>(best, kInfinite - 1));
}

bool ThreadQueue::IsSignalledLocked() const {
  return !posted_.empty() || !sent_.empty() || quit_ || !needs_paint_.empty() || HasTimerDueLocked(last_now_ms_);
}

void ThreadQueue::Shutdown() {
  std::deque<std::shared_ptr<SentMessage>> orphans;
  {
    auto lock = LockDispatcher();
    // Set in the same locked step that empties the lane, so no sender can slip in afterwards and
    // wait for a reply that never comes.
    ended_ = true;
    orphans.swap(sent_);
  }
  for (auto& sent : orphans) sent->done.Set();
}

void ForgetThreadWindows(uint32_t thread_id);  // window.cpp

namespace {

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Weak pointers keep the registry from prolonging a queue's life; the thread's holder is the
// lasting owner.
std::map<uint32_t, std::weak_ptr<ThreadQueue>>& Registry() {
  static std::map<uint32_t, std::weak_ptr<ThreadQueue>> registry;
  return registry;
}

// Owns the calling thread's queue; unregisters it and releases waiting senders
// when the thread ends.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    {
      // Unregistering comes first, so FindQueue stops handing the queue out. A sender that already
      // holds it is then released or refused through Shutdown. The registry lock is dropped before
      // Shutdown takes the dispatcher lock, so the two are not nested here.
      std::lock_guard<std::mutex> lock(RegistryMutex());
      Registry().erase(queue->thread_id());
    }
    queue->Shutdown();
    ForgetThreadWindows(queue->thread_id());
  }
};

thread_local QueueHolder t_holder;

}  // namespace

uint32_t CurrentUiThreadId() { return CurrentThreadId(); }

ThreadQueue& CurrentQueue() {
  // The holder is thread-local, so this test needs no lock; only the shared registry does.
  if (!t_holder.queue) {
    t_holder.queue = std::make_shared<ThreadQueue>(CurrentUiThreadId());
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry()[t_holder.queue->thread_id()] = t_holder.queue;
  }
  return *t_holder.queue;
}

std::shared_ptr<ThreadQueue> FindQueue(uint32_t thread_id) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registry().find(thread_id);
  // The returned pointer keeps the queue alive even if its thread ends meanwhile; EnqueueSent then
  // answers false.
  return it == Registry().end() ? nullptr : it->second.lock();
}

}  // namespace pf::ui_detail
