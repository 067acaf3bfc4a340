// The main window's handler after start-up: display changes, the ends of the
// game (close, the script's quit, the session's end), minimising and
// restoring in full screen, the maker's web page and the menu rebuilt.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/app_window.h"
#include "core/desktop_open_refusal.h"
#include "core/display_mode.h"
#include "core/main_window_desktop.h"
#include "core/menu_commands.h"
#include "core/popup_menu_window.h"
#include "core/text_field.h"
#include "platform/os/text_codec.h"
#include "platform/ui/icon.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window.h"
#include "tests/core/main_window_fixture.h"

namespace {

class MainWindowMessagesTest : public mainwindowtest::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    g_settings->screen_width = 640;
    g_settings->screen_height = 480;
    std::strcpy(g_settings->app_title, "game");
  }
  int DisplayChanges() const { return Tasks()->display_changes.load(); }
};

TEST_F(MainWindowMessagesTest, DisplayChangeSetsTheScreenAndReachesTheTree) {
  // Before the engine started there is no screen and no tree to tell.
  pf::SendMessage(hwnd_, pf::WM_DISPLAYCHANGE, 32, pf::MAKELPARAM(1920, 1080));
  Pump();
  RunStartUp();
  qvrtest::RecordingGameScreen& screen = Tasks()->screen;
  EXPECT_EQ(screen.wide.load(), 0);  // the window's style at the engine stage
  EXPECT_EQ(DisplayChanges(), 0);
  struct Case {
    int width, height;
    int wide;
  };
  const Case cases[] = {{640, 480, 1}, {1920, 1080, 0}, {640, 1080, 0}, {640, 480, 1}};
  int changes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    pf::SendMessage(hwnd_, pf::WM_DISPLAYCHANGE, 32, pf::MAKELPARAM(c.width, c.height));
    EXPECT_EQ(screen.wide.load(), c.wide);
    ++changes;
    // The game thread broadcasts task message 17 at its next frame.
    EXPECT_TRUE(PumpUntil([&] { return DisplayChanges() == changes; }));
  }
  pf::SendMessage(hwnd_, pf::WM_DISPLAYCHANGE, 32, pf::MAKELPARAM(1920, 1080));
  const std::vector<pf::WindowMessage> seen = Pump();
  EXPECT_NE(std::find(seen.begin(), seen.end(), kMsgRedrawDesktop), seen.end());
}

