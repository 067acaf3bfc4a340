// What the game loop needs of the task manager, which lives in a layer above
// the core: the task layer implements this interface and registers a factory,
// so the core never links upward.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ui_types.h"

class qnGameScreen;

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

  // What the menu commands ask of the whole task tree, always with the
  // engine lock held. The task layer turns each request into its task
  // message (sender -1) to every task, with p2; without a root nothing is
  // sent and the answer is 0.
  enum class Request : int32_t {
    kResetMessageWindow,
    kReturnToTitle,
    kShowMessageList,
    kShowSceneList,
  };
  virtual intptr_t SendRequest(Request, int32_t /*task*/, intptr_t /*p1*/, intptr_t /*p2*/) { return 0; }
  // The debug information: the two exec-cycle words, the last render result
  // and the texture memory left (bytes; 0 without a drawing device). Read
  // with the engine lock held.
  struct DebugCounters {
    uint32_t exec_cycle[2] = {0, 0};
    uint32_t render_result = 0;
    uint64_t free_texture_bytes = 0;
    bool has_device = false;
  };
  virtual DebugCounters ReadDebugCounters() { return {}; }
  // Writes a captured picture as a BMP file (Linux path); false when it
  // could not be written (or the manager draws nothing to capture).
  virtual bool WriteCaptureBmp(const qnCapturedImage&, const std::string&) { return false; }
  // The screen the tree draws on (owned by the task manager), or null.
  virtual qnGameScreen* Screen() { return nullptr; }
  // Tells the root where the player's saves go (task message 32).
  virtual void SetSaveFolder(const char* /*folder*/) {}
};

// Builds the task manager for the window on the game thread, or returns null.
using qnTaskManagerFactory = qnGameTaskManager* (*)(pf::HWND window, uint32_t frame_rate, int32_t screen_mode,
                                                    int32_t screen_value);
void qnSetTaskManagerFactory(qnTaskManagerFactory factory);
qnTaskManagerFactory qnGetTaskManagerFactory();
