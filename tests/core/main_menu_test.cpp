// The menu commands through the real main window: the menu object as its
// first callback, the main-window handler behind it, a game loop over a task
// manager that records what reaches the tree and whether the engine lock was
// held then.
#include "core/main_menu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/desktop_open_refusal.h"
#include "core/dialog_services.h"
#include "core/display_mode.h"
#include "core/hook_registry.h"
#include "core/main_window_handler.h"
#include "core/menu_commands.h"
#include "core/private_messages.h"
#include "core/save_folder.h"
#include "core/system_config.h"
#include "core/util_shell.h"
#include "platform/os/registry.h"
#include "platform/os/text_codec.h"
#include "platform/ui/accelerator.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window.h"
#include "tests/support/config_env.h"
#include "tests/support/game_task_manager_fake.h"
#include "tests/support/opener_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wire_window_message.h"
#include "tests/support/working_folder.h"

namespace {

using TreeRequest = qnGameTaskManager::Request;

// What reached the tree: "<request> p2=<p2> locked=<0|1>".
std::mutex g_mutex;
std::vector<std::string> g_requests;
std::vector<std::string> g_captures;  // paths written
qnGameLoop* g_loop = nullptr;

// True when the engine lock is held by some other thread than a fresh one:
// here, by the user-interface thread that sends.
bool EngineLockHeld() {
  return std::async(std::launch::async,
                    [] {
                      const bool got = g_loop->TryLock();
                      if (got) g_loop->Unlock();
                      return !got;
                    })
      .get();
}

class MenuTaskManager : public qvrtest::QuietGameTaskManager {
 public:
  qnCapturedImage CaptureImage() override { return std::make_shared<int>(7); }
  intptr_t SendRequest(Request request, int32_t, intptr_t, intptr_t p2) override {
    const bool locked = EngineLockHeld();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_requests.push_back(std::to_string(static_cast<int>(request)) + " p2=" + std::to_string(p2) +
                         " locked=" + std::to_string(locked ? 1 : 0));
    return 0;
  }
  bool WriteCaptureBmp(const qnCapturedImage& image, const std::string& path) override {
    if (!image) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_captures.push_back(path);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fputs("BM", f);
    std::fclose(f);
    return true;
  }
  static qnGameTaskManager* Make(pf::HWND, uint32_t, int32_t, int32_t) { return new MenuTaskManager; }
};

std::string Req(TreeRequest r, intptr_t p2) {
  return std::to_string(static_cast<int>(r)) + " p2=" + std::to_string(p2) + " locked=1";
}

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvrtest::StubXdgEnvironment(env_, dir_.path());
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_requests.clear();
      g_captures.clear();
    }
    CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir_, dir_.path()));
    ASSERT_NE(g_settings, nullptr);
    std::strcpy(g_settings->app_title, "menu test");
    g_settings->manual_found = 1;
    TheApplication() = qnApplication{};
    server_.SetScreen(1920, 1080, 32);
    ASSERT_NE(window_class_.Register(0), 0);
    qnHookRegistry::CreateInstance();
    qnApplication& app = TheApplication();
    app.menu = new MainWndMenu(&app);
    app.main_window = new qnAppWindow;
    hwnd_ = app.main_window->Create(pf::RECT{0, 0, 640, 480}, &window_class_, app.menu);
    app.main_window->accelerators = pf::FindAcceleratorTable(kMainAccelerators);
    app.input_devices = app.main_window->CreateInputDevices();
    app.main_window->input_devices_copy = &app.input_devices;
    qnHookRegistry::AddHook(hwnd_, &app, MainWindowHandler);
    app.display_mode =
        qnOwnedObject(new qnDisplayMode(640, 480, -1), [](void* p) { delete static_cast<qnDisplayMode*>(p); });
    qnSetTaskManagerFactory(&MenuTaskManager::Make);
    app.game_loop = new qnGameLoop(hwnd_, 60);
    app.game_loop->Start();
    app.task_manager = app.game_loop->task_manager();
    g_loop = app.game_loop;
    ASSERT_NE(app.task_manager, nullptr);
    pf::SetMessageBoxAnswerer([this](const pf::MessageBoxRequest& r) {
      boxes_.push_back(r.caption_utf8 + ": " + r.text_utf8);
      return box_answer_;
    });
    pf::SetShellOpenerForTesting([this](const std::string& path) {
      opened_.push_back(path);
      return open_result_;
    });
  }
  void TearDown() override {
    pf::SetMessageBoxAnswerer(nullptr);
    pf::SetShellOpenerForTesting(nullptr);
    pf::SetDialogAnswerer(nullptr);
    qn::SetDialogServices(nullptr);
    qnApplication& app = TheApplication();
    g_loop = nullptr;
    ReleaseApplicationObjects();
    delete app.main_window;
    app.main_window = nullptr;
    delete app.menu;
    app.menu = nullptr;
    Pump();
    qnSetTaskManagerFactory(nullptr);
    qnHookRegistry::DestroyInstance();
    window_class_.Unregister();
  }
  // Dispatches what was posted; the messages seen, in order.
  std::vector<pf::WindowMessage> Pump() {
    std::vector<pf::WindowMessage> seen;
    pf::MSG msg;
    for (int i = 0; i < 50 && pf::PeekMessage(msg, pf::PM_REMOVE); ++i) {
      seen.push_back(msg.message);
      pf::DispatchMessage(msg);
    }
    return seen;
  }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_requests;
  }
  pf::LRESULT Command(uint16_t command) { return TheApplication().menu->OnMessage(hwnd_, pf::WM_COMMAND, command, 0); }

  qvrtest::TempDir dir_;
  qvrtest::ScopedEnv env_;
  pf::FakeWindowServer server_;
  qnWindowClassRecord window_class_;
  pf::HWND hwnd_ = 0;
  std::vector<std::string> boxes_;
  int box_answer_ = pf::IDYES;
  std::vector<std::string> opened_;
  int open_result_ = pf::kShellOpened;
};

