// A thread's message queue (internal to the user-interface layer).
//
// Every thread that owns a window or asks for messages gets one. It holds the
// posted messages in order, the lane of messages other threads send and wait
// for, the quit request, the windows that need painting and the thread's
// timers. All of it is guarded by the dispatcher lock of the synchronisation
// layer, so the queue itself can be one of the objects of a multi-object wait:
// it is signalled while anything is there to retrieve.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os/sync.h"
#include "platform/ui/ui_types.h"

namespace pf::ui_detail {

// A message sent from another thread; the sender waits on `done`.
struct SentMessage {
  MSG msg;
  LRESULT result = 0;  // written before `done` is set
  Event done{true};
};

struct Timer {
  HWND hwnd = 0;
  uintptr_t id = 0;
  uint32_t period_ms = 0;
  uint64_t due_ms = 0;
};

class ThreadQueue;

// The "sent lane" alone as a waitable, for a sender that must serve messages
// sent to its own thread while it waits for its reply.
class SentLane : public Waitable {
 public:
  explicit SentLane(ThreadQueue& queue) : queue_(queue) {}
  void WakeLocked() { WakeWaitersLocked(); }

 protected:
  bool IsSignalledLocked() const override;
  void AcquireLocked() override {}

 private:
  ThreadQueue& queue_;
};

class ThreadQueue : public Waitable {
 public:
  explicit ThreadQueue(uint32_t thread_id) : thread_id_(thread_id), sent_lane_(*this) {}

  uint32_t thread_id() const { return thread_id_; }
  SentLane& sent_lane() { return sent_lane_; }

  // Each of these takes the dispatcher lock itself.
  void Post(const MSG& msg);
  // A key message of the desktop's input with the modifier keys held when
  // its key went down or up: the thread's key state once it takes it.
  void PostKey(const MSG& msg, uint8_t modifiers);
  // Queues a message sent by another thread. False once the thread has ended.
  bool EnqueueSent(const std::shared_ptr<SentMessage>& sent);
  void PostQuit(int exit_code);
  void InvalidateWindow(HWND hwnd);
  void ValidateWindow(HWND hwnd);
  void SetTimer(HWND hwnd, uintptr_t id, uint32_t period_ms, uint64_t now_ms);
  bool KillTimer(HWND hwnd, uintptr_t id);
  // Drops the timers and paint requests of a destroyed window.
  void ForgetWindow(HWND hwnd);

  // Takes the oldest sent message, or null.
  std::shared_ptr<SentMessage> TakeSent();
  // Finds the next message to retrieve in the original platform's order:
  // posted messages, then the quit request (once the posted messages are gone),
  // then paint requests, then due timers (which restart their period).
  // `remove` false leaves it in place (timers and paints are never removed by a
  // retrieval anyway; a paint stays until the window is validated).
  bool Next(MSG& out, bool remove, uint64_t now_ms);
  // Milliseconds until the earliest timer is due (0 when one is due), or
  // kInfinite when there are no timers. Also tells the queue the time, so a
  // wait on it counts due timers as something to retrieve.
  uint32_t MsUntilTimer(uint64_t now_ms);

  // The thread has ended: senders still waiting get 0 at once.
  void Shutdown();

  // The modifier keys held as of the last key message the thread took
  // (Accelerator bits), as the original platform's key state follows the
  // messages a thread reads rather than the keyboard of the moment. Owner
  // thread only.
  uint8_t key_modifiers() const { return key_modifiers_; }
  void set_key_modifiers(uint8_t modifiers) { key_modifiers_ = modifiers; }

 protected:
  bool IsSignalledLocked() const override;
  void AcquireLocked() override {}

 private:
  friend class SentLane;
  bool HasTimerDueLocked(uint64_t now_ms) const;

  const uint32_t thread_id_;
  SentLane sent_lane_;
  struct Posted {
    MSG msg;
    bool carries_keys = false;  // a key message that sets the key state
    uint8_t modifiers = 0;
  };
  std::deque<Posted> posted_;
  std::deque<std::shared_ptr<SentMessage>> sent_;
  std::vector<HWND> needs_paint_;
  std::vector<Timer> timers_;
  bool quit_ = false;
  int quit_code_ = 0;
  bool ended_ = false;
  // The time as last told; timers become due with time alone, so a waiter
  // also wakes on its own time-out at the next deadline.
  uint64_t last_now_ms_ = 0;
  uint8_t key_modifiers_ = 0;
};

// The calling thread's queue, made on first use.
ThreadQueue& CurrentQueue();
// The queue of a thread by id, or null when that thread has none (or ended).
std::shared_ptr<ThreadQueue> FindQueue(uint32_t thread_id);
// The calling thread's id as this layer numbers threads (nonzero).
uint32_t CurrentUiThreadId();

}  // namespace pf::ui_detail
