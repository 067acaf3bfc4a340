#include "tools/engine_lock_for_dialog.h"

#include <chrono>
#include <thread>

#include "core/application.h"

namespace qn {

EngineLockForDialog::EngineLockForDialog(const std::atomic<bool>& closing) {
  qnGameLoop* loop = TheApplication().game_loop;
  if (!loop) {
    // No game runs: nothing else reads or writes the game's state.
    held_ = true;
    return;
  }
  // Bounded by the closing flag: a frame ends in milliseconds, and a close
  // sets the flag before it waits for this thread.
  while (!closing.load(std::memory_order_acquire)) {
    if (loop->TryLock()) {
      held_ = locked_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

EngineLockForDialog::~EngineLockForDialog() {
  if (locked_)
    if (qnGameLoop* loop = TheApplication().game_loop) loop->Unlock();
}

}  // namespace qn