TEST_F(MainMenuTest, TheMenuFollowsTheDebugFlagAndTheManual) {
  struct Case {
    int32_t debug;
    int32_t manual;
    bool debug_menu;
    bool has_manual;
  };
  const Case cases[] = {{0, 0, false, false}, {0, 1, false, true}, {1, 0, true, false}, {1, 1, true, true}};
  for (const Case& c : cases) {
    g_settings->debug_mode = c.debug;
    g_settings->manual_found = c.manual;
    MainWndMenu menu(&TheApplication());
    EXPECT_EQ(pf::GetMenuState(menu.menu(), kCmdCapture) != pf::kNoMenuItem, c.debug_menu) << c.debug;
    EXPECT_EQ(pf::GetMenuState(menu.menu(), kCmdSaveFolderSetting) != pf::kNoMenuItem, c.debug_menu) << c.debug;
    EXPECT_EQ(pf::GetMenuState(menu.menu(), kCmdOnlineManual) != pf::kNoMenuItem, c.has_manual) << c.manual;
  }
  // The window shows the menu object's menu.
  EXPECT_EQ(pf::GetMenu(hwnd_), TheApplication().menu->menu());
}

TEST_F(MainMenuTest, CommandsThatReachTheTreeDoSoUnderTheEngineLock) {
  struct Case {
    uint16_t command;
    pf::LRESULT result;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {kCmdResetMessageWindow, 0, {Req(TreeRequest::kResetMessageWindow, 0)}},
      {kCmdMessageList, 0, {Req(TreeRequest::kShowMessageList, 1)}},
      {kCmdSceneList, 0, {Req(TreeRequest::kShowSceneList, 1)}},
      {kCmdReturnToTitle, 0, {Req(TreeRequest::kReturnToTitle, 0)}},
      {kCmdSaveAllImages, 0, {}},
      {12345, 0, {}},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_requests.clear();
    }
    EXPECT_EQ(Command(c.command), c.result) << c.command;
    EXPECT_EQ(Requests(), c.requests) << c.command;
  }
}

TEST_F(MainMenuTest, ReturnToTitleAsksFirst) {
  box_answer_ = pf::IDNO;
  EXPECT_EQ(Command(kCmdReturnToTitle), 0);
  EXPECT_TRUE(Requests().empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "タイトル画面に戻る: タイトル画面に戻ってよろしいですか？");
}

