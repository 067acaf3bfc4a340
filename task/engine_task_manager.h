// The game loop's task manager in a running engine: the task tree over the
// real screen front end and the settings object. The game loop reaches it
// through the core's qnGameTaskManager interface; the factory that makes it
// is installed at start-up.
#pragma once

#include <cstdint>
#include <memory>

#include "core/game_screen.h"
#include "core/game_task_manager.h"
#include "task/task_factory.h"
#include "task/task_manager.h"

class qnScreen;

class qnEngineTaskManager : public qnGameTaskManager {
 public:
  // Builds the screen for the window (renderer kind `screen_mode`) and, when
  // it draws, the tree; HasRoot tells which.
  qnEngineTaskManager(pf::HWND window, uint32_t frame_rate, int32_t screen_mode, int32_t screen_value,
                      const qnTaskFactory* factory);
  ~qnEngineTaskManager() override;

  bool HasRoot() const override { return tasks_->root() != nullptr; }
  bool IsClockHeld() const override { return tasks_->clock_hold() != 0; }
  void MarkWholeScreenDirty() override;
  void RunFrame(uint32_t frame_clock) override;
  void Animate(uint32_t frame_clock) override;
  void RenderFrame() override;
  qnCapturedImage CaptureImage() override;
  void BroadcastDisplayChange() override;
  void SetFrameArgument(uint32_t argument) override { tasks_->set_frame_argument(argument); }
  intptr_t SendRequest(Request request, int32_t task, intptr_t p1, intptr_t p2) override;
  DebugCounters ReadDebugCounters() override;
  bool WriteCaptureBmp(const qnCapturedImage& image, const std::string& path) override;
  qnGameScreen* Screen() override { return shell_screen_.get(); }
  void SetSaveFolder(const char* folder) override;

  qnTaskManager* tasks() const { return tasks_.get(); }
  // The screen the tree draws on; null when it could not start.
  qnScreen* screen() const;

 private:
  std::unique_ptr<qnTaskSettings> settings_;
  std::unique_ptr<qnTaskManager> tasks_;
  std::unique_ptr<qnGameScreen> shell_screen_;  // over screen(); null without one
};

// The factory holding every task class the engine's layers registered.
qnTaskFactory& EngineTaskFactory();

namespace qn {
// Lets the game loop build qnEngineTaskManager over EngineTaskFactory().
void InstallEngineTaskManager();
}  // namespace qn
