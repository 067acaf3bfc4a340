#include "core/application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/hook_registry.h"
#include "core/main_menu.h"
#include "core/main_window_handler.h"
#include "core/private_messages.h"
#include "core/system_config.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/icon.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "tests/support/config_env.h"
#include "tests/support/folder_link_flipper.h"
#include "tests/support/game_task_manager_fake.h"
#include "tests/support/ico_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wire_window_message.h"

namespace {

std::vector<std::string> g_teardown_log;

class LoggingSoundDevice : public qnSoundDevice {
 public:
  LoggingSoundDevice() : qnSoundDevice(0, 0) {}
  ~LoggingSoundDevice() override { g_teardown_log.push_back("sound"); }
};

class LoggingTaskManager : public qvrtest::IdleGameTaskManager {
 public:
  ~LoggingTaskManager() override { g_teardown_log.push_back("task manager"); }
  static qnGameTaskManager* Make(pf::HWND, uint32_t, int32_t, int32_t) { return new LoggingTaskManager; }
};

qnOwnedObject Logged(const char* name) {
  return qnOwnedObject(const_cast<char*>(name), [](void* p) { g_teardown_log.push_back(static_cast<const char*>(p)); });
}

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_teardown_log.clear();
    CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir_, dir_.path()));
    ASSERT_NE(g_settings, nullptr);
    TheApplication() = qnApplication{};
  }
  void TearDown() override {
    ReleaseApplicationObjects();
    qnSetTaskManagerFactory(nullptr);
    qnHookRegistry::DestroyInstance();
  }
  qvrtest::TempDir dir_;
};

TEST_F(ApplicationTest, ShutDownReleasesTheObjectsInOrderAndClearsThem) {
  qnApplication& app = TheApplication();
  qnSetTaskManagerFactory(&LoggingTaskManager::Make);
  app.game_loop = new qnGameLoop(0, 60);
  app.game_loop->Start();
  app.task_manager = app.game_loop->task_manager();
  app.display_mode = Logged("display mode");
  app.sound_device = new LoggingSoundDevice;
  app.ime_state = Logged("ime state");
  ReleaseApplicationObjects();
  EXPECT_EQ(g_teardown_log, (std::vector<std::string>{"task manager", "display mode", "sound", "ime state"}));
  EXPECT_EQ(app.game_loop, nullptr);
  EXPECT_EQ(app.task_manager, nullptr);
  EXPECT_EQ(app.sound_device, nullptr);
  EXPECT_EQ(app.display_mode.get(), nullptr);
  EXPECT_EQ(g_settings, nullptr);
  EXPECT_EQ(g_system_config, nullptr);
  ReleaseApplicationObjects();  // a second time finds nothing to release
  EXPECT_EQ(g_teardown_log.size(), 4u);
}

TEST_F(ApplicationTest, SettingsEventBeforeTheGameLoopExistsDoesNothing) {
  qnApplication& app = TheApplication();
  g_settings->window_setmode = 0;
  ApplySettingsChange(&app);  // no game loop, no task manager, no input devices yet
  ApplySettingsChange(nullptr);
  EXPECT_EQ(g_settings->window_setmode, 0);
  EXPECT_FALSE(g_system_config->IsSettingsChanged());

  qnSetTaskManagerFactory(&LoggingTaskManager::Make);
  app.game_loop = new qnGameLoop(0, 60);
  app.game_loop->Start();
  app.task_manager = app.game_loop->task_manager();
  qnInputDevices devices(0);
  app.input_devices = &devices;
  ApplySettingsChange(&app);
  EXPECT_EQ(g_settings->window_setmode, 1);
  EXPECT_TRUE(g_system_config->IsSettingsChanged());
  app.input_devices = nullptr;
}

TEST_F(ApplicationTest, TheShellsSoundDeviceTakesItsFlagsAndReadsStereoItself) {
  g_settings->sound_stereo = 0;
  std::unique_ptr<qnSoundDevice> device(qnCreateSoundDevice(7, qnSoundDevice::kUse3D | qnSoundDevice::kSticky));
  EXPECT_EQ(device->window(), 7u);
  EXPECT_EQ(device->flags(), 0x30u);
  EXPECT_FALSE(device->stereo());
  device->RestoreBuffers();  // nothing is ever lost here
}