TEST_F(MainMenuTest, FullScreenAndBackThroughTheMainWindow) {
  qnApplication& app = TheApplication();
  app.main_window->Show();
  // By the view menu's two commands, and by Alt+Enter's one both ways.
  const std::pair<uint16_t, uint16_t> ways[] = {{kCmdFullScreen, kCmdWindowed},
                                                {kCmdToggleFullScreen, kCmdToggleFullScreen}};
  for (const auto& [enter, leave] : ways) {
    SCOPED_TRACE(enter);
    EXPECT_EQ(Command(enter), 0);
    Pump();
    EXPECT_EQ(g_settings->window_fullscreen, 1);
    EXPECT_EQ(app.main_window->full_screen_active, 1);
    EXPECT_TRUE(server_.State(hwnd_).popup);
    EXPECT_FALSE(server_.State(hwnd_).menu_bar);
    EXPECT_EQ(pf::GetSystemMetrics(pf::SM_CXSCREEN), 640);

    EXPECT_EQ(Command(leave), 0);
    Pump();
    EXPECT_EQ(g_settings->window_fullscreen, 0);
    EXPECT_EQ(app.main_window->full_screen_active, 0);
    EXPECT_FALSE(server_.State(hwnd_).popup);
    EXPECT_TRUE(server_.State(hwnd_).menu_bar);
    EXPECT_EQ(pf::GetForegroundWindow(), hwnd_);
    pf::RECT client;
    pf::GetClientRect(hwnd_, client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
  }
}

// Back from full screen the window stands where it stood, at its size and
// with its menu bar, by the menu's window command and when the window
// manager takes its full screen off (a restore that no minimise came
// before, which the engine takes for the window command).
TEST_F(MainMenuTest, BackFromFullScreenTheWindowStandsWhereItStood) {
  qnApplication& app = TheApplication();
  app.main_window->Show();
  // Where the player put it, away from the centre it started at.
  ASSERT_TRUE(pf::SetWindowPos(hwnd_, 300, 200, 0, 0, pf::SWP_NOSIZE | pf::SWP_NOZORDER));
  pf::RECT before;
  ASSERT_TRUE(pf::GetWindowRect(hwnd_, before));
  for (const bool by_window_manager : {false, true}) {
    SCOPED_TRACE(by_window_manager ? "the window manager's restore" : "the window command");
    Command(kCmdFullScreen);
    Pump();
    ASSERT_EQ(app.main_window->full_screen_active, 1);
    if (by_window_manager) {
      pf::SendMessage(hwnd_, pf::WM_SYSCOMMAND, pf::SC_RESTORE, 0);
    } else {
      Command(kCmdWindowed);
    }
    Pump();
    EXPECT_EQ(g_settings->window_fullscreen, 0);
    EXPECT_EQ(app.main_window->full_screen_active, 0);
    EXPECT_FALSE(static_cast<qnDisplayMode*>(app.display_mode.get())->active());
    const pf::NativeWindowState shown = server_.State(hwnd_);
    EXPECT_FALSE(shown.popup);
    EXPECT_TRUE(shown.menu_bar);
    EXPECT_EQ(shown.window_rect.left, before.left);
    EXPECT_EQ(shown.window_rect.top, before.top);
    EXPECT_EQ(shown.window_rect.width(), before.width());
    EXPECT_EQ(shown.window_rect.height(), before.height());
  }
}

// A minimise and its restore may both wait in the queue before the engine
// carries out the minimise: the restore is still the way back from the
// minimise, into full screen again, and not the window manager's.
TEST_F(MainMenuTest, ARestoreRightAfterAMinimiseTakesFullScreenAgain) {
  qnApplication& app = TheApplication();
  app.main_window->Show();
  Command(kCmdFullScreen);
  Pump();
  pf::SendMessage(hwnd_, pf::WM_SYSCOMMAND, pf::SC_MINIMIZE, 0);
  pf::SendMessage(hwnd_, pf::WM_SYSCOMMAND, pf::SC_RESTORE, 0);
  Pump();
  EXPECT_EQ(g_settings->window_fullscreen, 1);
  EXPECT_TRUE(static_cast<qnDisplayMode*>(app.display_mode.get())->active());
  EXPECT_EQ(app.main_window->full_screen_active, 1);
}

// Where the view menu's two commands are greyed, Alt+Enter changes nothing
// either.
TEST_F(MainMenuTest, AltEnterKeepsADisplayThatCannotSwitch) {
  qnApplication& app = TheApplication();
  app.main_window->Show();
  server_.SetScreen(640, 480, 32);  // no larger than the game
  app.display_mode =
      qnOwnedObject(new qnDisplayMode(640, 480, -1), [](void* p) { delete static_cast<qnDisplayMode*>(p); });
  g_settings->window_fullscreen = 0;
  EXPECT_EQ(Command(kCmdToggleFullScreen), 0);
  Pump();
  EXPECT_EQ(g_settings->window_fullscreen, 0);
  EXPECT_FALSE(static_cast<qnDisplayMode*>(app.display_mode.get())->active());
}

TEST_F(MainMenuTest, ThePopupMenuComesWithTheTopRowOverFullScreen) {
  qnApplication& app = TheApplication();
  app.main_window->Show();
  Command(kCmdFullScreen);
  Pump();
  ASSERT_NE(app.main_window->popup_menu, nullptr);
  const pf::HWND popup = app.main_window->popup_menu->window();
  ASSERT_NE(popup, 0u);
  EXPECT_EQ(pf::GetMenu(popup), app.menu->menu());
  struct Move {
    int y;
    bool shown;
  };
  // A move over the shown popup's rows that still reaches the window came
  // before the popup took the pointer: the popup stays; below them it goes.
  const Move moves[] = {{5, false},
                        {0, true},
                        {0, true},
                        {5, true},
                        {pf::kMenuBarHeight - 1, true},
                        {40, false},
                        {0, true},
                        {pf::kMenuBarHeight, false}};
  for (const Move& m : moves) {
    pf::SendMessage(hwnd_, pf::WM_MOUSEMOVE, 0, pf::MAKELPARAM(100, m.y));
    EXPECT_EQ(pf::IsWindowVisible(popup), m.shown) << m.y;
    EXPECT_EQ(app.main_window->popup_shown, m.shown ? 1 : 0) << m.y;
  }
  // A command chosen in the popup reaches the main window's menu.
  pf::SendMessage(hwnd_, pf::WM_MOUSEMOVE, 0, pf::MAKELPARAM(100, 0));
  ASSERT_TRUE(pf::ChooseMenuCommand(popup, kCmdWindowed));
  Pump();
  Pump();
  EXPECT_EQ(g_settings->window_fullscreen, 0);
  EXPECT_EQ(app.main_window->full_screen_active, 0);
  EXPECT_FALSE(pf::IsWindowVisible(popup));
  // Losing the activation hides it too.
  pf::ShowWindow(popup, pf::SW_SHOW);
  pf::SendMessage(popup, pf::WM_ACTIVATE, pf::WA_INACTIVE, 0);
  EXPECT_FALSE(pf::IsWindowVisible(popup));
}

TEST_F(MainMenuTest, AcceleratorsCloseMinimiseOrSwitchToFullScreen) {
  const pf::AcceleratorTable* table = TheApplication().main_window->accelerators;
  ASSERT_NE(table, nullptr);
  struct Case {
    int key;
    pf::WindowMessage posted;  // the first message the command posts (WM_NULL: none)
  };
  // Alt+Enter's full screen changes the display, which has the desktop redrawn.
  const Case cases[] = {
      {pf::VK_F1 + 3, pf::WM_CLOSE}, {pf::VK_F1, pf::WM_SYSCOMMAND}, {pf::VK_RETURN, kMsgRedrawDesktop}};
  box_answer_ = pf::IDNO;  // the close question keeps the game
  pf::SetHeldModifiers(pf::Accelerator::kAlt);
  for (const Case& c : cases) {
    Pump();
    pf::MSG key;
    key.hwnd = hwnd_;
    key.message = pf::WM_SYSKEYDOWN;
    key.wParam = static_cast<pf::WPARAM>(c.key);
    ASSERT_TRUE(pf::TranslateAccelerator(hwnd_, *table, key)) << c.key;
    pf::MSG posted;
    const bool any = pf::PeekMessage(posted, pf::PM_NOREMOVE) != 0;
    EXPECT_EQ(any ? posted.message : pf::WM_NULL, c.posted) << c.key;
  }
  pf::SetHeldModifiers(0);
  // Alt+F4's close asks the close question; Alt+F1 minimises.
  box_answer_ = pf::IDNO;
  Pump();
  pf::MSG key;
  key.hwnd = hwnd_;
  key.message = pf::WM_SYSKEYDOWN;
  key.wParam = pf::VK_F1 + 3;
  pf::SetHeldModifiers(pf::Accelerator::kAlt);
  pf::TranslateAccelerator(hwnd_, *table, key);
  key.wParam = pf::VK_F1;
  pf::TranslateAccelerator(hwnd_, *table, key);
  pf::SetHeldModifiers(0);
  const std::vector<pf::WindowMessage> seen = Pump();
  EXPECT_NE(std::find(seen.begin(), seen.end(), kMsgMinimised), seen.end());
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find("を終了してよろしいですか？"), std::string::npos);
}

