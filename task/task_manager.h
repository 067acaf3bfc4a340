// The task manager: what the game loop owns of the task system. It owns the
// screen and the root task, runs the per-frame update pass, and is the door
// through which the user-interface thread talks to the tree (its senders;
// callers on other threads hold the engine lock).
#pragma once

#include <cstdint>
#include <memory>

#include "task/task_factory.h"
#include "task/task_host.h"
#include "task/task_top.h"

class qnTaskManager {
 public:
  // Builds the root "BASE TASK" when the screen has a plane manager (the
  // Direct3D path); otherwise the screen is destroyed at once and the manager
  // stays without screen and root. `factory` and `settings` must outlive it.
  qnTaskManager(uint32_t frame_rate, qnWindowHandle window, std::unique_ptr<qnTaskScreenPort> screen,
                const qnTaskFactory* factory, qnTaskSettings* settings);
  // Broadcasts the final delete request to the whole tree, destroys the root,
  // then the screen.
  ~qnTaskManager();

  qnTaskManager(const qnTaskManager&) = delete;
  qnTaskManager& operator=(const qnTaskManager&) = delete;

  // One update pass: message 18 to every task when the settings changed, the
  // root's update with the frame clock and the frame argument, then the
  // root's clock hold copied for the game loop.
  void RunFrame(int32_t frame_clock);

  // The senders; each returns 0 and sends nothing without a root.
  // Creates "START SCRIPT" (type 12) under the root: its id, or -1 when no
  // task was made.
  int32_t CreateStartScriptTask();
  intptr_t SendToTask(qnTaskMessageType type, int32_t target, intptr_t p1, intptr_t p2);
  intptr_t Broadcast(qnTaskMessageType type, intptr_t p2);
  intptr_t SendToScriptTasks(qnTaskMessageType type, intptr_t p1, intptr_t p2);
  int SetScriptVariableBlock(uint32_t size, void* block);

  qnTaskTop* root() const { return root_; }
  qnTaskScreenPort* screen() const { return screen_.get(); }
  qnWindowHandle window() const { return window_; }
  uint32_t frame_rate() const { return frame_rate_; }
  uint32_t frame_argument() const { return frame_argument_; }
  void set_frame_argument(uint32_t arg) { frame_argument_ = arg; }
  int32_t clock_hold() const { return clock_hold_; }
  // Kept for the debug-information view: the game loop stores the screen's
  // last render result here.
  uint32_t last_render_result() const { return last_render_result_; }
  void set_last_render_result(uint32_t result) { last_render_result_ = result; }
  uint32_t exec_cycle(int i) const { return exec_cycle_[i & 1]; }

 private:
  qnWindowHandle window_;
  std::unique_ptr<qnTaskScreenPort> screen_;
  qnTaskTop* root_ = nullptr;
  uint32_t frame_rate_;
  uint32_t exec_cycle_[2] = {0, 0};
  uint32_t last_render_result_ = 0;
  uint32_t frame_argument_ = 0;
  int32_t clock_hold_ = 0;
  qnTaskSettings* settings_;
};
