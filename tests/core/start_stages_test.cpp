// The start-up stages of the main window against recording fakes: the game
// loop's task manager, the script hooks, the file manager and message boxes.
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
#include "core/main_menu.h"
#include "core/main_window_handler.h"
#include "core/menu_commands.h"
#include "core/private_messages.h"
#include "core/shared_buffer.h"
#include "core/start_script_hooks.h"
#include "core/system_config.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/menu.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "tests/support/game_task_manager_fake.h"
#include "tests/support/config_env.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> g_stage_log;

uint32_t g_block_size = 0;
void* g_block = nullptr;

const qnStartScriptHooks kRecordingHooks = [] {
  qnStartScriptHooks h;
  h.create_start_script = [](qnGameTaskManager*, const char* name) -> int32_t {
    g_stage_log.push_back(std::string("create ") + name);
    return 3;
  };
  h.set_variable_block = [](qnGameTaskManager*, uint32_t size, void* block) {
    g_stage_log.push_back("block " + std::to_string(size));
    g_block_size = size;
    g_block = block;
  };
  h.run_start_script = [](qnGameTaskManager*, int32_t id, int32_t mode) {
    g_stage_log.push_back("run " + std::to_string(id) + " " + std::to_string(mode));
  };
  h.stop_scripts = [](qnGameTaskManager*) { g_stage_log.push_back("stop"); };
  return h;
}();

class StartStagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_stage_log.clear();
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
  std::vector<pf::UINT> Pump() {
    std::vector<pf::UINT> seen;
    pf::MSG msg;
    for (int i = 0; i < 50 && pf::PeekMessage(msg, pf::PM_REMOVE); ++i) {
      if (msg.message >= pf::WM_USER) seen.push_back(msg.message);
      pf::DispatchMessage(msg);
    }
    return seen;
  }

  qvrtest::TempDir dir_;
  pf::FakeWindowServer server_;
  qnWindowClassRecord window_class_;
  pf::HWND hwnd_ = 0;
  qnFileManager files_;
  std::vector<std::string> boxes_;
};

TEST_F(StartStagesTest, StagesRunInOrderAndTheRunStageOnlyOnce) {
  g_settings->keys[5].enabled = 1;
  g_settings->keys[5].keyboard1 = 'Z';
  pf::PostMessage(hwnd_, kMsgSetDisplayMode, 0, 0);
  EXPECT_EQ(Pump(), (std::vector<pf::UINT>{kMsgSetDisplayMode, kMsgStartGame, kMsgRunGame}));
  qnApplication& app = TheApplication();
  ASSERT_NE(app.game_loop, nullptr);
  EXPECT_FALSE(app.game_loop->held());
  EXPECT_TRUE(pf::IsWindowVisible(hwnd_));
  EXPECT_EQ(g_stage_log, (std::vector<std::string>{"create start", "block 64", "run 3 1"}));
  EXPECT_EQ(app.start_script_task_id, 3u);
  ASSERT_NE(app.variable_block, nullptr);
  EXPECT_EQ(g_block, app.variable_block);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(static_cast<uint8_t*>(app.variable_block)[i], 0);
  {
    std::lock_guard<std::recursive_mutex> hold(app.input_devices->lock());
    EXPECT_EQ(app.input_devices->Current(5)->keyboard[0], 'Z');
    EXPECT_EQ(app.input_devices->Current(5)->defined, 1);
  }
  // A second 1038 and a debugger hello change nothing: no second start script,
  // the variable block stays.
  void* block = app.variable_block;
  app.debugger_message_id = pf::RegisterWindowMessage("QVR_DEBUG_MESSAGE");
  pf::PostMessage(hwnd_, kMsgRunGame, 0, 0);
  pf::PostMessage(hwnd_, kMsgDebuggerHello, 0, 0);
  Pump();
  EXPECT_EQ(g_stage_log.size(), 3u);
  EXPECT_EQ(app.variable_block, block);
  // The quit stops the scripts before the game loop goes.
  pf::PostMessage(hwnd_, kMsgQuit, 0, 0);
  Pump();
  EXPECT_EQ(g_stage_log.back(), "stop");
  EXPECT_EQ(app.game_loop, nullptr);
}

// Full screen and window are greyed by stage 1035 when the display cannot
// switch to the game's size (it is no larger) or the boot checks forced full
// screen; a display that can switch leaves them to the player.
TEST_F(StartStagesTest, AFixedDisplayGreysTheFullScreenAndWindowCommands) {
  struct Case {
    int screen_width, screen_height;
    bool forced;
    bool greyed;
  };
  const Case cases[] = {{1920, 1080, false, false}, {640, 480, false, true}, {1920, 1080, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen_width) + (c.forced ? " forced" : ""));
    server_.SetScreen(c.screen_width, c.screen_height, 32);
    g_settings->screen_width = 640;
    g_settings->screen_height = 480;
    qnApplication& app = TheApplication();
    app.forced_full_screen = c.forced ? 1 : 0;
    MainWndMenu menu(&app);
    app.menu = &menu;
    app.main_window->SetMenuObject(&menu);
    pf::SendMessage(hwnd_, kMsgSetDisplayMode, 0, 0);
    for (const uint16_t command : {kCmdFullScreen, kCmdWindowed}) {
      EXPECT_EQ(pf::GetMenuState(menu.menu(), command), c.greyed ? pf::MF_GRAYED | pf::MF_DISABLED : 0u) << command;
      EXPECT_NE(pf::ChooseMenuCommand(hwnd_, command), c.greyed) << command;
    }
    EXPECT_EQ(pf::GetMenuState(menu.menu(), kCmdQuitGame), 0u);
    // Only the display stage: what it posted, and the choices made, go
    // undispatched (a paint request stays until painted, and comes last).
    pf::MSG msg;
    for (int i = 0; i < 50 && pf::PeekMessage(msg, pf::PM_REMOVE) && msg.message != pf::WM_PAINT; ++i) {
    }
    app.main_window->SetMenuObject(nullptr);
    app.menu = nullptr;
    app.display_mode.reset();
  }
}

