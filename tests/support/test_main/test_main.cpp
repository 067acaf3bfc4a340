// The main of every test program: GoogleTest's run, then a verdict on its
// failures. A program whose failed tests were all the machine's
// (tests/support/environment_verdict.h) exits with
// QVR_ENVIRONMENT_FAILURE_EXIT instead of GoogleTest's 1, and says which
// tests and why in $QVR_ENVIRONMENT_FAILURES/<slice>.txt when that folder is
// given. One failure of any other kind, in a test or outside one, keeps the
// plain failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/environment_verdict.h"

namespace qvrtest {
namespace {

// The running test's notes as the verdict reads and clears them; writing
// them is the desktop session's alone (environment_failure.h).
class RunningTestNotesReader final : public EnvironmentNotesReader {
 public:
  std::string All() const override { return NotedEnvironmentFailures(); }
  bool CarriedBy(const std::string& message) const override { return RunningTestNotesCarry(message); }
  void Clear() override { ClearRunningTestNotes(); }
};

// GoogleTest's events, passed on to the verdict.
class VerdictListener : public testing::EmptyTestEventListener {
 public:
  const EnvironmentVerdict& verdict() const { return verdict_; }

 private:
  void OnTestStart(const testing::TestInfo&) override { verdict_.TestStarted(); }

  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (result.failed()) verdict_.AssertionFailed(result.message());
  }

  void OnTestEnd(const testing::TestInfo& info) override {
    verdict_.TestEnded(std::string(info.test_suite_name()) + "." + info.name(), info.result()->Failed());
  }

  void OnTestIterationEnd(const testing::UnitTest& unit, int) override {
    bool outside = unit.ad_hoc_test_result().Failed();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
      if (unit.GetTestSuite(i)->ad_hoc_test_result().Failed()) outside = true;
    }
    verdict_.RunEnded(unit.failed_test_count(), outside);
  }

  RunningTestNotesReader notes_;
  EnvironmentVerdict verdict_{notes_};
};

}  // namespace
}  // namespace qvrtest

namespace {

void WriteReport(const std::string& report, const char* program) {
  const char* folder = std::getenv("QVR_ENVIRONMENT_FAILURES");
  if (folder == nullptr || *folder == '\0') return;
  const char* slice = std::getenv("QVR_TEST_SLICE");
  std::string name = slice != nullptr && *slice != '\0' ? slice : program;
  name = name.substr(name.find_last_of('/') + 1);
  std::ofstream(std::string(folder) + "/" + name + ".txt", std::ios::app) << report;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The listener list owns what it is given; the verdict is read after the run.
  auto* listener = new qvrtest::VerdictListener;
  testing::UnitTest::GetInstance()->listeners().Append(listener);
  const int result = RUN_ALL_TESTS();
  if (result == 0 || !listener->verdict().OnlyEnvironmentFailures()) return result;
  WriteReport(listener->verdict().report(), argv[0]);
  return QVR_ENVIRONMENT_FAILURE_EXIT;
}
