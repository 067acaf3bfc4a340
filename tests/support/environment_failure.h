// A test that needs programs of the machine around it (a private X server,
// a window manager) can fail because the machine did not give them. That
// says nothing about the code under test, and CI runs such a test once more;
// every other failure fails the run at once.
//
// Only the harness's own steps before the code under test runs can find the
// machine wanting: the private X server gave no display or did not answer a
// tool, the window manager did not start or never took the screen and its
// keys (tests/support/desktop_session.cpp). Once qvr runs on the display, a
// tool that cannot reach the server is a failure like any other: qvr may
// have broken the server or taken all its connections. A tool that is not
// on the PATH is the test's failure too: a second run would not find it.
//
// The harness notes such a failure (the desktop session's own steps, in
// tests/support/desktop_session.cpp, where the one function that notes and
// the running test's notes it writes are file-local) and puts the line it
// gets back in the error text the test asserts on (`ASSERT_TRUE(session.ok())
// << session.error()`). Outside that file the running test's notes can be
// read and cleared, never written: the reading functions give a copy of the
// lines, and a notes object a test makes itself is not the one read. The
// test programs' main takes a failed test for the machine's only when every
// failed assertion of it carries such a line, noted in the same test before
// the assertion failed; any other failed assertion, whatever was noted, keeps
// the plain failure (tests/support/environment_verdict.h). When every failed
// test of a program was the machine's, it exits with its own code (the build
// gives it as SKIP_RETURN_CODE to CTest) and writes the tests and their notes
// to $QVR_ENVIRONMENT_FAILURES/<slice>.txt (the slice's CTest name is in
// QVR_TEST_SLICE), where scripts/ctest-slices.sh finds which slices to run
// again. It runs one again only when what it saw itself agrees: the
// program's run ended, and its output shows each test of the report failed
// and each line of the notes.
//
// That holds against the honest mistake, not against a test body that
// disguises its fault on purpose: one that makes the harness's own steps
// fail (a tool of its own first on the PATH, the X server killed) gets the
// harness's genuine note, and one that writes the report, prints what the
// runner looks for and ends its program with the machine's code after its
// run passes as the machine's. Those are for review to catch.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace qvrtest {

// What a verdict reads of a test's notes, and clears between tests.
class EnvironmentNotesReader {
 public:
  // Every line kept since the last Clear(), each ending in a newline.
  virtual std::string All() const = 0;
  // True when `message` (a failed assertion's) holds a line kept now.
  virtual bool CarriedBy(const std::string& message) const = 0;
  virtual void Clear() = 0;

 protected:
  ~EnvironmentNotesReader() = default;
};

// Environment failures noted while a test runs, each as the line
// "environment failure: <what>". Safe to use from any thread.
class EnvironmentNotes final : public EnvironmentNotesReader {
 public:
  // Keeps and returns the line for `what`.
  std::string Note(const std::string& what);
  std::string All() const override;
  bool CarriedBy(const std::string& message) const override;
  void Clear() override;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The running test's notes, as the test programs' main reads and clears
// them between tests. A helper's caller that asserts on its result passes
// NotedEnvironmentFailures() on, so that a failure which only follows from
// the machine's says so.
std::string NotedEnvironmentFailures();
bool RunningTestNotesCarry(const std::string& message);
void ClearRunningTestNotes();

// True when a tool's output says it could not connect to the X server:
// xdotool says "Can't open display", xwd and xprop "unable to open display",
// wmctrl "Cannot open display", qvr_x_cursor_probe "cannot open display";
// "open display", in any case, is what is matched.
bool SaysNoDisplay(const std::string& tool_output);

}  // namespace qvrtest