TEST_F(MainMenuTest, MessagesGreyReturnToTitleAndOpenTheSheet) {
  const pf::HMENU menu = TheApplication().menu->menu();
  pf::SendMessage(hwnd_, kMsgEnableReturnToTitle, 0, 0);
  EXPECT_EQ(pf::GetMenuState(menu, kCmdReturnToTitle), pf::MF_GRAYED | pf::MF_DISABLED);
  EXPECT_FALSE(pf::ChooseMenuCommand(hwnd_, kCmdReturnToTitle));
  pf::SendMessage(hwnd_, kMsgEnableReturnToTitle, 0, 1);
  EXPECT_EQ(pf::GetMenuState(menu, kCmdReturnToTitle), 0u);
  EXPECT_TRUE(pf::ChooseMenuCommand(hwnd_, kCmdReturnToTitle));
  Pump();
  EXPECT_EQ(Requests(), std::vector<std::string>{Req(TreeRequest::kReturnToTitle, 0)});
}

// A script that changes the debug-mode flag has the window rebuild its menu
// (1126): the debug menu comes and goes, the window and its popup show the
// new one, and its commands still reach the dispatcher. A display that cannot
// switch keeps full screen and window greyed in the new menu too.
TEST_F(MainMenuTest, TheMenuIsRebuiltForTheDebugFlagAndKeepsTheDisplaysGreying) {
  qnApplication& app = TheApplication();
  struct Case {
    int32_t debug;
    bool fixed_display;
  };
  const Case cases[] = {{1, false}, {0, false}, {1, true}};
  for (const Case& c : cases) {
    if (c.fixed_display) {
      server_.SetScreen(640, 480, 32);  // no larger than the game
      app.display_mode =
          qnOwnedObject(new qnDisplayMode(640, 480, -1), [](void* p) { delete static_cast<qnDisplayMode*>(p); });
    }
    g_settings->debug_mode = c.debug;
    pf::PostMessage(hwnd_, kMsgRebuildMenu, 0, 0);
    Pump();
    const pf::HMENU menu = app.menu->menu();
    EXPECT_EQ(pf::GetMenu(hwnd_), menu) << c.debug;
    EXPECT_EQ(pf::GetMenuState(menu, kCmdCapture) != pf::kNoMenuItem, c.debug != 0) << c.debug;
    for (const uint16_t command : {kCmdFullScreen, kCmdWindowed}) {
      EXPECT_EQ(pf::GetMenuState(menu, command), c.fixed_display ? pf::MF_GRAYED | pf::MF_DISABLED : 0u) << command;
    }
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_requests.clear();
    }
    ASSERT_TRUE(pf::ChooseMenuCommand(hwnd_, kCmdResetMessageWindow)) << c.debug;
    Pump();
    EXPECT_EQ(Requests(), std::vector<std::string>{Req(TreeRequest::kResetMessageWindow, 0)}) << c.debug;
  }
}

