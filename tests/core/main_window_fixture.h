// The main window's handler against recording fakes: the game loop's task
// manager and its screen, the script hooks, the file manager and message
// boxes. Shared by the tests of the start-up stages and of the window's other
// messages.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/application.h"
#include "core/file_manager.h"
#include "core/hook_registry.h"
#include "core/main_window_handler.h"
#include "core/private_messages.h"
#include "core/shared_buffer.h"
#include "core/start_script_hooks.h"
#include "core/system_config.h"
#include "platform/os/clock.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "tests/support/config_env.h"
#include "tests/support/game_task_manager_fake.h"
#include "tests/support/temp_dir.h"

namespace mainwindowtest {

inline std::vector<std::string> g_log;

inline uint32_t g_block_size = 0;
inline void* g_block = nullptr;

inline const qnStartScriptHooks kRecordingHooks = [] {
  qnStartScriptHooks h;
  h.create_start_script = [](qnGameTaskManager*, const char* name) -> int32_t {
    g_log.push_back(std::string("create ") + name);
    return 3;
  };
  h.set_variable_block = [](qnGameTaskManager*, uint32_t size, void* block) {
    g_log.push_back("block " + std::to_string(size));
    g_block_size = size;
    g_block = block;
  };
  h.run_start_script = [](qnGameTaskManager*, int32_t id, int32_t mode) {
    g_log.push_back("run " + std::to_string(id) + " " + std::to_string(mode));
  };
  h.stop_scripts = [](qnGameTaskManager*) { g_log.push_back("stop"); };
  return h;
}();

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir_, dir_.path()));
    ASSERT_NE(g_settings, nullptr);
    for (auto& c : g_settings->categories) c.int_[0] = 0;
    for (int32_t& need : g_settings->int_need) need = -1;
    std::strcpy(g_settings->script_start, "start");
    g_settings->etc_heap = 64;
    g_settings->window_mode = 2;  // a window: full screen adds a display change to the stages
    TheApplication() = qnApplication{};
    server_.SetScreen(1920, 1080, 32);
    ASSERT_NE(window_class_.Register(0), 0);
    qnHookRegistry::CreateInstance();
    qnApplication& app = TheApplication();
    app.main_window = new qnAppWindow;
    hwnd_ = app.main_window->Create(pf::RECT{0, 0, 640, 480}, &window_class_, nullptr);
    app.input_devices = app.main_window->CreateInputDevices();
    app.main_window->input_devices_copy = &app.input_devices;
    qnHookRegistry::AddHook(hwnd_, &app, MainWindowHandler);
    qnSetTaskManagerFactory(&qvrtest::IdleGameTaskManager::Make);
    qn::SetStartScriptHooks(&kRecordingHooks);
    pf::SetMessageBoxAnswerer([this](const pf::MessageBoxRequest& r) {
      boxes_.push_back(r.caption_utf8 + ": " + r.text_utf8);
      return pf::IDOK;
    });
  }
  void TearDown() override {
    pf::SetMessageBoxAnswerer(nullptr);
    qn::SetStartScriptHooks(nullptr);
    ReleaseApplicationObjects();
    qnApplication& app = TheApplication();
    delete app.main_window;
    app.main_window = nullptr;
    Pump();  // what the window's parts post as they go
    qnSetTaskManagerFactory(nullptr);
    qnHookRegistry::DestroyInstance();
    window_class_.Unregister();
  }
  // Dispatches posted messages; the private ones seen, in order.
  std::vector<pf::WindowMessage> Pump() {
    std::vector<pf::WindowMessage> seen;
    pf::MSG msg;
    for (int i = 0; i < 50 && pf::PeekMessage(msg, pf::PM_REMOVE); ++i) {
      if (pf::WindowMessageNumber(msg.message) >= pf::WM_USER) seen.push_back(msg.message);
      pf::DispatchMessage(msg);
    }
    return seen;
  }
  // Runs the three start-up stages; the game loop then runs frames.
  void RunStartUp() {
    pf::PostMessage(hwnd_, kMsgSetDisplayMode, 0, 0);
    Pump();
    ASSERT_NE(TheApplication().game_loop, nullptr);
    ASSERT_NE(Tasks(), nullptr);
  }
  // The fake task manager the game loop built.
  qvrtest::IdleGameTaskManager* Tasks() const {
    return dynamic_cast<qvrtest::IdleGameTaskManager*>(TheApplication().task_manager);
  }
  // Pumps messages until the condition holds (5 s at most).
  template <typename Condition>
  bool PumpUntil(Condition condition) {
    for (int i = 0; i < 5000 && !condition(); ++i) {
      Pump();
      pf::SleepMs(1);
    }
    return condition();
  }

  qvrtest::TempDir dir_;
  pf::FakeWindowServer server_;
  qnWindowClassRecord window_class_;
  pf::HWND hwnd_ = 0;
  qnFileManager files_;
  std::vector<std::string> boxes_;
};

}  // namespace mainwindowtest
