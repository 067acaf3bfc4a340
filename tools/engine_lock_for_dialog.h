// The engine lock as a debug tool's dialog thread takes it to read game
// state. The game thread holds the lock through every frame, and a task
// closing its dialog waits for the dialog's thread while holding it; so the
// dialog thread gives up the wait as soon as its dialog is being closed,
// instead of waiting for a lock that will not come.
#pragma once

#include <atomic>

namespace qn {

class EngineLockForDialog {
 public:
  explicit EngineLockForDialog(const std::atomic<bool>& closing);
  ~EngineLockForDialog();
  EngineLockForDialog(const EngineLockForDialog&) = delete;
  EngineLockForDialog& operator=(const EngineLockForDialog&) = delete;

  // False when the dialog began closing first: nothing may be read then.
  bool held() const { return held_; }

 private:
  bool held_ = false;
  bool locked_ = false;
};

}  // namespace qn
