// The polite ends of a Linux program on a player's desktop: one SIGTERM (a
// kill, a session manager), SIGINT (Ctrl+C) or SIGHUP (a logout) ends the
// real qvr, whatever question is up or still coming: the first start's
// screen-mode question, which comes before the game's window; the close
// question while it opens and while it waits; the settings sheet. Each time
// the player's settings are written as a normal end writes them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/app/desktop_demo_game.h"
#include "tests/app/headless_game.h"
#include "tests/support/desktop_session.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace desktop_session_end_test {

using qvrtest::DesktopSession;
using std::chrono::milliseconds;

constexpr milliseconds kStartLimit{120000};
constexpr milliseconds kQuestionLimit{60000};
// The end takes well under two seconds. The bound leaves room for a
// sanitizer build on a loaded machine, whose leak scan at the end of a
// desktop program alone takes seconds; a question that holds the end waits
// for ever, and an end that needs a second signal never comes with one.
constexpr milliseconds kEndLimit{60000};

constexpr char kScreenModeQuestion[] = "画面モードを選択してください";
constexpr char kCloseQuestion[] = "終了";
constexpr char kSettingsSheet[] = "ゲーム環境設定";

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "?";
  }
}

// Sends the signal once and checks the end: qvr left by its own way out
// (not killed at the bound, not ended the default way of the signal) within
// the bound. Its exit code is not the verdict: a sanitizer build reports
// the desktop libraries' own leftovers at exit.
void ExpectOneSignalEndsIt(DesktopSession& desk, int signal_number) {
  const auto sent = std::chrono::steady_clock::now();
  const int status = desk.SignalQvrAndWait(signal_number, kEndLimit);
  const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - sent);
  EXPECT_TRUE(WIFEXITED(status)) << SignalName(signal_number) << " did not end qvr: "
                                 << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "")
                                 << " after " << took.count() << " ms\n"
                                 << desk.QvrLog();
  EXPECT_LT(took, kEndLimit);
}

// The player's settings file, as qvr left it ("" when there is none).
std::string PlayerSettings(const qvrtest::DemoGameCopy& game) {
  return qvrtest::TempDir::ReadFile(game.save + "/setup.xml");
}

// The first start asks full screen or window before the game's window
// exists. One signal while it waits ends the run; the question counts as
// closed (the window) and the settings say the mode is settled.
TEST(DesktopSessionEnd, OneSignalWhileTheFirstStartQuestionWaitsEndsTheRun) {
  const std::string missing = DesktopSession::MissingTools(false);
  if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  qvrtest::TempDir dir;
  DesktopSession desk(dir.Join("desk"), qvrtest::DesktopOptions{});
  ASSERT_TRUE(desk.ok()) << desk.error();
  const qvrtest::DemoGameCopy game = qvrtest::CopyDemoGame(dir);  // no player's settings: a first start
  ASSERT_TRUE(desk.StartQvr(QVR_BINARY_PATH, game.game, qvrtest::DemoRunEnv(game))) << desk.last_tool_error();
  const std::string question = desk.WaitForWindow(kScreenModeQuestion, kStartLimit);
  ASSERT_FALSE(question.empty()) << "no screen-mode question\n" << desk.QvrLog();
  ExpectOneSignalEndsIt(desk, SIGTERM);
  const std::string settings = PlayerSettings(game);
  EXPECT_NE(settings.find("<setmode>1</setmode>"), std::string::npos) << settings;
  EXPECT_NE(settings.find("<fullscreen>0</fullscreen>"), std::string::npos) << settings;
}

// The close question (Alt+F4) is made on a thread of its own while the
// game's thread goes on: a signal right after the key meets it before it is
// made or while it opens, a later one while it waits. Each ends the run
// without an answer from the player, as a confirmed close would, and the
// player's settings are written again.
TEST(DesktopSessionEnd, OneSignalAroundTheCloseQuestionEndsTheRun) {
  const std::string missing = DesktopSession::MissingTools(false);
  if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  struct Moment {
    int signal_number;
    int after_key_ms;  // -1: once the question is on the screen
  };
  const Moment moments[] = {{SIGTERM, 0}, {SIGINT, 60}, {SIGHUP, -1}};
  qvrtest::TempDir dir;
  DesktopSession desk(dir.Join("desk"), qvrtest::DesktopOptions{});
  ASSERT_TRUE(desk.ok()) << desk.error();
  const qvrtest::DemoGameCopy game = qvrtest::CopyDemoGame(dir, qvrtest::WindowedDemoSettings());
  const std::string written_by_test = PlayerSettings(game);
  for (const Moment& m : moments) {
    SCOPED_TRACE(::testing::Message() << SignalName(m.signal_number) << " " << m.after_key_ms << " ms after the key");
    dir.WriteFile(std::string(qvrtest::kDesktopSaveFolder) + "/setup.xml", written_by_test);
    const std::string window = qvrtest::StartDemoOnDesktop(desk, game, true);
    ASSERT_FALSE(window.empty());
    qvrtest::ScreenRect at;
    ASSERT_TRUE(desk.WindowGeometry(window, at));
    ASSERT_TRUE(desk.MoveTo(at.x + at.width / 2, at.y + at.height / 2));
    ASSERT_TRUE(desk.Key("alt+F4"));
    if (m.after_key_ms >= 0) {
      std::this_thread::sleep_for(milliseconds(m.after_key_ms));
    } else {
      ASSERT_FALSE(desk.WaitForWindow(kCloseQuestion, kQuestionLimit).empty()) << desk.QvrLog();
    }
    ExpectOneSignalEndsIt(desk, m.signal_number);
    const std::string log = desk.QvrLog();
    EXPECT_EQ(log.find("-> yes"), std::string::npos) << log;
    const std::string settings = PlayerSettings(game);
    EXPECT_NE(settings, written_by_test);
    EXPECT_NE(settings.find("<setmode>1</setmode>"), std::string::npos) << settings;
  }
}

// The settings sheet, a property sheet with its own loop on the game's
// user-interface thread, closes unchanged at one signal and the run ends.
TEST(DesktopSessionEnd, OneSignalWhileTheSettingsSheetIsUpEndsTheRun) {
  const std::string missing = DesktopSession::MissingTools(false);
  if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  qvrtest::TempDir dir;
  DesktopSession desk(dir.Join("desk"), qvrtest::DesktopOptions{});
  ASSERT_TRUE(desk.ok()) << desk.error();
  const qvrtest::DemoGameCopy game = qvrtest::CopyDemoGame(dir, qvrtest::WindowedDemoSettings());
  const std::string written_by_test = PlayerSettings(game);
  // The menu's settings command, chosen as the first frame is out.
  ASSERT_FALSE(qvrtest::StartDemoOnDesktop(desk, game, false, {{"QVR_MENU_PICK", "1:40027"}}).empty());
  ASSERT_FALSE(desk.WaitForWindow(kSettingsSheet, kQuestionLimit).empty()) << desk.QvrLog();
  ExpectOneSignalEndsIt(desk, SIGTERM);
  const std::string settings = PlayerSettings(game);
  EXPECT_NE(settings, written_by_test);
  EXPECT_NE(settings.find("<setmode>1</setmode>"), std::string::npos) << settings;
}

}  // namespace desktop_session_end_test
