// Threads in place of the original platform's threads.
//
// A started thread shares a control block with its handle: the exit code
// (kStillActive until the routine returns) and a manual-reset event set when
// it ends. Exit-code polling therefore works as on the original platform, and
// closing the handle without waiting (Close, or dropping the handle) lets the
// thread run on by itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/os/sync.h"

namespace pf {

// The exit code of a thread that has not ended.
inline constexpr uint32_t kStillActive = 259;

// The calling thread's identifier (the kernel's thread id: nonzero, unique
// among live threads of the system).
uint32_t CurrentThreadId();

class Thread {
 public:
  using Routine = uint32_t (*)(void* argument);

  struct Control {
    std::atomic<uint32_t> exit_code{kStillActive};
    std::atomic<uint32_t> id{0};
    Event ended{true};
  };

  Thread() = default;
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  ~Thread();  // closes

  // Starts a thread running routine(argument); its return value becomes the
  // exit code. The identifier is known when Start returns. An empty handle
  // (valid() false) when the system refuses a thread.
  static Thread Start(Routine routine, void* argument);
  static Thread Start(std::function<uint32_t()> body);

  bool valid() const { return control_ != nullptr; }
  uint32_t id() const { return control_ ? control_->id.load() : 0; }
  // kStillActive while it runs; 0 for an empty handle.
  uint32_t ExitCode() const { return control_ ? control_->exit_code.load() : 0; }
  // Signalled once the thread's routine has returned: wait on it with
  // WaitForOne/WaitForMany while this handle stays open.
  Waitable* ended() const { return control_ ? &control_->ended : nullptr; }

  // Waits for the thread to end completely and returns its exit code (0 for an
  // empty or closed handle).
  uint32_t Join();
  // Gives up the handle without waiting; the thread runs on.
  void Close();
  // Priority has no effect on this platform; always succeeds.
  bool SetPriority(int /*priority*/) { return valid(); }

 private:
  struct Launch;
  std::shared_ptr<Control> control_;
  unsigned long native_ = 0;  // pthread_t
  bool joinable_ = false;
};

}  // namespace pf
