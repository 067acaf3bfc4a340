// A start script that loops without ever yielding, played by the real qvr
// headless, is ended by a close and by a termination signal even once the
// window's thread has had a second's work to do meanwhile (the debug dialog
// refreshes its counters every second, and the game thread holds the engine
// all that time). The player's settings are still written on the way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/app/headless_game.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

// The end is asked for while the script spins, which never yields: a run
// that ends by itself then has not waited for the script. How soon a raised
// stop ends a slice is the machine's tests' to hold; the wall clock here
// would measure the machine (start-up, teardown and the leak check of the
// sanitizer build on busy cores take many seconds), so the bound is the
// headless runs' own and only says that a run that never ends fails.
constexpr int kEndLimitMs = 60 * 1000;

// Spins two seconds by the tick count (native 4) without yielding, so the
// window's thread has met the debug dialog's refresh by then; asks to close
// (native 9 with 1, which asks the player) when `close` is set; then spins
// for ever.
std::string RunawayScript(bool close) {
  return std::string(R"(
  native 4 0
  popto G8
spin:
  native 4 0
  sub pop G8
  lt pop 2000
  jnz @spin
)") + (close ? "  push 1\n  native 9 4\n  drop\n" : "") +
         R"(
top:
  addset G0 1
  jmp @top
)";
}

// The same with a few frames first, so a test sees the game running.
std::string FramesThenRunawayScript() {
  return std::string(R"(
  set G12 0
  drop
frames:
  native 65 0
  addset G12 1
  lt G12 5
  jnz @frames
)") + RunawayScript(false);
}

bool SetupWritten(const qvrtest::TempDir& dir) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Join("home"))) {
    if (entry.path().filename() == "setup.xml") return true;
  }
  return false;
}

TEST(RunawayScriptRun, ACloseAfterTheDebugRefreshEndsIt) {
  qvrtest::TempDir dir;
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("runaway"), {{"START.QNS", RunawayScript(true)}});
  qvrtest::ChildProcess qvr;
  std::string error;
  ASSERT_TRUE(qvr.Start(qvrtest::HeadlessChildOptions(dir, "yes"), &error)) << error;
  // The question is answered once the window's thread reads the close; a
  // thread stuck behind the engine never does.
  const auto answered = [&] {
    return qvrtest::TempDir::ReadFile(dir.Join("log.txt")).find("-> yes") != std::string::npos;
  };
  for (int i = 0; i < 3000 && qvr.Running() && !answered(); ++i) usleep(10000);
  ASSERT_TRUE(answered()) << qvrtest::TempDir::ReadFile(dir.Join("log.txt"));
  for (int i = 0; i < kEndLimitMs / 10 && qvr.Running(); ++i) usleep(10000);
  // A run still going after the bound is killed, which the status shows.
  qvr.Stop(SIGKILL);
  int status = -1;
  qvr.Running(&status);
  const qvrtest::HeadlessRun run = qvrtest::CollectRun(dir, status);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run));
  EXPECT_NE(run.log.find("the program closed while the script ran without yielding"), std::string::npos) << run.log;
  EXPECT_TRUE(SetupWritten(dir)) << run.log;
}

// Each polite end, sent once: one is enough, a second is never needed.
TEST(RunawayScriptRun, OneTerminationSignalEndsItAndKeepsTheSettings) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    qvrtest::TempDir dir;
    qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("runaway"), {{"START.QNS", FramesThenRunawayScript()}});
    qvrtest::ChildProcess qvr;
    std::string error;
    ASSERT_TRUE(qvr.Start(qvrtest::HeadlessChildOptions(dir, "no"), &error)) << error;
    const std::filesystem::path first = dir.Join("frames") + "/frame_000001.bmp";
    for (int i = 0; i < 3000 && !std::filesystem::exists(first) && qvr.Running(); ++i) usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(first));
    // Past the script's two seconds and the dialog's first refresh.
    sleep(3);
    ASSERT_TRUE(qvr.Running());
    qvr.Stop(signal_number, kEndLimitMs);
    int status = -1;
    qvr.Running(&status);
    const qvrtest::HeadlessRun run = qvrtest::CollectRun(dir, status);
    EXPECT_TRUE(qvrtest::ExitedCleanly(run));
    EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
    EXPECT_TRUE(SetupWritten(dir)) << run.log;
  }
}

}  // namespace
