// A test that needs programs of the machine around it (a private X server,
// a window manager) can fail because the machine did not give them: the X
// server gave no display in time, a tool's connection to it was refused.
// That says nothing about the code under test, and CI runs such a test once
// more; every other failure fails the run at once.
//
// The harness that meets such a failure notes it here and the test then
// fails as usual. The test programs' main (tests/support/test_main/) sorts
// the failed tests: when every one of them had an environment failure noted
// while it ran, the program exits with its own code (the build gives it as
// SKIP_RETURN_CODE to CTest) and writes what happened to
// $QVR_ENVIRONMENT_FAILURES/<slice>.txt (the slice's CTest name is in
// QVR_TEST_SLICE), where scripts/ctest-slices.sh finds which slices to run
// again.
#pragma once

#include <string>

namespace qvrtest {

// Prints "environment failure: <what>" and marks the running test: should it
// fail, the failure is the machine's.
void NoteEnvironmentFailure(const std::string& what);

// What was noted since the last ClearEnvironmentFailures() ("" for nothing),
// one line each. For the test programs' main.
std::string NotedEnvironmentFailures();
void ClearEnvironmentFailures();

// True when a tool's message says it could not reach the X server: every X
// tool the tests use says "...open display..." then.
bool SaysNoDisplay(const std::string& tool_output);

}  // namespace qvrtest
