// The slider and scroll controls in a task tree with the real input task:
// the input devices of a test window (driven by window messages through the
// fake window server) feed it, window coordinates are the game's logical ones,
// and virtual button 0 is the left mouse button, 8 and 9 the wheel. A
// recording task is the controls' parent (it sees 25 and 26), another stands
// in for the image list (242 to 244). Each test runs in a scratch game folder
// so that pictures are files read through the file manager.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "core/input_devices.h"
#include "core/settings.h"
#include "platform/ui/fake_window_server.h"
#include "task/input_screen.h"
#include "task/input_task.h"
#include "task/task_numbers.h"
#include "tests/support/task_fakes.h"
#include "tests/support/temp_dir.h"

namespace qvrtest {

class PlainInputScreen : public qnInputScreen {
 public:
  void SetCursor(int32_t shape) override { state_ = shape ? 1 : 0; }
  int32_t CursorState() const override { return state_; }
  void SetCursorImage(const char*, int32_t, int32_t) override {}
  bool ClientToLogical(int32_t*, int32_t*) const override { return true; }
  bool LogicalToClient(int32_t*, int32_t*) const override { return true; }

 private:
  int32_t state_ = 1;
};

class ControlTaskFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the tree (after the test has set up what it needs in the folder);
  // `customise` puts a test's own classes into the factory first.
  void Build(void (*customise)(qnTaskFactory&) = nullptr);
  void WriteGameFile(const std::string& name, const std::vector<uint8_t>& bytes);

  // One frame of the game loop: input, then the update pass.
  void Frame();
  void MouseMove(int x, int y);
  void MouseDown(int x, int y);
  // The release reaches the receivers one frame after the frame that sees it.
  void MouseUp(int x, int y);
  void Wheel(int notches);

  intptr_t Msg(int32_t target, qvrtest::TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t* out = nullptr) {
    return tree_->SendFrom(owner_, target, type, p1, p2, 0, out);
  }
  // The p2 of every message of `type` that reached `task`.
  std::vector<intptr_t> Got(int32_t task, qvrtest::TestMessage type) const;
  size_t TaskCount() const;
  size_t ReceiverCount() const { return input_->receiver_count(); }
  std::vector<int32_t> Children(int32_t task) const;

  qvrtest::TempDir dir_;
  std::filesystem::path previous_;
  pf::FakeWindowServer server_;
  pf::HWND hwnd_ = 0;
  qnSettings core_settings_{};
  qnSettings* saved_settings_ = nullptr;
  std::unique_ptr<qnFileManager> files_;
  std::unique_ptr<qnInputDevices> devices_;
  PlainInputScreen screen_;
  qvrtest::FakeTaskSettings input_settings_;
  std::unique_ptr<qvrtest::TaskTreeFixture> tree_;
  qnTaskInput* input_ = nullptr;
  int32_t owner_ = -1;       // the controls' parent
  int32_t image_list_ = -1;  // records the layer messages
  int32_t clock_ = 0;
};

}  // namespace qvrtest
