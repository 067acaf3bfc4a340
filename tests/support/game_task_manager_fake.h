// A task manager for the game loop that runs no tree: tests of the start-up
// stages and the shell need one to exist, and read back what the shell asked
// of it and of its screen.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/game_screen.h"
#include "core/game_task_manager.h"

namespace qvrtest {

// The screen's state as the shell left it.
class RecordingGameScreen : public qnGameScreen {
 public:
  void SetWideScreen(int flag) override { wide = flag; }
  void Suspend() override { suspended = true; }
  void EnableCustomCursor(int flag) override { custom_cursor = flag; }
  void SetCursorImage(const char* name, int32_t hot_x, int32_t hot_y) override {
    std::lock_guard<std::mutex> hold(mutex);
    cursor_image = name ? name : "(null)";
    hot_spot_x = hot_x;
    hot_spot_y = hot_y;
  }
  void SetCursor(int shape) override { cursor_shape = shape; }
  void SetGdiCapture(int flag) override { gdi_capture = flag; }

  std::string CursorImage() {
    std::lock_guard<std::mutex> hold(mutex);
    return cursor_image;
  }

  std::atomic<int> wide{-1};  // -1: never set
  std::atomic<bool> suspended{false};
  std::atomic<int> custom_cursor{-1};
  std::atomic<int> cursor_shape{-1};
  std::atomic<int> gdi_capture{-1};
  std::atomic<int32_t> hot_spot_x{0}, hot_spot_y{0};

 private:
  std::mutex mutex;
  std::string cursor_image;  // empty: never set
};

// Every duty of a task manager done as nothing: the base of fakes that
// override only what their test watches.
class QuietGameTaskManager : public qnGameTaskManager {
 public:
  bool HasRoot() const override { return true; }
  bool IsClockHeld() const override { return false; }
  void MarkWholeScreenDirty() override {}
  void RunFrame(uint32_t) override {}
  void Animate(uint32_t) override {}
  void RenderFrame() override {}
  qnCapturedImage CaptureImage() override { return nullptr; }
  void BroadcastDisplayChange() override {}
  void SetFrameArgument(uint32_t) override {}
};

class IdleGameTaskManager : public QuietGameTaskManager {
 public:
  void MarkWholeScreenDirty() override { ++whole_screen_marks; }
  void RunFrame(uint32_t) override { ++frames_run; }
  void BroadcastDisplayChange() override { ++display_changes; }
  qnGameScreen* Screen() override { return &screen; }
  void SetSaveFolder(const char* folder) override {
    std::lock_guard<std::mutex> hold(mutex);
    save_folder = folder ? folder : "(null)";
  }
  static qnGameTaskManager* Make(pf::HWND, uint32_t, int32_t, int32_t) { return new IdleGameTaskManager; }

  std::string SaveFolder() {
    std::lock_guard<std::mutex> hold(mutex);
    return save_folder;
  }

  RecordingGameScreen screen;
  std::atomic<int> whole_screen_marks{0};  // the game thread and the window's thread both mark
  std::atomic<int> frames_run{0};
  std::atomic<int> display_changes{0};  // broadcasts of task message 17, on the game thread

 private:
  std::mutex mutex;
  std::string save_folder;  // empty: never told
};

}  // namespace qvrtest
