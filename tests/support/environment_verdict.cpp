#include "tests/support/environment_verdict.h"

namespace qvrtest {

void EnvironmentVerdict::TestStarted() {
  notes_.Clear();
  own_failure_in_test_ = false;
}

void EnvironmentVerdict::AssertionFailed(const std::string& message) {
  if (!notes_.CarriedBy(message)) own_failure_in_test_ = true;
}

void EnvironmentVerdict::TestEnded(const std::string& name, bool failed) {
  const std::string noted = notes_.All();
  notes_.Clear();
  // A failed test with an assertion of its own is counted with the others
  // when the run ends.
  if (!failed || own_failure_in_test_) return;
  ++environment_failed_in_run_;
  report_ += name + ":\n";
  // Indented, so that a reader tells the tests from their notes, some of
  // which quote a tool's output over several lines.
  for (size_t at = 0; at < noted.size();) {
    const size_t end = noted.find('\n', at);
    const size_t next = end == std::string::npos ? noted.size() : end + 1;
    report_ += "    " + noted.substr(at, next - at);
    at = next;
  }
  if (!report_.ends_with('\n')) report_ += '\n';
}

void EnvironmentVerdict::RunEnded(int failed_tests, bool failed_outside_tests) {
  if (failed_tests > environment_failed_in_run_ || failed_outside_tests) other_failure_ = true;
  environment_failed_in_run_ = 0;
}

}  // namespace qvrtest
