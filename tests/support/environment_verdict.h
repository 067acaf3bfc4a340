// A test program's verdict on its failures: whether every failed test was
// the machine's alone (tests/support/environment_failure.h). The test
// programs' main feeds it GoogleTest's events as they come.
#pragma once

#include <string>

#include "tests/support/environment_failure.h"

namespace qvrtest {

class EnvironmentVerdict {
 public:
  // `notes` are the running test's; the verdict clears them as a test starts
  // and ends.
  explicit EnvironmentVerdict(EnvironmentNotesReader& notes) : notes_(notes) {}

  void TestStarted();
  // Called as an assertion fails, while the notes made before it are still
  // the running test's. One that carries none of them is the test's own,
  // however many notes there are.
  void AssertionFailed(const std::string& message);
  void TestEnded(const std::string& name, bool failed);
  // At the end of a run of all tests: how many failed, and whether anything
  // failed outside every test (a suite's set-up, a global environment),
  // which is never the machine's.
  void RunEnded(int failed_tests, bool failed_outside_tests);

  // True when tests failed and each of them was the machine's.
  bool OnlyEnvironmentFailures() const { return !report_.empty() && !other_failure_; }
  // The machine's failed tests: for each, a line "Suite.Test:" and then its
  // notes, every line of them indented by four spaces.
  const std::string& report() const { return report_; }

 private:
  EnvironmentNotesReader& notes_;
  bool own_failure_in_test_ = false;
  int environment_failed_in_run_ = 0;
  bool other_failure_ = false;
  std::string report_;
};

}  // namespace qvrtest
