// The X server refuses a request long after it was sent, and Xlib's own
// handler of the refusal ends the program. The game met one when a dialog
// closed: a message sent to the dialog's window as it was destroyed. Under
// the platform's handler the refusal is reported on stderr and the program
// goes on, with a few lines however often it repeats.
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "platform/ui/x_protocol_errors.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_dir.h"

namespace ui_x_protocol_errors_test {

constexpr char kWentOn[] = "went on; the window was";

struct Outcome {
  std::string output;  // the child's stderr
  int status = 0;      // its wait status
};

// Sends `sends` messages to a window the child has just destroyed, then
// waits for the server's answers, which bring its refusals. In a child of
// its own: a handler is the whole process's, and Xlib's own ends it.
Outcome SendToADestroyedWindow(const std::string& display_name, bool with_handler, int sends) {
  Outcome outcome;
  int out[2];
  if (pipe(out) != 0) return Outcome{"no pipe", -1};
  // The child's exit writes out what the test program had buffered.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    dup2(out[1], STDERR_FILENO);
    // The window server's tests before this one have installed the
    // platform's handler in the test program already; a null handler is
    // Xlib's own.
    if (with_handler) {
      pf::ReportXProtocolErrorsAndGoOn();
    } else {
      XSetErrorHandler(nullptr);
    }
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) {
      std::fprintf(stderr, "the child cannot open the display\n");
      _exit(3);
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, window);
    for (int i = 0; i < sends; ++i) {
      XEvent wake{};
      wake.xclient.type = ClientMessage;
      wake.xclient.window = window;
      wake.xclient.format = 32;
      XSendEvent(display, window, False, NoEventMask, &wake);
    }
    XSync(display, False);
    std::fprintf(stderr, "%s 0x%lx\n", kWentOn, window);
    _exit(0);
  }
  close(out[1]);
  if (child < 0) {
    close(out[0]);
    return Outcome{"no child", -1};
  }
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) outcome.output.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  if (waitpid(child, &outcome.status, 0) != child) outcome.status = -1;
  return outcome;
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
    const Outcome outcome = SendToADestroyedWindow(server.display(), true, c.sends);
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
  qvrtest::TempDir dir;
  // The session's own start notes a server that did not come as the machine's.
  const qvrtest::DesktopSession server(dir.path(), SmallScreen());
  ASSERT_TRUE(server.ok()) << server.error();

  const Outcome outcome = SendToADestroyedWindow(server.display(), false, 1);
  SCOPED_TRACE(outcome.output);
  EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) != 0) << "wait status " << outcome.status;
  EXPECT_NE(outcome.output.find("BadWindow"), std::string::npos);
  EXPECT_EQ(WindowOf(outcome.output), "");
}

}  // namespace ui_x_protocol_errors_test