int g_sheet_runs = 0;
int32_t g_volume_seen = -1;

TEST_F(MainMenuTest, TheSheetWorksOnAFreshCopyAndItsApplyIsSaved) {
  qnDialogServices services;
  services.run_settings_sheet = [](qnApplication*, pf::HWND) {
    ++g_sheet_runs;
    g_volume_seen = qn::DialogState().working.sound.vol_bgm;
    qn::DialogState().working.effect.speed = 2;
    qn::ApplyDialogSettings();
  };
  qn::SetDialogServices(&services);
  g_sheet_runs = 0;
  // The copy of start-up, then a script changes a volume: the sheet sees the
  // change and keeps it.
  qn::CopySettingsForDialogs(&TheApplication());
  g_settings->sound.vol_bgm = 37;
  g_settings->window_setmode = 0;
  g_system_config->ClearSettingsChanged();
  EXPECT_EQ(Command(kCmdSettingsSheet), 0);
  EXPECT_EQ(g_sheet_runs, 1);
  EXPECT_EQ(g_volume_seen, 37);
  EXPECT_EQ(g_settings->sound.vol_bgm, 37);
  EXPECT_EQ(g_settings->effect.speed, 2);
  EXPECT_EQ(g_settings->window_setmode, 1);
  EXPECT_TRUE(g_system_config->IsSettingsChanged());
  EXPECT_TRUE(std::filesystem::exists(g_system_config->SetupFilePath()));
  // Message 1125 opens it as well.
  pf::SendMessage(hwnd_, kMsgOpenSettingsSheet, 0, 0);
  EXPECT_EQ(g_sheet_runs, 2);
}

