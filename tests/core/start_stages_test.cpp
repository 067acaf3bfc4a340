// The start-up stages of the main window against recording fakes: the game
// loop's task manager, the script hooks, the file manager and message boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/application.h"
#include "core/dialog_services.h"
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
#include "tests/core/main_window_fixture.h"
#include "tests/support/config_env.h"
#include "tests/support/game_task_manager_fake.h"
#include "tests/support/temp_dir.h"

namespace {

using mainwindowtest::g_block;
using mainwindowtest::g_log;

class StartStagesTest : public mainwindowtest::MainWindowTest {};

TEST_F(StartStagesTest, StagesRunInOrderAndTheRunStageOnlyOnce) {
  g_settings->keys[5].enabled = 1;
  g_settings->keys[5].keyboard1 = 'Z';
  pf::PostMessage(hwnd_, kMsgSetDisplayMode, 0, 0);
  EXPECT_EQ(Pump(), (std::vector<pf::WindowMessage>{kMsgSetDisplayMode, kMsgStartGame, kMsgRunGame}));
  qnApplication& app = TheApplication();
  ASSERT_NE(app.game_loop, nullptr);
  EXPECT_FALSE(app.game_loop->held());
  EXPECT_TRUE(pf::IsWindowVisible(hwnd_));
  EXPECT_EQ(g_log, (std::vector<std::string>{"create start", "block 64", "run 3 1"}));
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
  EXPECT_EQ(g_log.size(), 3u);
  EXPECT_EQ(app.variable_block, block);
  // The quit stops the scripts before the game loop goes.
  pf::PostMessage(hwnd_, kMsgQuit, 0, 0);
  Pump();
  EXPECT_EQ(g_log.back(), "stop");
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
    for (int i = 0; i < 50 && pf::PeekMessage(msg, pf::PM_REMOVE) && msg.message != pf::WM_PAINT; ++i) {}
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
  // The mark comes with the game loop's next frame. (The loop's own full
  // redraw every five seconds may add one more on a machine that stalls.)
  const auto marks_reach = [tasks](int count) {
    for (int i = 0; i < 500 && tasks->whole_screen_marks.load() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return tasks->whole_screen_marks.load() >= count;
  };
  EXPECT_TRUE(marks_reach(1));
  const int before = tasks->whole_screen_marks.load();
  pf::InvalidateRect(hwnd_);
  Pump();
  EXPECT_TRUE(marks_reach(before + 1));
}

// A script that runs long holds the engine lock; the window must still
// answer meanwhile (a close above all), so its paint does not wait for the
// lock. Here another thread holds the lock for up to two seconds.
TEST_F(StartStagesTest, PaintDoesNotWaitForTheEngineLock) {
  pf::PostMessage(hwnd_, kMsgSetDisplayMode, 0, 0);
  Pump();
  qnApplication& app = TheApplication();
  ASSERT_NE(app.game_loop, nullptr);
  std::atomic<bool> locked{false}, painted{false};
  std::thread holder([&] {
    app.game_loop->Lock();
    locked.store(true);
    for (int i = 0; i < 200 && !painted.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    app.game_loop->Unlock();
  });
  while (!locked.load()) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  MainWindowHandler(&app, hwnd_, pf::WM_PAINT, 0, 0);
  const auto took = std::chrono::steady_clock::now() - start;
  painted.store(true);
  holder.join();
  EXPECT_LT(took, std::chrono::seconds(1));
}

TEST_F(StartStagesTest, HelloBeforeTheEngineStartedRunsNothing) {
  qnApplication& app = TheApplication();
  app.debugger_message_id = pf::RegisterWindowMessage("QVR_DEBUG_MESSAGE");
  pf::PostMessage(hwnd_, kMsgDebuggerHello, 0, 0);
  pf::PostMessage(hwnd_, kMsgRunGame, 0, 0);
  Pump();
  EXPECT_TRUE(g_log.empty());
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
  const std::vector<pf::WindowMessage> seen = Pump();
  ASSERT_EQ(boxes_.size(), 1u);
  // The box names the archive the game needs.
  EXPECT_EQ(boxes_[0],
            "起動エラー: ゲームに必要なファイルが見つかりません。 ゲームディスクを入れて再実行してください。\nabsent");
  // The quit follows; the run stage never comes.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kMsgQuit), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kMsgRunGame), 0);
  EXPECT_EQ(g_log, std::vector<std::string>{"stop"});  // no start script was made
  EXPECT_FALSE(pf::IsWindow(hwnd_));
}

TEST_F(StartStagesTest, MissingOptionalArchiveIsPassedOver) {
  std::strcpy(g_settings->categories[4].int_, "absent");
  pf::PostMessage(hwnd_, kMsgStartGame, 0, 0);
  const std::vector<pf::WindowMessage> seen = Pump();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kMsgRunGame), 1);
}

TEST_F(StartStagesTest, VariableBlockThatCannotBeMadeEndsStartUpWithAMessage) {
  g_settings->etc_heap = 0x7FFFFFFF;  // beyond what a shared buffer takes
  pf::PostMessage(hwnd_, kMsgStartGame, 0, 0);
  const std::vector<pf::WindowMessage> seen = Pump();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kMsgQuit), 1);
  EXPECT_EQ(TheApplication().variable_block, nullptr);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), std::string("run 3 1")), 0);
}

