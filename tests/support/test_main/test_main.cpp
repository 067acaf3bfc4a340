// The main of every test program: GoogleTest's run, then a verdict on its
// failures. A program whose failed tests all had an environment failure
// noted while they ran (tests/support/environment_failure.h) exits with
// QVR_ENVIRONMENT_FAILURE_EXIT instead of GoogleTest's 1, and says which
// tests and why in $QVR_ENVIRONMENT_FAILURES/<slice>.txt when that folder is
// given. One failure of any other kind, in a test or outside one, keeps the
// plain failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/environment_failure.h"

namespace {

class EnvironmentVerdict : public testing::EmptyTestEventListener {
 public:
  bool OnlyEnvironmentFailures() const { return !environment_report_.empty() && !other_failure_; }
  const std::string& report() const { return environment_report_; }

 private:
  void OnTestStart(const testing::TestInfo&) override { qvrtest::ClearEnvironmentFailures(); }

  void OnTestEnd(const testing::TestInfo& info) override {
    if (!info.result()->Failed()) return;
    const std::string noted = qvrtest::NotedEnvironmentFailures();
    if (noted.empty()) return;  // counted with the others below
    ++environment_failed_in_iteration_;
    environment_report_ += std::string(info.test_suite_name()) + "." + info.name() + ": " + noted;
  }

  // A failure outside every test (a suite's set-up, a global environment)
  // or a failed test without a note is a failure like any other.
  void OnTestIterationEnd(const testing::UnitTest& unit, int) override {
    if (unit.failed_test_count() > environment_failed_in_iteration_ || unit.ad_hoc_test_result().Failed())
      other_failure_ = true;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
      if (unit.GetTestSuite(i)->ad_hoc_test_result().Failed()) other_failure_ = true;
    }
    environment_failed_in_iteration_ = 0;
  }

  int environment_failed_in_iteration_ = 0;
  bool other_failure_ = false;
  std::string environment_report_;
};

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
  auto* verdict = new EnvironmentVerdict;
  testing::UnitTest::GetInstance()->listeners().Append(verdict);
  const int result = RUN_ALL_TESTS();
  if (result == 0 || !verdict->OnlyEnvironmentFailures()) return result;
  WriteReport(verdict->report(), argv[0]);
  return QVR_ENVIRONMENT_FAILURE_EXIT;
}