// Every end that does not ask again stops the drawing at once and runs the
// quit sequence; a close the player refuses changes nothing.
TEST_F(MainWindowMessagesTest, EndsOfTheGameSuspendTheScreenBeforeTheQuit) {
  struct Case {
    const char* name;
    pf::WindowMessage message;
    pf::WPARAM wParam;
    int answer;
    size_t boxes;
    bool quits;
  };
  const Case cases[] = {
      {"close refused", pf::WM_CLOSE, 0, pf::IDNO, 1, false},
      {"close confirmed", pf::WM_CLOSE, 0, pf::IDYES, 1, true},
      {"the script's quit", kMsgQuitFromScript, 0, pf::IDNO, 0, true},
      {"the session's end", pf::WM_ENDSESSION, 1, pf::IDNO, 0, true},
      {"a session that goes on", pf::WM_ENDSESSION, 0, pf::IDNO, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    RunStartUp();
    int asked = 0;
    pf::SetMessageBoxAnswerer([&](const pf::MessageBoxRequest&) {
      ++asked;
      return c.answer;
    });
    qvrtest::RecordingGameScreen& screen = Tasks()->screen;
    pf::SendMessage(hwnd_, c.message, c.wParam, 0);
    EXPECT_EQ(static_cast<size_t>(asked), c.boxes);
    // Suspended before the quit message is even taken.
    EXPECT_EQ(screen.suspended.load(), c.quits);
    Pump();
    EXPECT_EQ(TheApplication().game_loop == nullptr, c.quits);
    EXPECT_EQ(pf::IsWindow(hwnd_), !c.quits);
  }
}

// A game in full screen leaves it when minimised and takes it again when
// restored; each switch is a display change the tree hears of.
TEST_F(MainWindowMessagesTest, MinimiseLeavesFullScreenAndRestoreTakesItAgain) {
  g_settings->window_mode = 1;
  g_settings->window_fullscreen = 1;
  RunStartUp();
  qnDisplayMode* display = DisplayModeOf(TheApplication());
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display->IsGameMode(), 1);
  EXPECT_EQ(Tasks()->screen.wide.load(), 1);

  pf::SendMessage(hwnd_, pf::WM_SYSCOMMAND, pf::SC_MINIMIZE, 0);
  Pump();
  EXPECT_EQ(display->IsGameMode(), 0);
  EXPECT_EQ(Tasks()->screen.wide.load(), 0);
  EXPECT_TRUE(PumpUntil([&] { return DisplayChanges() == 1; }));

  pf::SendMessage(hwnd_, pf::WM_SYSCOMMAND, pf::SC_RESTORE, 0);
  Pump();
  EXPECT_EQ(display->IsGameMode(), 1);
  EXPECT_EQ(Tasks()->screen.wide.load(), 1);
  EXPECT_TRUE(PumpUntil([&] { return DisplayChanges() == 2; }));
  EXPECT_EQ(pf::GetForegroundWindow(), hwnd_);

  // The player chose the window meanwhile: a restore stays windowed.
  pf::SendMessage(hwnd_, pf::WM_SYSCOMMAND, pf::SC_MINIMIZE, 0);
  Pump();
  g_settings->window_fullscreen = 0;
  pf::SendMessage(hwnd_, pf::WM_SYSCOMMAND, pf::SC_RESTORE, 0);
  Pump();
  EXPECT_EQ(display->IsGameMode(), 0);
}

// Minimised with the camouflage on, the window looks like a text editor's
// (its page icon and title) and leaves full screen; restored, it takes back
// the program's icon 103 and the game's title, returns to full screen and
// hides the popup menu window that full screen had shown.
TEST_F(MainWindowMessagesTest, CamouflageWhileMinimisedAndBackOnRestore) {
  g_settings->window_mode = 1;
  g_settings->window_fullscreen = 1;
  g_settings->general_camouflage = 1;
  RunStartUp();
  qnApplication& app = TheApplication();
  qnDisplayMode* display = DisplayModeOf(app);
  ASSERT_EQ(display->IsGameMode(), 1);
  pf::SetWindowText(hwnd_, "game");
  pf::SendMessage(hwnd_, pf::WM_SYSCOMMAND, pf::SC_MINIMIZE, 0);
  Pump();
  EXPECT_EQ(app.camouflage_active, 1);
  EXPECT_EQ(pf::GetWindowText(hwnd_), pf::Utf8ToSjisLossy("無題 - メモ帳"));
  const std::shared_ptr<const pf::IconImage> page = pf::FindIcon(pf::GetWindowIcon(hwnd_));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->width, 16);
  EXPECT_EQ(display->IsGameMode(), 0) << "full screen left";

  // The popup menu window comes with a menu object; this window has none.
  app.main_window->popup_menu = new qnPopupMenuWindow(hwnd_, 0);
  ASSERT_EQ(app.main_window->popup_menu->Create(), 1);
  app.main_window->popup_menu->Show(true);
  ASSERT_TRUE(pf::IsWindowVisible(app.main_window->popup_menu->window()));
  app.main_window->popup_shown = 1;
  pf::SendMessage(hwnd_, pf::WM_SYSCOMMAND, pf::SC_RESTORE, 0);
  Pump();
  EXPECT_EQ(app.camouflage_active, 0);
  EXPECT_EQ(pf::GetWindowText(hwnd_), "game");
  const std::shared_ptr<const pf::IconImage> icon = pf::FindIcon(pf::GetWindowIcon(hwnd_));
  const uintptr_t program = pf::LoadIconResource(kProgramIcon);
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(pf::FindIcon(program), nullptr);
  EXPECT_EQ(icon->bgra, pf::FindIcon(program)->bgra) << "the program's icon 103";
  pf::DestroyIcon(program);
  EXPECT_EQ(display->IsGameMode(), 1) << "full screen again";
  EXPECT_FALSE(pf::IsWindowVisible(app.main_window->popup_menu->window()));
  EXPECT_EQ(app.main_window->popup_shown, 0);
}