TEST_F(MainMenuTest, ShellCommandsOpenTheSaveFolderReportAndManual) {
  std::strcpy(g_settings->manual_path, "manual.html");
  dir_.WriteFile("game/manual.html", "<p>the manual</p>");
  qvrtest::WorkingFolder game;
  game.Enter(dir_.Join("game"));
  std::string save_folder = pf::SjisToUtf8Lossy(g_settings->folder_save);
  std::replace(save_folder.begin(), save_folder.end(), '\\', '/');
  EXPECT_EQ(Command(kCmdOpenSaveFolder), 0);
  EXPECT_EQ(Command(kCmdOpenSystemReport), 0);
  EXPECT_TRUE(boxes_.empty());
  g_settings->window_fullscreen = 1;
  EXPECT_EQ(Command(kCmdOnlineManual), 0);
  EXPECT_EQ(g_settings->window_fullscreen, 0);  // the manual is read on the desktop
  ASSERT_EQ(opened_.size(), 3u);
  EXPECT_EQ(opened_[0], save_folder);
  EXPECT_EQ(opened_[1], save_folder + "/info.txt");
  EXPECT_NE(opened_[2].find("manual.html"), std::string::npos);
  // A report that cannot be opened is told; the folder's failure is not.
  open_result_ = pf::kShellFileNotFound;
  Command(kCmdOpenSaveFolder);
  EXPECT_TRUE(boxes_.empty());
  Command(kCmdOpenSystemReport);
  EXPECT_EQ(boxes_.size(), 1u);
  game.Leave();
}

// A save folder whose base the engine's text names by the stand-in (a data
// folder with a letter outside Shift-JIS) is opened where it lies: its
// engine name is mapped through its place, never followed as a path.
TEST_F(MainMenuTest, TheSaveFolderIsOpenedWhereItLiesWhateverItsEngineName) {
  qnConfigEnvironment machine = qvrtest::ConfigEnvironmentIn(dir_, dir_.path());
  machine.app_data = dir_.Join("josé/.local/share");
  CreateSystemConfig(machine);
  ASSERT_EQ(std::string(g_settings->folder_save).rfind(qn::kSaveRootStandIn, 0), 0u) << g_settings->folder_save;
  EXPECT_EQ(Command(kCmdOpenSaveFolder), 0);
  EXPECT_EQ(Command(kCmdOpenSystemReport), 0);
  const std::string folder = dir_.Join("josé/.local/share/qvr/saves/ぬえかさとら/qvr");
  EXPECT_EQ(opened_, (std::vector<std::string>{folder, folder + "/info.txt"}));
  EXPECT_TRUE(boxes_.empty());
}