TEST_F(ApplicationTest, DebuggerMessageIsRegisteredOnlyWithADebuggerWindow) {
  g_settings->debugger_window = 0;
  EXPECT_EQ(RegisterDebuggerMessages(), 0);
  EXPECT_EQ(TheApplication().debugger_message_id, 0u);
  g_settings->debugger_window = 0x1234;
  EXPECT_EQ(RegisterDebuggerMessages(), 1);
  EXPECT_EQ(TheApplication().debugger_message_id, pf::RegisterWindowMessage("QVR_DEBUG_MESSAGE"));
}

TEST_F(ApplicationTest, ClosingAsksAndOnlyYesRunsTheQuitSequence) {
  pf::FakeWindowServer server;
  qnWindowClassRecord window_class;
  ASSERT_NE(window_class.Register(0), 0);
  qnApplication& app = TheApplication();
  app.main_window = new qnAppWindow;
  const pf::HWND hwnd = app.main_window->Create(pf::RECT{0, 0, 640, 480}, &window_class, nullptr);
  qnHookRegistry::AddHook(hwnd, &app, MainWindowHandler);
  qnSetTaskManagerFactory(&LoggingTaskManager::Make);

  int asked = 0;
  int answer = pf::IDNO;
  pf::SetMessageBoxAnswerer([&](const pf::MessageBoxRequest& r) {
    ++asked;
    EXPECT_EQ(r.caption_utf8, "終了");
    EXPECT_NE(r.text_utf8.find("を終了してよろしいですか？"), std::string::npos);
    return answer;
  });
  // The start-up stages run in order through posted messages (full screen by
  // default: the display change posts 1036 and the desktop redraw 1041).
  pf::PostMessage(hwnd, kMsgSetDisplayMode, 0, 0);
  pf::MSG msg;
  for (int i = 0; i < 8 && pf::PeekMessage(msg, pf::PM_REMOVE); ++i) pf::DispatchMessage(msg);
  ASSERT_NE(app.game_loop, nullptr);
  EXPECT_FALSE(app.game_loop->held());
  EXPECT_TRUE(pf::IsWindowVisible(hwnd));

  pf::SendMessage(hwnd, pf::WM_CLOSE, 0, 0);
  EXPECT_TRUE(pf::IsWindow(hwnd));  // "No": the window stays
  EXPECT_EQ(pf::PeekMessage(msg, pf::PM_NOREMOVE), 0);
  answer = pf::IDYES;
  pf::SendMessage(hwnd, pf::WM_CLOSE, 0, 0);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(app.main_window->RunMessageLoop(), 0);  // 1040, then the window's quit message
  EXPECT_FALSE(pf::IsWindow(hwnd));
  EXPECT_EQ(app.game_loop, nullptr);
  EXPECT_EQ(g_teardown_log, (std::vector<std::string>{"task manager"}));
  EXPECT_TRUE(qnHookRegistry::IsDisabled());
  pf::SetMessageBoxAnswerer(nullptr);
  delete app.main_window;
  app.main_window = nullptr;
  window_class.Unregister();
}