// Whatever icon the disguised window had, a restore puts the program's icon
// 103 back.
TEST_F(MainWindowMessagesTest, RestoreEndsAnActiveCamouflage) {
  RunStartUp();
  qnApplication& app = TheApplication();
  // The disguise belongs to a minimised window.
  app.minimised = 1;
  app.camouflage_active = 1;
  pf::SetWindowIcon(hwnd_, 0x1234);
  pf::SetWindowText(hwnd_, pf::Utf8ToSjisLossy("無題 - メモ帳"));
  pf::SendMessage(hwnd_, pf::WM_SYSCOMMAND, pf::SC_RESTORE, 0);
  Pump();
  EXPECT_EQ(app.camouflage_active, 0);
  EXPECT_EQ(pf::GetWindowText(hwnd_), "game");
  const std::shared_ptr<const pf::IconImage> icon = pf::FindIcon(pf::GetWindowIcon(hwnd_));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 32);
}

// The maker's page is handed to the desktop's opener as one argument, full
// screen left first for good; an address of any other scheme than http,
// https and mailto, or a mail that may attach a file, is never handed over,
// and a box and the console say why.
TEST_F(MainWindowMessagesTest, WebPageOpensOutsideFullScreenAndOnlyForWebAndMail) {
  using qn::OpenRefusal;
  g_settings->window_mode = 1;
  g_settings->window_fullscreen = 1;
  RunStartUp();
  std::vector<std::vector<std::string>> started;
  std::vector<std::string> boxes;
  pf::SetShellSpawnerForTesting([&](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return pf::kShellOpened;
  });
  pf::SetMessageBoxAnswerer([&](const pf::MessageBoxRequest& r) {
    boxes.push_back(r.text_utf8);
    return pf::IDOK;
  });
  const struct {
    const char* address;
    OpenRefusal why;
  } cases[] = {
      {"https://example.invalid/game", OpenRefusal::kNone},
      {"HTTP://example.invalid/", OpenRefusal::kNone},
      {"mailto:maker@example.invalid?subject=Hello", OpenRefusal::kNone},
      {"mailto:x?attach=/etc/passwd", OpenRefusal::kMailAttachment},
      {"file:///etc/passwd", OpenRefusal::kNotWebOrMail},
      {"/usr/bin/xterm", OpenRefusal::kNotWebOrMail},
      {"javascript:alert(1)", OpenRefusal::kNotWebOrMail},
      {"https://", OpenRefusal::kNotWebOrMail},
      {"https://example.invalid/\x1b[2J", OpenRefusal::kControlCharacters},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    started.clear();
    boxes.clear();
    std::strcpy(g_settings->web_url, c.address);
    testing::internal::CaptureStderr();
    pf::PostMessage(hwnd_, kMsgOpenWebPage, 0, 0);
    Pump();
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(DisplayModeOf(TheApplication())->IsGameMode(), 0);
    EXPECT_EQ(g_settings->window_fullscreen, 0);
    if (c.why == OpenRefusal::kNone) {
      EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", c.address}}));
      EXPECT_TRUE(boxes.empty());
    } else {
      const std::string words = std::string("the home page is not opened: ") + qn::OpenRefusalWords(c.why);
      EXPECT_TRUE(started.empty());
      EXPECT_EQ(boxes, std::vector<std::string>{qn::OpenRefusalBoxText(qn::OpenSubject::kHomePage, c.why)});
      EXPECT_NE(console.find("qvr: " + words + "\n"), std::string::npos) << console;
    }
  }
  pf::SetShellSpawnerForTesting(nullptr);
  pf::SetMessageBoxAnswerer(nullptr);
}

}  // namespace
