// A polite end that cannot finish, in the real qvr, headless: its output
// goes into a pipe that nobody reads any more (a terminal's pager stopped, a
// log reader that hung), so the game's thread waits in a write to it and the
// end, which waits for that thread, never comes. The first signal starts that
// end; a second one some seconds later ends qvr at once, by that signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/termination_signals.h"
#include "tests/app/headless_game.h"
#include "tests/support/child_process.h"
#include "tests/support/fifo_probe.h"
#include "tests/support/temp_dir.h"

namespace second_signal_run_test {

// Bounds that only say that a run that never gets there fails: start-up,
// teardown and the sanitizer build on busy cores take many seconds.
constexpr int kStepLimitMs = 60 * 1000;

// Whether a thread of the process waits in a write to its standard output
// or error (the kernel's word on each thread's system call: its number, then
// its arguments, the descriptor first).
bool WaitsWritingOutput(pid_t pid) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    const std::string call = qvrtest::TempDir::ReadFile(task.path().string() + "/syscall");
    char* end = nullptr;
    const long number = std::strtol(call.c_str(), &end, 10);
    if (end == call.c_str() || number != SYS_write) continue;
    const unsigned long fd = std::strtoul(end, nullptr, 16);
    if (fd == 1 || fd == 2) return true;
  }
  return false;
}

template <typename Condition>
bool WaitUpTo(int limit_ms, Condition condition) {
  for (int waited = 0; waited < limit_ms; waited += 10) {
    if (condition()) return true;
    usleep(10000);
  }
  return condition();
}

TEST(SecondSignalRun, ASecondSignalLongAfterTheFirstEndsAStuckEndAtOnce) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    qvrtest::TempDir dir;
    qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("stuck end"), {{"START.QNS", qvrtest::kTalkativeStartScript}});
    const std::string pipe = dir.Join("output");
    ASSERT_TRUE(qvrtest::MakeFifo(pipe));
    // Read until the game runs, so that its start is not held up.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    qvrtest::ChildOptions options = qvrtest::HeadlessChildOptions(dir, "no");
    options.output_path = pipe;
    qvrtest::ChildProcess qvr;
    std::string error, output;
    ASSERT_TRUE(qvr.Start(options, &error)) << error;
    const std::filesystem::path first = dir.Join("frames") + "/frame_000001.bmp";
    const bool running = WaitUpTo(kStepLimitMs, [&] {
      char buffer[4096];
      for (ssize_t n; (n = read(reader, buffer, sizeof(buffer))) > 0;) output.append(buffer, static_cast<size_t>(n));
      return std::filesystem::exists(first) || !qvr.Running();
    });
    ASSERT_TRUE(running && qvr.Running()) << output;
    ASSERT_NE(output.find("qvr: script file \"../outside.txt\" refused"), std::string::npos) << output;
    // Then nobody reads: the pipe is filled to the brim, and the game's
    // next line waits for room.
    const int filler = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::vector<char> block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {}
    ASSERT_EQ(errno, EAGAIN);
    close(filler);
    ASSERT_TRUE(WaitUpTo(kStepLimitMs, [&] { return WaitsWritingOutput(qvr.pid()); }));

    ASSERT_EQ(kill(qvr.pid(), signal_number), 0);
    // The end cannot come: past the patience given to it, qvr still runs.
    usleep(static_cast<useconds_t>(pf::kPoliteEndPatience.count() + 500) * 1000);
    int status = -1;
    ASSERT_TRUE(qvr.Running(&status)) << "the end came after all, with status " << status;
    ASSERT_EQ(kill(qvr.pid(), signal_number), 0);
    EXPECT_TRUE(WaitUpTo(kStepLimitMs, [&] { return !qvr.Running(&status); })) << "the second signal did not end it";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "wait status " << status;
    close(reader);
  }
}

}  // namespace second_signal_run_test
