// The real qvr, headless, and the signals that end a program: one started
// with SIGHUP ignored (as `nohup qvr &` starts it) outlives the hang-up of
// the session it was started from, and signals that come close behind the
// first while its polite end runs never end it the default way, by the
// signal, however late in the end they come.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/os/termination_signals.h"
#include "tests/app/headless_game.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace signal_end_run_test {

using Clock = std::chrono::steady_clock;

// Bounds that only say that a run that never gets there fails: start-up,
// teardown and the sanitizer build on busy cores take many seconds.
constexpr auto kStepLimit = std::chrono::seconds(60);

template <typename Condition>
bool WaitUpTo(Clock::duration limit, Condition condition) {
  for (const auto end = Clock::now() + limit; Clock::now() < end;) {
    if (condition()) return true;
    usleep(10000);
  }
  return condition();
}

// The frames the game has played so far, as its log tells them.
size_t FramesPlayed(const qvrtest::TempDir& dir) {
  const std::string log = qvrtest::TempDir::ReadFile(dir.Join("log.txt"));
  size_t count = 0;
  for (size_t at = log.find(qvrtest::kTalkativeFrameLine); at != std::string::npos;
       at = log.find(qvrtest::kTalkativeFrameLine, at + 1))
    ++count;
  return count;
}

std::string Describe(int status) {
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
  return "wait status " + std::to_string(status);
}

// The game, started as `options` say and playing.
bool StartPlayingGame(const qvrtest::TempDir& dir, const qvrtest::ChildOptions& options, qvrtest::ChildProcess& qvr) {
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("signal end"), {{"START.QNS", qvrtest::kTalkativeStartScript}});
  std::string error;
  EXPECT_TRUE(qvr.Start(options, &error)) << error;
  const bool shown = WaitUpTo(kStepLimit, [&] { return FramesPlayed(dir) > 0 || !qvr.Running(); });
  EXPECT_TRUE(shown && qvr.Running()) << qvrtest::TempDir::ReadFile(dir.Join("log.txt"));
  return shown && qvr.Running();
}

// Started with SIGHUP ignored, qvr keeps it ignored: the hang-up leaves the
// game playing, frame after frame, and a SIGTERM still ends it politely.
TEST(SignalEndRun, AHangUpIgnoredAtTheStartLeavesTheGamePlaying) {
  qvrtest::TempDir dir;
  qvrtest::ChildOptions options = qvrtest::HeadlessChildOptions(dir, "no", false);
  options.ignored_signals = {SIGHUP};
  qvrtest::ChildProcess qvr;
  ASSERT_TRUE(StartPlayingGame(dir, options, qvr));
  ASSERT_EQ(kill(qvr.pid(), SIGHUP), 0);
  // A polite end takes a few frames; the game is seen playing well past them.
  const size_t at_hang_up = FramesPlayed(dir);
  const bool playing = WaitUpTo(kStepLimit, [&] { return FramesPlayed(dir) >= at_hang_up + 30 || !qvr.Running(); });
  int status = -1;
  ASSERT_TRUE(playing && qvr.Running(&status)) << "the hang-up ended the game: " << Describe(status) << "\n"
                                               << qvrtest::TempDir::ReadFile(dir.Join("log.txt"));
  qvr.Stop(SIGTERM, static_cast<int>(std::chrono::milliseconds(kStepLimit).count()));
  qvr.Running(&status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status);
}

// Signals keep coming after the first, one every 2 ms, until qvr has ended:
// every stage of its polite end gets some, the last ones too (after the
// window server, while the process exits, a stage of a few milliseconds that
// signals further apart pass over now and then). Each is left to the end
// under way, so qvr exits with 0. They stop a second short of the patience,
// after which one would end a stuck end at once by design.
TEST(SignalEndRun, SignalsCloseBehindTheFirstLeaveTheEndPolite) {
  const int kinds[] = {SIGTERM, SIGINT, SIGHUP};
  qvrtest::TempDir dir;
  qvrtest::ChildProcess qvr;
  ASSERT_TRUE(StartPlayingGame(dir, qvrtest::HeadlessChildOptions(dir, "no", false), qvr));
  const auto first = Clock::now();
  const auto last_send = first + pf::kPoliteEndPatience - std::chrono::milliseconds(1000);
  int sent = 0;
  // The child is reaped only by Running(): until it says so, its number is
  // still its own, a zombie's at worst.
  while (qvr.Running() && Clock::now() < last_send) {
    ASSERT_EQ(kill(qvr.pid(), kinds[sent % 3]), 0);
    ++sent;
    usleep(2000);
  }
  int status = -1;
  EXPECT_TRUE(WaitUpTo(kStepLimit, [&] { return !qvr.Running(&status); })) << "the end never came";
  EXPECT_GT(sent, 1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status) << " after " << sent << " signals\n"
                                                             << qvrtest::TempDir::ReadFile(dir.Join("log.txt"));
}

}  // namespace signal_end_run_test