// A first run: no setup.xml, so the settings hold the logical 640 x 480 as
// the current client size while the window opens at SCREEN/width x
// SCREEN/height. The window's real client area becomes the current client
// size, with a menu bar above it or without one.
TEST_F(ApplicationTest, TheWindowsClientAreaBecomesTheCurrentClientSize) {
  pf::FakeWindowServer server;
  qnWindowClassRecord window_class;
  ASSERT_NE(window_class.Register(0), 0);
  struct Case {
    int width, height;
    bool menu;
  };
  for (const Case c : {Case{800, 600, true}, Case{1024, 576, false}, Case{320, 240, true}}) {
    g_settings->screen_v_width = 640;
    g_settings->screen_v_height = 480;
    g_settings->cur_width = 640;
    g_settings->cur_height = 480;
    MainWndMenu menu(&TheApplication());
    qnAppWindow window;
    const pf::HWND hwnd = window.Create(pf::RECT{0, 0, c.width, c.height}, &window_class, c.menu ? &menu : nullptr);
    ASSERT_NE(hwnd, 0);
    StoreClientSize(hwnd);
    EXPECT_EQ(g_settings->cur_width, c.width) << c.width << " x " << c.height;
    EXPECT_EQ(g_settings->cur_height, c.height) << c.width << " x " << c.height;
    EXPECT_EQ(g_settings->screen_v_width, 640) << "the logical screen stays";
  }
  // Something that is no window leaves the size as it is.
  StoreClientSize(0);
  EXPECT_EQ(g_settings->cur_width, 320);
  window_class.Unregister();
}

// The window's icon is the one the game names when it yields one, and the
// program's own (32 x 32) otherwise.
TEST_F(ApplicationTest, TheWindowIconIsTheGamesOrElseTheProgramsOwn) {
  qvrtest::IcoImageLayout small;
  small.width = 16;
  small.height = 16;
  dir_.WriteFile("game.ico", qvrtest::IcoFile({small}));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  struct Case {
    const char* icon;
    int32_t number;
    int width;
  };
  const Case cases[] = {{"", 0, 32}, {"missing.ico", 0, 32}, {"game.ico", 0, 16}, {"game.ico", 1, 32}};
  for (const Case& c : cases) {
    std::strcpy(g_settings->app_icon, c.icon);
    g_settings->app_iconno = c.number;
    const uintptr_t handle = qn::LoadGameIcon();
    ASSERT_NE(pf::FindIcon(handle), nullptr) << c.icon;
    EXPECT_EQ(pf::FindIcon(handle)->width, c.width) << c.icon << " " << c.number;
    pf::DestroyIcon(handle);
  }
  std::filesystem::current_path(previous);
}

// The icon's folder is swapped for a link to an outside folder holding an
// icon of the same name, over and over: the window gets the game's icon or
// the program's own, never the outside one.
TEST_F(ApplicationTest, ALinkSwappedInAfterTheIconsCheckGivesNoIconFromOutside) {
  constexpr int kLoads = 2000;
  qvrtest::IcoImageLayout inside_layout, outside_layout;
  inside_layout.width = inside_layout.height = 16;
  outside_layout.width = outside_layout.height = 48;
  dir_.WriteFile("game/race/game.ico", qvrtest::IcoFile({inside_layout}));
  dir_.WriteFile("outside/game.ico", qvrtest::IcoFile({outside_layout}));
  std::strcpy(g_settings->app_icon, "race\\game.ico");
  g_settings->app_iconno = 0;
  int no_icon = 0;
  const qvrtest::RaceReads reads = qvrtest::ReadWhileFolderLinkFlips(dir_, kLoads, [&no_icon] {
    const uintptr_t handle = qn::LoadGameIcon();
    const auto icon = pf::FindIcon(handle);
    const int width = icon ? icon->width : 0;
    no_icon += icon == nullptr;
    pf::DestroyIcon(handle);
    if (width == 16) return qvrtest::RaceRead::Inside;
    return width == 48 ? qvrtest::RaceRead::Outside : qvrtest::RaceRead::Nothing;
  });
  EXPECT_EQ(no_icon, 0) << "the game always gets an icon, the default one when its own is not read";
  EXPECT_TRUE(reads.race.reached) << reads.race;
  EXPECT_EQ(reads.outside, 0);
  EXPECT_GT(reads.inside, 0);
}

