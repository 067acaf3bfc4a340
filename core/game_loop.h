// The game loop: the game thread, on which the task tree lives, scripts run
// and frames are drawn. It paces frames, keeps the frame clock, runs the
// tree's two passes and the present under the engine lock, and carries out
// what the user-interface thread asks of it (a capture, a display change, the
// end). The game thread only ever posts to the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/frame_timer.h"
#include "core/game_task_manager.h"
#include "core/worker_thread.h"
#include "platform/ui/ui_types.h"

class qnGameLoop {
 public:
  // Fills the record and the worker's lock 0 (the engine lock) and events 0
  // (start-up done) and 1 (capture done). Does not start the thread. The rate
  // is kept in the range the pacing handles.
  qnGameLoop(pf::HWND window, int64_t frame_rate, qnFrameClock& clock = qnSystemFrameClock());
  // Sets the end flag under the engine lock and joins the game thread, which
  // tears the task tree down.
  ~qnGameLoop();
  qnGameLoop(const qnGameLoop&) = delete;
  qnGameLoop& operator=(const qnGameLoop&) = delete;

  // Starts the game thread and waits until it has built the task manager (or
  // failed to), handling messages sent to this thread meanwhile. Returns at
  // once, with no task manager, when no thread could be started.
  void Start();
  // Asks the game thread for a capture and waits for it. Null without a task
  // manager.
  qnCapturedImage RequestCapture();

  // The engine lock.
  void Lock() { worker_.Lock(0); }
  void Unlock() { worker_.Unlock(0); }
  bool TryLock() { return worker_.TryLock(0); }

  qnGameTaskManager* task_manager() const { return task_manager_.load(); }
  uint32_t frame_rate() const { return frame_rate_; }
  uint32_t frame_clock() const { return frame_clock_.load(); }
  bool held() const { return hold_.load(); }
  // Stage 1038 lets frames run; the hold is never set again.
  void ReleaseHold() { hold_.store(false); }
  // Set under the engine lock by the display-change handling.
  void SetDisplayChanged() { display_changed_.store(true); }
  // The next frame that runs redraws the whole screen. Needs no engine lock:
  // the window's paint asks for it, and a script that runs long holds the
  // lock while the window must still answer (above all, a close).
  void RequestWholeScreenRedraw() { redraw_requested_.store(true); }
  // Whether frames advance the clock by one frame each (no skipping). Read
  // every frame from the settings by whoever owns the loop.
  void SetNoSkip(bool no_skip) { no_skip_.store(no_skip); }

  // The game thread's parts, public so tests can run frames one by one on
  // their own thread: build the task manager (signals event 0), run one frame,
  // tear down. Frame returns false once the end flag is set.
  void BuildTaskManager();
  bool Frame(qnFrameTimer& timer);
  void TearDown();
  void RequestEnd() { end_.store(true); }

 private:
  static void ThreadMain(qnWorkerThread* worker, void* self);

  const pf::HWND window_;
  const uint32_t frame_rate_;
  qnFrameClock& clock_;
  qnWorkerThread worker_;
  bool started_ = false;
  std::atomic<bool> end_{false};
  std::atomic<qnGameTaskManager*> task_manager_{nullptr};
  const int32_t screen_mode_ = 1;
  const int32_t screen_value_ = 3;
  std::atomic<bool> hold_{true};
  std::atomic<uint32_t> frame_clock_{0};
  std::atomic<bool> capture_request_{false};
  qnCapturedImage captured_;
  std::atomic<bool> display_changed_{false};
  std::atomic<bool> redraw_requested_{false};
  std::atomic<bool> no_skip_{false};
  uint32_t refresh_counter_ = 0;
};
