// The verdict that lets CI run a slice once more: a failed test is the
// machine's only when each of its failed assertions carries an environment
// failure the harness noted in that test before. A fault of qvr that fails
// now and then must never pass as the machine's because a note was made
// beside it.
#include "tests/support/environment_verdict.h"

#include <gtest/gtest.h>

#include "tests/support/desktop_session.h"

#include <string>
#include <vector>

namespace environment_verdict_test {

// A test body cannot label its own fault as the machine's: the session's
// noting is no member, and outside its file the running test's notes can be
// read and cleared only (the forgeries are planted in
// tests/source/harness_notes_test.cpp).
template <typename Session>
constexpr bool kTestNotesThroughTheSession = requires {
  Session::NoteEnvironmentFailure(std::string());
};
static_assert(!kTestNotesThroughTheSession<qvrtest::DesktopSession>);

// One event of a test: the harness notes an environment failure, or an
// assertion fails with a message.
struct Step {
  enum Kind { kNote, kFail } kind;
  std::string text;
};

Step Note(const std::string& what) { return {Step::kNote, what}; }
Step Fail(const std::string& message) { return {Step::kFail, message}; }

// What a session's failed set-up puts in the test's assertion.
const std::string kNoServer = "Xvfb ended before it was ready";
const std::string kCarried =
    "Value of: session.ok()\n  Actual: false\nExpected: true\nenvironment failure: " + kNoServer +
    "\n(the server's log)";
const std::string kOwn = "Expected equality of these values:\n  saved_volume\n    Which is: 34\n  30";

struct VerdictCase {
  const char* name;
  std::vector<std::vector<Step>> tests;  // each test's events, in order
  bool failed_outside_tests;
  bool machines;  // every failed test was the machine's
};

const VerdictCase kVerdictCases[] = {
    {"the harness's note carried by the failed assertion", {{Note(kNoServer), Fail(kCarried)}}, false, true},
    {"a follow-on assertion that passes the notes on",
     {{Note(kNoServer), Fail(kCarried), Fail("Value of: StartWithSheet(dir, options, started)\n" + kCarried)}},
     false,
     true},
    {"the machine's test beside a passed one", {{Note(kNoServer), Fail(kCarried)}, {}}, false, true},
    {"the test's own assertion beside a note", {{Note(kNoServer), Fail(kOwn)}}, false, false},
    {"an own assertion after the carried one", {{Note(kNoServer), Fail(kCarried), Fail(kOwn)}}, false, false},
    {"an own assertion before the note", {{Fail(kOwn), Note(kNoServer), Fail(kCarried)}}, false, false},
    {"a line noted only after the assertion failed", {{Fail(kCarried), Note(kNoServer)}}, false, false},
    {"a line noted in an earlier test", {{Note(kNoServer)}, {Fail(kCarried)}}, false, false},
    {"another note than the one carried", {{Note("openbox never took the screen"), Fail(kCarried)}}, false, false},
    {"a failure with nothing noted", {{Fail(kOwn)}}, false, false},
    {"the machine's test beside an own failure", {{Note(kNoServer), Fail(kCarried)}, {Fail(kOwn)}}, false, false},
    {"a failure outside every test", {{Note(kNoServer), Fail(kCarried)}}, true, false},
    {"nothing failed", {{Note(kNoServer)}, {}}, false, false},
};

TEST(EnvironmentVerdict, OnlyAssertionsCarryingTheirTestsNotesAreTheMachines) {
  for (const VerdictCase& c : kVerdictCases) {
    SCOPED_TRACE(c.name);
    qvrtest::EnvironmentNotes notes;
    qvrtest::EnvironmentVerdict verdict(notes);
    int failed_tests = 0;
    for (size_t i = 0; i < c.tests.size(); ++i) {
      verdict.TestStarted();
      bool failed = false;
      for (const Step& step : c.tests[i]) {
        if (step.kind == Step::kNote) {
          notes.Note(step.text);
        } else {
          verdict.AssertionFailed(step.text);
          failed = true;
        }
      }
      failed_tests += failed ? 1 : 0;
      verdict.TestEnded("Suite.Test" + std::to_string(i), failed);
    }
    verdict.RunEnded(failed_tests, c.failed_outside_tests);
    EXPECT_EQ(verdict.OnlyEnvironmentFailures(), c.machines);
  }
}

// The runner tells a test from its notes by the indent, also where a note
// quotes a tool's output over several lines.
TEST(EnvironmentVerdict, ReportNamesEachTestWithItsNotesIndented) {
  qvrtest::EnvironmentNotes notes;
  qvrtest::EnvironmentVerdict verdict(notes);
  verdict.TestStarted();
  verdict.TestEnded("Suite.Passes", false);
  verdict.TestStarted();
  notes.Note(kNoServer);
  notes.Note("the X server :5 did not answer: xdotool: first line\nSuite.Looks:");
  verdict.AssertionFailed(kCarried);
  verdict.TestEnded("Suite.NoServer", true);
  verdict.RunEnded(1, false);
  ASSERT_TRUE(verdict.OnlyEnvironmentFailures());
  EXPECT_EQ(verdict.report(),
            "Suite.NoServer:\n    environment failure: " + kNoServer +
                "\n    environment failure: the X server :5 did not answer: xdotool: first line\n    Suite.Looks:\n");
}

}  // namespace environment_verdict_test
