// The X server refuses a request long after it was sent, and Xlib's own
// handler of the refusal ends the program. The game met one when a dialog
// closed: a message sent to the dialog's window as it was destroyed. Under
// the platform's handler the refusal is reported on stderr and the program
// goes on, with a few lines however often it repeats.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/desktop_session.h"
#include "tests/support/race_until.h"
#include "tests/support/temp_dir.h"

#ifndef QVR_X_REFUSAL_SENDER_PATH
#define QVR_X_REFUSAL_SENDER_PATH ""
#endif

namespace ui_x_protocol_errors_test {

constexpr char kWentOn[] = "went on; the window was";

struct Outcome {
  std::string output;  // the sender's stdout and stderr
  int status = 0;      // its wait status (-1: it did not start or end)
};

// Sends `sends` messages to a window the sender has just destroyed, then
// waits for the server's answers, which bring its refusals. In a program of
// its own (qvr_x_refusal_sender): a handler is the whole process's, and
// Xlib's own ends it.
Outcome SendToADestroyedWindow(const qvrtest::TempDir& dir, const std::string& display_name, bool with_handler,
                               int sends) {
  Outcome outcome;
  qvrtest::ChildOptions options;
  options.argv = {QVR_X_REFUSAL_SENDER_PATH, display_name, with_handler ? "platform" : "xlib", std::to_string(sends)};
  options.output_path = dir.Join("sender.txt");
  qvrtest::ChildProcess sender;
  std::string error;
  if (!sender.Start(options, &error)) return Outcome{"the sender did not start: " + error, -1};
  int status = -1;
  if (!qvrtest::WaitUntil([&] { return !sender.Running(&status); })) status = -1;
  return Outcome{qvrtest::TempDir::ReadFile(options.output_path), status};
}

// A display of a few pixels, without a window manager.
qvrtest::DesktopOptions SmallScreen() {
  qvrtest::DesktopOptions options;
  options.width = 64;
  options.height = 64;
  return options;
}

// The report lines of the platform's handler in `output`.
std::vector<std::string> ReportLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("qvr: ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// The window id the child printed as it went on ("" when it did not).
std::string WindowOf(const std::string& output) {
  const size_t at = output.find(kWentOn);
  if (at == std::string::npos) return "";
  const size_t start = at + sizeof kWentOn;
  return output.substr(start, output.find('\n', start) - start);
}

TEST(XProtocolErrors, ARefusedRequestIsReportedAndTheProgramGoesOn) {
  const std::string missing = qvrtest::DesktopSession::MissingTools(false);
  if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  ASSERT_NE(std::string(QVR_X_REFUSAL_SENDER_PATH), "") << "the refusal sender was not built";
  qvrtest::TempDir dir;
  // The session's own start notes a server that did not come as the machine's.
  const qvrtest::DesktopSession server(dir.path(), SmallScreen());
  ASSERT_TRUE(server.ok()) << server.error();

  struct Case {
    const char* what;
    int sends;
    size_t most_lines;  // however many refusals
  };
  const Case cases[] = {{"one refusal", 1, 1}, {"a thousand of the same", 1000, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = SendToADestroyedWindow(dir, server.display(), true, c.sends);
    SCOPED_TRACE(outcome.output);
    ASSERT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0) << "wait status " << outcome.status;
    const std::string window = WindowOf(outcome.output);
    ASSERT_NE(window, "");
    const std::vector<std::string> lines = ReportLines(outcome.output);
    ASSERT_FALSE(lines.empty());
    // The first line is the report: what was refused, which request, about what.
    EXPECT_NE(lines[0].find("BadWindow"), std::string::npos);
    EXPECT_NE(lines[0].find("X_SendEvent"), std::string::npos);
    EXPECT_NE(lines[0].find("resource " + window), std::string::npos);
    EXPECT_LE(lines.size(), c.most_lines);
  }
}

// What the handler is there for: without it the same refusal ends the
// program before it can go on.
TEST(XProtocolErrors, WithoutTheHandlerARefusalEndsTheProgram) {
  const std::string missing = qvrtest::DesktopSession::MissingTools(false);
  if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  ASSERT_NE(std::string(QVR_X_REFUSAL_SENDER_PATH), "") << "the refusal sender was not built";
  qvrtest::TempDir dir;
  // The session's own start notes a server that did not come as the machine's.
  const qvrtest::DesktopSession server(dir.path(), SmallScreen());
  ASSERT_TRUE(server.ok()) << server.error();

  const Outcome outcome = SendToADestroyedWindow(dir, server.display(), false, 1);
  SCOPED_TRACE(outcome.output);
  EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) != 0) << "wait status " << outcome.status;
  EXPECT_NE(outcome.output.find("BadWindow"), std::string::npos);
  EXPECT_EQ(WindowOf(outcome.output), "");
}

}  // namespace ui_x_protocol_errors_test