// The window appears at the run stage with nothing drawn on it: its paint
// request makes the next frame redraw the whole screen, and so does any later
// one (the desktop uncovering it).
TEST_F(StartStagesTest, PaintRequestsRedrawTheWholeScreen) {
  pf::PostMessage(hwnd_, kMsgSetDisplayMode, 0, 0);
  Pump();
  qnApplication& app = TheApplication();
  auto* tasks = dynamic_cast<qvrtest::IdleGameTaskManager*>(app.task_manager);
  ASSERT_NE(tasks, nullptr);
  // (The game loop's own full redraw every five seconds may add one more on
  // a machine that stalls.)
  EXPECT_GE(tasks->whole_screen_marks.load(), 1);
  const int before = tasks->whole_screen_marks.load();
  pf::InvalidateRect(hwnd_);
  Pump();
  EXPECT_GE(tasks->whole_screen_marks.load(), before + 1);
}

TEST_F(StartStagesTest, HelloBeforeTheEngineStartedRunsNothing) {
  qnApplication& app = TheApplication();
  app.debugger_message_id = pf::RegisterWindowMessage("QVR_DEBUG_MESSAGE");
  pf::PostMessage(hwnd_, kMsgDebuggerHello, 0, 0);
  pf::PostMessage(hwnd_, kMsgRunGame, 0, 0);
  Pump();
  EXPECT_TRUE(g_stage_log.empty());
  EXPECT_FALSE(pf::IsWindowVisible(hwnd_));
  EXPECT_EQ(app.running, 0);
}

TEST_F(StartStagesTest, MissingRequiredArchiveTellsThePlayerAndQuits) {
  std::strcpy(g_settings->categories[0].int_, "present");
  std::strcpy(g_settings->categories[2].int_, "absent");
  std::strcpy(g_settings->categories[3].int_, "later");
  g_settings->int_need[7] = 2;
  dir_.WriteFile("present/a.txt", "x");
  pf::PostMessage(hwnd_, kMsgStartGame, 0, 0);
  const std::vector<pf::UINT> seen = Pump();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0],
            "起動エラー: ゲームに必要なファイルが見つかりません。 ゲームディスクを入れて再実行してください。");
  // The quit follows; the run stage never comes.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kMsgQuit), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kMsgRunGame), 0);
  EXPECT_EQ(g_stage_log, std::vector<std::string>{"stop"});  // no start script was made
  EXPECT_FALSE(pf::IsWindow(hwnd_));
}

TEST_F(StartStagesTest, MissingOptionalArchiveIsPassedOver) {
  std::strcpy(g_settings->categories[4].int_, "absent");
  pf::PostMessage(hwnd_, kMsgStartGame, 0, 0);
  const std::vector<pf::UINT> seen = Pump();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kMsgRunGame), 1);
}

TEST_F(StartStagesTest, VariableBlockThatCannotBeMadeEndsStartUpWithAMessage) {
  g_settings->etc_heap = 0x7FFFFFFF;  // beyond what a shared buffer takes
  pf::PostMessage(hwnd_, kMsgStartGame, 0, 0);
  const std::vector<pf::UINT> seen = Pump();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kMsgQuit), 1);
  EXPECT_EQ(TheApplication().variable_block, nullptr);
  EXPECT_EQ(std::count(g_stage_log.begin(), g_stage_log.end(), std::string("run 3 1")), 0);
}

TEST_F(StartStagesTest, ActivationRestoresSoundBuffersThroughTimer100) {
  pf::SendMessage(hwnd_, pf::WM_ACTIVATE, pf::WA_ACTIVE, 0);
  bool restored = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!restored && std::chrono::steady_clock::now() < deadline) {
    for (pf::UINT m : Pump()) restored = restored || m == kMsgRestoreSound;
  }
  EXPECT_TRUE(restored);
}

TEST_F(StartStagesTest, ScreenSaverIsRefusedOnlyWhenTheSettingSaysSo) {
  g_settings->general_screensaver = 1;
  EXPECT_EQ(pf::SendMessage(hwnd_, pf::WM_SYSCOMMAND, pf::SC_SCREENSAVE, 0), 1);
  g_settings->general_screensaver = 0;
  EXPECT_EQ(pf::SendMessage(hwnd_, pf::WM_SYSCOMMAND, pf::SC_SCREENSAVE, 0), 0);
}

TEST_F(StartStagesTest, RestoredWindowSnapsBackToTheGameSizeOnlyInWindowMode) {
  g_settings->screen_width = 640;
  g_settings->screen_height = 480;
  auto resize_to = [&](int w, int h) {
    pf::RECT outer{};
    pf::GetWindowRect(hwnd_, outer);
    pf::SetWindowPos(hwnd_, outer.left, outer.top, w, h, 0);
    pf::SendMessage(hwnd_, pf::WM_SIZE, pf::SIZE_RESTORED, pf::MAKELPARAM(w, h));
    pf::RECT client{};
    pf::GetClientRect(hwnd_, client);
    return std::pair<int, int>{client.right, client.bottom};
  };
  g_settings->window_fullscreen = 1;
  EXPECT_EQ(resize_to(800, 600), (std::pair<int, int>{800, 600}));
  g_settings->window_fullscreen = 0;
  EXPECT_EQ(resize_to(900, 700), (std::pair<int, int>{640, 480}));
}

}  // namespace