TEST_F(StartStagesTest, ActivationRestoresSoundBuffersThroughTimer100) {
  pf::SendMessage(hwnd_, pf::WM_ACTIVATE, pf::WA_ACTIVE, 0);
  bool restored = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!restored && std::chrono::steady_clock::now() < deadline) {
    for (pf::WindowMessage m : Pump()) restored = restored || m == kMsgRestoreSound;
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

// The engine stage gives the screen the window's full-screen style and tells
// the root the save folder; the run stage sets the cursor and the capture
// path from the settings before the window shows.
struct ScreenSetUpCase {
  int32_t window_mode;  // 1 full screen, 2 a window
  int32_t cursor_mode;
  const char* cursor;
  int32_t gdi_cap;
  int wide;
  int custom_cursor;
};

class ScreenSetUpTest : public mainwindowtest::MainWindowTest, public ::testing::WithParamInterface<ScreenSetUpCase> {};

TEST_P(ScreenSetUpTest, EngineAndRunStagesSetUpTheScreen) {
  const ScreenSetUpCase& c = GetParam();
  g_settings->window_mode = c.window_mode;
  g_settings->screen_width = 640;
  g_settings->screen_height = 480;
  g_settings->window_cursor_mode = c.cursor_mode;
  std::strcpy(g_settings->cursor_default, c.cursor);
  g_settings->cursor_hx = 3;
  g_settings->cursor_hy = 5;
  g_settings->depend_gdi_cap = c.gdi_cap;
  std::strcpy(g_settings->folder_save, "save\\player");
  RunStartUp();
  qvrtest::RecordingGameScreen& screen = Tasks()->screen;
  EXPECT_EQ(screen.wide.load(), c.wide);
  EXPECT_EQ(Tasks()->SaveFolder(), "save\\player");
  EXPECT_EQ(screen.custom_cursor.load(), c.custom_cursor);
  EXPECT_EQ(screen.CursorImage(), c.cursor);
  EXPECT_EQ(screen.hot_spot_x.load(), 3);
  EXPECT_EQ(screen.hot_spot_y.load(), 5);
  EXPECT_EQ(screen.gdi_capture.load(), c.gdi_cap);
  EXPECT_TRUE(pf::IsWindowVisible(hwnd_));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenSetUpTest,
                         ::testing::Values(ScreenSetUpCase{2, 1, "CURSOR.HG3", 1, 0, 1},
                                           ScreenSetUpCase{1, 0, "CURSOR.HG3", 0, 1, 0},
                                           ScreenSetUpCase{2, 2, "", 0, 0, 0}));

// Settings applied again switch the game's cursor on (hidden until the game
// shows it) only when the settings ask for it and name a picture; the
// settings event and the settings sheet's apply do it alike.
TEST_F(StartStagesTest, SettingsAppliedAgainSetTheCursor) {
  RunStartUp();
  struct Case {
    int32_t cursor_mode;
    const char* cursor;
    int custom_cursor;
    int shape;
  };
  const Case cases[] = {{1, "CURSOR.HG3", 1, 0}, {1, "", 0, 1}, {0, "CURSOR.HG3", 0, 1}, {2, "CURSOR.HG3", 0, 1}};
  for (const bool by_sheet : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(by_sheet ? "sheet " : "event ") + std::to_string(c.cursor_mode) + " " + c.cursor);
      // Each case starts from the opposite state, so that nothing is left as
      // it stood by chance.
      Tasks()->screen.EnableCustomCursor(1 - c.custom_cursor);
      Tasks()->screen.SetCursor(1 - c.shape);
      if (by_sheet) {
        qn::CopySettingsForDialogs(&TheApplication());
        qn::DialogState().working.window_cursor_mode = c.cursor_mode;
        std::strcpy(qn::DialogState().working.cursor_default, c.cursor);
        qn::ApplyDialogSettings();
      } else {
        g_settings->window_cursor_mode = c.cursor_mode;
        std::strcpy(g_settings->cursor_default, c.cursor);
        ApplySettingsChange(&TheApplication());
      }
      EXPECT_EQ(Tasks()->screen.custom_cursor.load(), c.custom_cursor);
      EXPECT_EQ(Tasks()->screen.cursor_shape.load(), c.shape);
    }
  }
}

}  // namespace