// A manual that the game's settings name outside its folder, or that is no
// document, is never handed to the opener: a box and the console say why.
// The kind is judged by the name the file has on disk, the one the opener
// would get, however the settings spell it (a separator or "." at its end,
// another letter case), and by its first bytes and mode.
TEST_F(MainMenuTest, AManualOutsideTheGameOrNoDocumentIsRefusedInABox) {
  using qn::OpenRefusal;
  dir_.WriteFile("outside/secret.html", "<p>secret</p>");
  dir_.WriteFile("game/script.html", "#!/bin/sh\necho started\n");
  dir_.WriteFile("game/pe.html", std::string(qvrtest::kPeHead));
  dir_.WriteFile("game/elf.html", std::string(qvrtest::kElfHead));
  dir_.WriteFile("game/bom.txt", std::string(qvrtest::kShebangBehindBom));
  dir_.WriteFile("game/setup.exe", "plain bytes");
  dir_.WriteFile("game/evil.desktop", std::string(qvrtest::kDesktopEntry));
  dir_.WriteFile("game/run.sh", "echo started\n");
  dir_.WriteFile("game/run.sh.", "echo started\n");
  dir_.WriteFile("game/run.sh ", "echo started\n");
  dir_.WriteFile("game/update.deb", std::string(qvrtest::kDebHead));
  dir_.WriteFile("game/game.flatpakref", std::string(qvrtest::kFlatpakRef));
  std::filesystem::permissions(dir_.WriteFile("game/tool.txt", "echo started\n"), std::filesystem::perms::owner_all);
  dir_.WriteFile("game/docs/manual.html", "<p>the manual</p>");
  std::filesystem::create_symlink(dir_.Join("outside/secret.html"), dir_.Join("game/linked.html"));
  std::filesystem::create_directory_symlink(dir_.Join("outside"), dir_.Join("game/linked"));
  const struct {
    std::string manual;
    OpenRefusal why;
  } cases[] = {
      {dir_.Join("outside/secret.html"), OpenRefusal::kOutsideTheGame},
      {"C:\\secret.html", OpenRefusal::kOutsideTheGame},
      {"\\secret.html", OpenRefusal::kOutsideTheGame},
      {"docs\\..\\..\\outside\\secret.html", OpenRefusal::kOutsideTheGame},
      {"file:///etc/hostname", OpenRefusal::kOutsideTheGame},
      {"linked.html", OpenRefusal::kOutsideTheGame},
      {"linked\\secret.html", OpenRefusal::kOutsideTheGame},
      {"setup.exe", OpenRefusal::kProgram},
      {"setup.exe\\", OpenRefusal::kProgram},
      {"script.html", OpenRefusal::kProgram},
      {"pe.html", OpenRefusal::kProgram},
      {"elf.html", OpenRefusal::kProgram},
      {"bom.txt", OpenRefusal::kProgram},
      {"evil.desktop\\", OpenRefusal::kProgram},
      {"evil.desktop/", OpenRefusal::kProgram},
      {"evil.desktop\\.", OpenRefusal::kProgram},
      {"Evil.Desktop\\", OpenRefusal::kProgram},
      {"run.sh\\", OpenRefusal::kProgram},
      {"run.sh.", OpenRefusal::kProgram},
      {"run.sh ", OpenRefusal::kProgram},
      {"tool.txt", OpenRefusal::kExecutableFile},
      {"update.deb", OpenRefusal::kNoDocument},
      {"game.flatpakref", OpenRefusal::kNoDocument},
      {"docs\x01.html", OpenRefusal::kControlCharacters},
  };
  qvrtest::WorkingFolder game;
  game.Enter(dir_.Join("game"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.manual);
    boxes_.clear();
    opened_.clear();
    std::strcpy(g_settings->manual_path, c.manual.c_str());
    testing::internal::CaptureStderr();
    Command(kCmdOnlineManual);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(boxes_, std::vector<std::string>{"エラー: " + qn::OpenRefusalBoxText(qn::OpenSubject::kManual, c.why)});
    EXPECT_NE(console.find(std::string("qvr: the manual is not opened: ") + qn::OpenRefusalWords(c.why)),
              std::string::npos)
        << console;
  }
  // The game's own manual, in a folder of it, still opens.
  boxes_.clear();
  std::strcpy(g_settings->manual_path, "DOCS\\Manual.html");
  Command(kCmdOnlineManual);
  EXPECT_TRUE(boxes_.empty());
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], "./docs/manual.html");
  game.Leave();
}

