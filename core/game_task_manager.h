// What the game loop needs of the task manager, which lives in a layer above
// the core: the task layer implements this interface and registers a factory,
// so the core never links upward.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/ui_types.h"

// A captured picture; dropping the last reference releases it.
using qnCapturedImage = std::shared_ptr<void>;

class qnGameTaskManager {
 public:
  // Tears the whole tree down on the game thread: message 3 to every task,
  // the root deleted, then the screen destroyed. Runs once, from the game loop.
  virtual ~qnGameTaskManager() = default;

  // False when the screen could not start and there is no root task.
  virtual bool HasRoot() const = 0;
  // The root's clock hold (task message 35): while set the frame clock stays.
  virtual bool IsClockHeld() const = 0;
  // Marks the whole screen for redraw.
  virtual void MarkWholeScreenDirty() = 0;
  // The update pass over the tree with the frame clock.
  virtual void RunFrame(uint32_t frame_clock) = 0;
  // The root's second pass.
  virtual void Animate(uint32_t frame_clock) = 0;
  // Draws and presents; the task manager keeps the result.
  virtual void RenderFrame() = 0;
  virtual qnCapturedImage CaptureImage() = 0;
  // Broadcasts task message 17 (display changed) to the whole tree.
  virtual void BroadcastDisplayChange() = 0;
  // The frame argument of the next update pass (1 + idle measure).
  virtual void SetFrameArgument(uint32_t argument) = 0;
};

// Builds the task manager for the window on the game thread, or returns null.
using qnTaskManagerFactory = qnGameTaskManager* (*)(pf::HWND window, uint32_t frame_rate, int32_t screen_mode,
                                                     int32_t screen_value);
void qnSetTaskManagerFactory(qnTaskManagerFactory factory);
qnTaskManagerFactory qnGetTaskManagerFactory();
