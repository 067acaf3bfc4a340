// The main of every test program: GoogleTest's run, then a verdict on its
// failures. A program whose failed tests were all the machine's
// (tests/support/environment_verdict.h) exits with
// QVR_ENVIRONMENT_FAILURE_EXIT instead of GoogleTest's 1, and says which
// tests and why in $QVR_ENVIRONMENT_FAILURES/<slice>.txt when that folder is
// given. One failure of any other kind, in a test or outside one, keeps the
// plain failure.
//
// An exit code says nothing of a run that never reached its end. So that
// the runner (scripts/ctest-slices.sh) can see one, a program given the
// folder $QVR_UNFINISHED_RUNS has GoogleTest make its premature-exit file
// there, named after the slice, as its run begins and remove it as the run
// ends: a file left names a program that ended inside its run, by `_Exit(0)`
// in a test body as much as by a crash. A process forked by a test that
// returns from the test body instead of ending would run the program's
// other tests, and remove that file, in a copy of the program nobody waits
// for; it is ended at its first step out of the test, and the program fails.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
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

// What a process forked by a test tells the program when it went on past
// the test: shared with every such process, as the memory they copied is not.
struct ForkedRunReport {
  std::atomic<bool> went_on;
  char test[256];
};

// Ends a process forked by a test at its first step out of the test (the
// test's end, or another test's start), noting which test it came from. A
// child that execs, or ends itself, as a forked child should, never gets
// there; nor does a death test's, which GoogleTest ends itself.
class ForkedRunWatch : public testing::EmptyTestEventListener {
 public:
  explicit ForkedRunWatch(ForkedRunReport* report) : report_(report) {}

 private:
  void OnTestStart(const testing::TestInfo& info) override { Check(info); }
  void OnTestEnd(const testing::TestInfo& info) override { Check(info); }

  void Check(const testing::TestInfo& info) {
    if (getpid() == program_) return;
    std::snprintf(report_->test, sizeof(report_->test), "%s.%s", info.test_suite_name(), info.name());
    report_->went_on.store(true);
    std::fprintf(stderr, "a process forked in %s went on into the test program's run; it ends here\n", report_->test);
    _exit(1);
  }

  const pid_t program_ = getpid();
  ForkedRunReport* const report_;
};

// Programs the tests start (a planted test program, a death test's child)
// run on their own: GoogleTest has made this run's premature-exit file by
// the time the run's first event comes, and the name goes no further.
class UnfinishedRunFileKept : public testing::EmptyTestEventListener {
  void OnTestProgramStart(const testing::UnitTest&) override { unsetenv("TEST_PREMATURE_EXIT_FILE"); }
};

std::string SliceName(const char* program) {
  const char* slice = std::getenv("QVR_TEST_SLICE");
  std::string name = slice != nullptr && *slice != '\0' ? slice : program;
  return name.substr(name.find_last_of('/') + 1);
}

void WriteReport(const std::string& report, const char* program) {
  const char* folder = std::getenv("QVR_ENVIRONMENT_FAILURES");
  if (folder == nullptr || *folder == '\0') return;
  std::ofstream(std::string(folder) + "/" + SliceName(program) + ".txt", std::ios::app) << report;
}

// The runner's folder for this run's premature-exit file, taken from the
// environment so that no program the tests start takes it too.
void NameUnfinishedRunFile(const char* program) {
  const char* given = std::getenv("QVR_UNFINISHED_RUNS");
  const std::string folder = given != nullptr ? given : "";
  unsetenv("QVR_UNFINISHED_RUNS");
  if (folder.empty()) return;
  setenv("TEST_PREMATURE_EXIT_FILE", (folder + "/" + SliceName(program)).c_str(), 1);
}

}  // namespace
}  // namespace qvrtest

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qvrtest::NameUnfinishedRunFile(argv[0]);
  void* shared =
      mmap(nullptr, sizeof(qvrtest::ForkedRunReport), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    std::fprintf(stderr, "no shared page for the forked processes' reports: %s\n", std::strerror(errno));
    return 1;
  }
  auto* forked = new (shared) qvrtest::ForkedRunReport{};
  // The listener list owns what it is given; the verdict is read after the run.
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  listeners.Append(new qvrtest::UnfinishedRunFileKept);
  listeners.Append(new qvrtest::ForkedRunWatch(forked));
  auto* listener = new qvrtest::VerdictListener;
  listeners.Append(listener);
  const int result = RUN_ALL_TESTS();
  if (forked->went_on.load()) {
    std::fprintf(stderr, "a process forked in %s went on into the test program's run: the program fails\n",
                 forked->test);
    return 1;
  }
  if (result == 0 || !listener->verdict().OnlyEnvironmentFailures()) return result;
  qvrtest::WriteReport(listener->verdict().report(), argv[0]);
  return QVR_ENVIRONMENT_FAILURE_EXIT;
}