// The desktop's opener that cannot start because it is not installed is
// named on the console and in a box, by each command that opens with it;
// where the opener is there and failed otherwise, the report keeps the plain
// box and the folder and the manual stay silent, as they always were.
TEST_F(MainMenuTest, AMissingOpenerIsNamedOnTheConsoleAndInABox) {
  std::strcpy(g_settings->manual_path, "manual.html");
  dir_.WriteFile("game/manual.html", "<p>the manual</p>");
  qvrtest::WorkingFolder game;
  game.Enter(dir_.Join("game"));
  const std::string opener_folder = dir_.Join("with_opener");
  const std::string opener = dir_.WriteFile("with_opener/xdg-open", "#!/bin/sh\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(dir_.Join("without_opener"));
  const char* old_path = std::getenv("PATH");
  const std::string kept_path = old_path ? old_path : "";
  auto restore_path = [&] { old_path ? setenv("PATH", kept_path.c_str(), 1) : unsetenv("PATH"); };
  const std::string not_started = pf::SjisToUtf8Lossy(qn::GetShellExecuteErrorText(pf::kShellNoOpener));
  const std::string missing =
      " cannot be opened: the program xdg-open is not installed (it comes with the package "
      "xdg-utils)";
  // The box in Japanese: what was not opened, which program is missing and
  // which package brings it.
  const std::string missing_for_player =
      "を開けません。\nファイルやフォルダを開くプログラム xdg-open がインストールされていません。\nパッケージ "
      "xdg-utils をインストールしてください。";
  struct Case {
    const char* what;
    std::string path;
    uint16_t command;
    std::string console;  // "" for nothing
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"folder, opener missing",
       dir_.Join("without_opener") + ":" + dir_.Join("nowhere"),
       kCmdOpenSaveFolder,
       "qvr: the save folder" + missing + "\n",
       {"エラー: セーブフォルダ" + missing_for_player}},
      {"report, opener missing",
       dir_.Join("without_opener"),
       kCmdOpenSystemReport,
       "qvr: info.txt" + missing + "\n",
       {"エラー: info.txt" + missing_for_player}},
      {"manual, opener missing",
       dir_.Join("without_opener"),
       kCmdOnlineManual,
       "qvr: the manual" + missing + "\n",
       {"エラー: マニュアル" + missing_for_player}},
      {"folder, opener there", opener_folder, kCmdOpenSaveFolder, "", {}},
      {"report, opener there", "/nowhere:" + opener_folder, kCmdOpenSystemReport, "", {"エラー: " + not_started}},
      {"manual, opener there", opener_folder, kCmdOnlineManual, "", {}},
  };
  open_result_ = pf::kShellNoOpener;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    setenv("PATH", c.path.c_str(), 1);
    testing::internal::CaptureStderr();
    Command(c.command);
    const std::string printed = testing::internal::GetCapturedStderr();
    restore_path();
    // The console's own lines; every box is printed as well (its text on
    // lines of their own), and the boxes are checked below.
    std::string console;
    for (size_t at = 0, end = 0; at < printed.size(); at = end + 1) {
      end = std::min(printed.find('\n', at), printed.size());
      const std::string line = printed.substr(at, end - at);
      if (line.rfind("qvr: ", 0) == 0 && line.rfind("qvr: message box ", 0) != 0) console += line + "\n";
    }
    EXPECT_EQ(console, c.console);
    EXPECT_EQ(boxes_, c.boxes);
  }
  game.Leave();
}

TEST_F(MainMenuTest, DialogCommandsAndTheVolumeControlAnswerOne) {
  static int versions = 0, infos = 0;
  versions = infos = 0;
  qnDialogServices services;
  services.show_version = [](qnApplication*, pf::HWND) { ++versions; };
  services.show_system_info = [](qnApplication*, pf::HWND) { ++infos; };
  qn::SetDialogServices(&services);
  EXPECT_EQ(Command(kCmdVersion), 1);
  EXPECT_EQ(Command(kCmdSystemInfo), 1);
  EXPECT_EQ(Command(kCmdVolumeControl), 1);
  EXPECT_EQ(versions, 1);
  EXPECT_EQ(infos, 1);
  EXPECT_EQ(Command(kCmdQuitGame), 1);
  pf::MSG posted;
  ASSERT_TRUE(pf::PeekMessage(posted, pf::PM_NOREMOVE));
  EXPECT_EQ(posted.message, pf::WM_CLOSE);
  EXPECT_EQ(Command(kCmdMinimise), 0);
}

TEST_F(MainMenuTest, CapturesTakeTheFirstFreeNumberAndNeverWriteOver) {
  const std::string old = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  EXPECT_EQ(Command(kCmdCapture), 0);
  EXPECT_EQ(Command(kCmdCapture), 0);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    EXPECT_EQ(g_captures, (std::vector<std::string>{"cap0000.bmp", "cap0001.bmp"}));
    g_captures.clear();
  }
  // A gap is filled first.
  std::filesystem::remove("cap0000.bmp");
  EXPECT_TRUE(qn::CaptureScreenToFile(&TheApplication()));
  // With every number taken nothing is written, and cap9999.bmp is kept.
  for (int n = 0; n <= 9999; ++n) {
    char name[16];
    std::snprintf(name, sizeof(name), "cap%04d.bmp", n);
    if (!std::filesystem::exists(name)) dir_.WriteFile(name, "old");
  }
  EXPECT_FALSE(qn::CaptureScreenToFile(&TheApplication()));
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir_.Join("cap9999.bmp")), "old");
  std::filesystem::current_path(old);
  std::lock_guard<std::mutex> lock(g_mutex);
  EXPECT_EQ(g_captures, std::vector<std::string>{"cap0000.bmp"});
}

}  // namespace