// The real program, started headless in a game folder of its own.
TEST(QvrProgram, StartsHeadlessWritesSetupXmlAndEndsWithZero) {
  qvrtest::TempDir dir;
  dir.WriteFile("game/startup.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document><APP><title>t</title></APP></document>\n");
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path qvr = exe.parent_path().parent_path() / "app" / "qvr";
  ASSERT_TRUE(std::filesystem::exists(qvr)) << qvr;
  const std::string command = "cd '" + dir.Join("game") + "' && HOME='" + dir.path() + "' XDG_DATA_HOME='" +
                              dir.Join("data") + "' XDG_CONFIG_HOME='" + dir.Join("config") +
                              "' QVR_HEADLESS=1 QVR_QUIT_AFTER_FRAMES=30 timeout 120 '" + qvr.string() + "' 2>'" +
                              dir.Join("stderr.txt") + "'";
  const int status = std::system(command.c_str());
  ASSERT_NE(status, -1);
  EXPECT_EQ(status >> 8, 0) << qvrtest::TempDir::ReadFile(dir.Join("stderr.txt"));  // the exit code
  bool setup_written = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (entry.path().filename() == "setup.xml") setup_written = true;
  }
  EXPECT_TRUE(setup_written);
}

// Runs the real program headless in dir/game with the given startup.xml;
// returns its exit code.
int RunQvr(const qvrtest::TempDir& dir) {
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path qvr = exe.parent_path().parent_path() / "app" / "qvr";
  EXPECT_TRUE(std::filesystem::exists(qvr)) << qvr;
  const std::string command = "cd '" + dir.Join("game") + "' && HOME='" + dir.path() + "' XDG_DATA_HOME='" +
                              dir.Join("data") + "' XDG_CONFIG_HOME='" + dir.Join("config") + "' XDG_RUNTIME_DIR='" +
                              dir.Join("run") + "' QVR_HEADLESS=1 QVR_QUIT_AFTER_FRAMES=5 timeout 120 '" +
                              qvr.string() + "' 2>'" + dir.Join("stderr.txt") + "'";
  std::filesystem::create_directories(dir.Join("run"));
  const int status = std::system(command.c_str());
  return status == -1 ? -1 : status >> 8;
}

std::filesystem::path FindFile(const qvrtest::TempDir& dir, const char* name) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (entry.path().filename() == name) return entry.path();
  }
  return {};
}

TEST(QvrProgram, FailedBootShowsItsMessageAndWritesNoSetupXml) {
  qvrtest::TempDir dir;
  // Larger than any display the headless run offers.
  dir.WriteFile("game/startup.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document><APP><title>t</title></APP>"
                "<SCREEN><width>8000</width><height>6000</height></SCREEN></document>\n");
  EXPECT_EQ(RunQvr(dir), 0);
  EXPECT_TRUE(FindFile(dir, "setup.xml").empty());
  EXPECT_NE(qvrtest::TempDir::ReadFile(dir.Join("stderr.txt")).find("8000 x 6000"), std::string::npos)
      << qvrtest::TempDir::ReadFile(dir.Join("stderr.txt"));
}

TEST(QvrProgram, WritesInfoTxtOnlyWhenAsked) {
  qvrtest::TempDir dir;
  dir.WriteFile("game/startup.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document><APP><title>t</title></APP></document>\n");
  ASSERT_EQ(RunQvr(dir), 0);  // WINDOW/out_info is on by default
  const std::filesystem::path setup = FindFile(dir, "setup.xml");
  ASSERT_FALSE(setup.empty());
  const std::filesystem::path info = FindFile(dir, "info.txt");
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.parent_path(), setup.parent_path()) << "beside setup.xml, in the save folder";
  EXPECT_NE(qvrtest::TempDir::ReadFile(info.string()).find("-- DirectX info --\r\nVersion : 8.1\r\n"),
            std::string::npos);

  std::string xml = qvrtest::TempDir::ReadFile(setup.string());
  const std::string on = "<out_info>1</out_info>";
  const size_t at = xml.find(on);
  ASSERT_NE(at, std::string::npos);
  xml.replace(at, on.size(), "<out_info>0</out_info>");
  std::ofstream(setup, std::ios::binary) << xml;
  std::filesystem::remove(info);
  ASSERT_EQ(RunQvr(dir), 0);
  EXPECT_FALSE(std::filesystem::exists(info));
}

}  // namespace
