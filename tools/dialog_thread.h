// A modeless dialog on a thread of its own, as the debug tools run theirs:
// the thread makes the dialog, tells its task that it exists, and runs the
// dialog's message loop until the dialog is gone.
//
// The task waits for "the dialog exists" on the game thread, which holds the
// engine lock then; making a dialog never takes that lock nor waits for
// another thread, so the wait cannot deadlock against it. The dialog's
// procedures may take the engine lock only for work the game thread never
// waits for (posted messages), never in a message the game thread sends.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/os/sync.h"
#include "platform/ui/ui_types.h"

namespace qn {

class DialogThread {
 public:
  DialogThread() = default;
  ~DialogThread();
  DialogThread(const DialogThread&) = delete;
  DialogThread& operator=(const DialogThread&) = delete;

  // Starts the thread, on which `make` makes the dialog, and returns once the
  // dialog exists (or could not be made: dialog() is 0 then). A second call
  // while the thread runs does nothing.
  void Open(std::function<pf::HWND()> make);
  // The dialog while it exists, else 0.
  pf::HWND dialog() const { return dialog_.load(std::memory_order_acquire); }
  // Raised once Close begins: the dialog's work that waits for the game
  // thread must give up then.
  const std::atomic<bool>& closing() const { return stop_; }
  // Posts the dialog's own close message, which destroys it on its thread,
  // and waits until the thread has ended (a dialog its message did not
  // destroy is destroyed then). Nothing when no thread runs.
  void Close(pf::WindowMessage close_message);

 private:
  void Run(std::function<pf::HWND()> make);

  std::atomic<pf::HWND> dialog_{0};
  std::atomic<bool> stop_{false};
  pf::Event ready_{false};
  std::thread thread_;
};

}  // namespace qn
