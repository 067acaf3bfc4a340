// A task manager for the game loop that does nothing but count whole-screen
// redraw requests: tests of the start-up stages and the shell need one to
// exist, not to run a tree.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/game_task_manager.h"

namespace qvrtest {

class IdleGameTaskManager : public qnGameTaskManager {
 public:
  bool HasRoot() const override { return true; }
  bool IsClockHeld() const override { return false; }
  void MarkWholeScreenDirty() override { ++whole_screen_marks; }
  void RunFrame(uint32_t) override {}
  void Animate(uint32_t) override {}
  void RenderFrame() override {}
  qnCapturedImage CaptureImage() override { return nullptr; }
  void BroadcastDisplayChange() override {}
  void SetFrameArgument(uint32_t) override {}
  static qnGameTaskManager* Make(pf::HWND, uint32_t, int32_t, int32_t) { return new IdleGameTaskManager; }

  std::atomic<int> whole_screen_marks{0};  // the game thread and the window's thread both mark
};

}  // namespace qvrtest
