// The main of every test program: GoogleTest's run, then a verdict on its
// failures. A program whose failed tests were all the machine's
// (tests/support/environment_verdict.h) exits with
// QVR_ENVIRONMENT_FAILURE_EXIT instead of GoogleTest's 1, and says which
// tests and why in $QVR_ENVIRONMENT_FAILURES/<slice>.txt when that folder is
// given. One failure of any other kind, in a test or outside one, keeps the
// plain failure.
//
// An exit code says nothing of a run that never reached its end, nor of
// what ran after it (an `atexit` handler, a static object's destructor, may
// end the program with any code). So the runner (scripts/ctest-slices.sh)
// reads two records of its own:
// - a program given the folder $QVR_UNFINISHED_RUNS has GoogleTest make its
//   premature-exit file there, named after the slice, as its run begins and
//   remove it as the run ends: a file left names a program that ended inside
//   its run, by `_Exit(0)` in a test body as much as by a crash;
// - a program given the folder $QVR_TEST_OUTCOMES writes <slice>.txt there,
//   a line for each failed assertion as it fails (written straight to the
//   file, so no exit after it loses it), each skipped test at its end and
//   each disabled test as the run begins (TestOutcomeRecord below).
// A process forked by a test shares both the record and a page of memory
// with the program: its failed assertion is the test's failure (added at
// the test's end, or at the run's end when it came later), whether or not
// the test reads how it ended. One that returns from the test body instead
// of ending would run the program's other tests, and remove that file, in a
// copy of the program nobody waits for; it is ended at its first step out
// of the test, and the program fails.
#include <fcntl.h>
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

// What a process forked by a test tells the program: shared with every
// such process, as the memory they copied is not.
struct ForkedProcessReport {
  // One went on past its test (ForkedRunWatch), and from which test.
  std::atomic<bool> went_on;
  char test[256];
  // The failed assertions of forked processes so far; the first one's test,
  // place and message, written by whichever takes `first_failure_taken`
  // and readable once `first_failure_written` is set.
  std::atomic<unsigned> failures;
  std::atomic<bool> first_failure_taken, first_failure_written;
  char failure_test[256];
  char failure_file[256];
  int failure_line;
  char failure_message[1024];
};

// Knows the running test's "Suite.Name" from the run's events: a failed
// assertion's event comes while GoogleTest holds the lock that its own
// current_test_info() takes. A process forked by a test holds a copy.
class RunningTestListener : public testing::EmptyTestEventListener {
 protected:
  const std::string& running_test() const { return running_; }

  void OnTestStart(const testing::TestInfo& info) override {
    running_ = std::string(info.test_suite_name()) + "." + info.name();
  }
  void OnTestEnd(const testing::TestInfo&) override { running_ = kNoTest; }

 private:
  static constexpr const char* kNoTest = "(outside any test)";
  std::string running_ = kNoTest;
};

// Ends a process forked by a test at its first step out of the test (the
// test's end, or another test's start), noting which test it came from. A
// child that execs, or ends itself, as a forked child should, never gets
// there; nor does a death test's, which GoogleTest ends itself.
class ForkedRunWatch : public testing::EmptyTestEventListener {
 public:
  explicit ForkedRunWatch(ForkedProcessReport* report) : report_(report) {}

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
  ForkedProcessReport* const report_;
};

// A forked process's failed assertion made its test's failure. The process
// notes it on the shared page as it fails; the program adds it to the
// running test at that test's end (it is appended after GoogleTest's
// printer, so its end comes first and the printer shows the test failed),
// and the main fails the program for one noted after the last test ended.
class ForkedFailures : public RunningTestListener {
 public:
  explicit ForkedFailures(ForkedProcessReport* report) : report_(report) {}

  // The failures noted since the last one taken; what to say of them.
  std::string TakeNew() {
    const unsigned noted = report_->failures.load();
    if (noted == taken_) return "";
    const std::string count = std::to_string(noted - taken_);
    taken_ = noted;
    // Only the first failure's test and place are kept (once its writer is
    // done with them): later ones are counted, and said to come after it.
    if (shown_first_) {
      return count + " more failed assertion(s) in processes forked by the tests (the first is told above)";
    }
    if (!report_->first_failure_written.load()) {
      return count + " failed assertion(s) in processes forked by the tests";
    }
    shown_first_ = true;
    return count + " failed assertion(s) in a process forked by " + report_->failure_test + ", the first at " +
           report_->failure_file + ":" + std::to_string(report_->failure_line) + ":\n" + report_->failure_message;
  }

 private:
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (getpid() == program_ || !result.failed()) return;
    if (!report_->first_failure_taken.exchange(true)) {
      std::snprintf(report_->failure_test, sizeof(report_->failure_test), "%s", running_test().c_str());
      std::snprintf(report_->failure_file, sizeof(report_->failure_file), "%s",
                    result.file_name() != nullptr ? result.file_name() : "(unknown file)");
      report_->failure_line = result.line_number();
      std::snprintf(report_->failure_message, sizeof(report_->failure_message), "%s", result.message());
      report_->first_failure_written.store(true);
    }
    report_->failures.fetch_add(1);
  }

  void OnTestEnd(const testing::TestInfo& info) override {
    if (getpid() == program_) {
      const std::string what = TakeNew();
      if (!what.empty()) ADD_FAILURE() << what;
    }
    RunningTestListener::OnTestEnd(info);
  }

  const pid_t program_ = getpid();
  ForkedProcessReport* const report_;
  unsigned taken_ = 0;
  bool shown_first_ = false;
};

// The record the runner reads beside the exit code, one line a fact:
// "failed\tSuite.Name" for each failed assertion of the program,
// "failed in a forked process\tSuite.Name" for each of a process a test
// forked (the descriptor is theirs too), "skipped\tSuite.Name" and
// "disabled\tSuite.Name" for the tests of this slice that ran no further
// than GTEST_SKIP or were not run at all. Each line is one write(2), made
// as the event comes, so nothing held in a buffer is lost to an exit.
class TestOutcomeRecord : public RunningTestListener {
 public:
  explicit TestOutcomeRecord(int fd) : fd_(fd) {}

 private:
  void OnTestIterationStart(const testing::UnitTest& unit, int) override {
    // A test of this slice (reportable) that will not run was disabled.
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
      const testing::TestSuite& suite = *unit.GetTestSuite(i);
      for (int j = 0; j < suite.total_test_count(); ++j) {
        const testing::TestInfo& test = *suite.GetTestInfo(j);
        if (test.is_reportable() && !test.should_run()) {
          Write("disabled", std::string(test.test_suite_name()) + "." + test.name());
        }
      }
    }
  }

  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (result.failed()) Write(getpid() == program_ ? "failed" : "failed in a forked process", running_test());
  }

  void OnTestEnd(const testing::TestInfo& info) override {
    if (getpid() == program_ && info.result()->Skipped()) Write("skipped", running_test());
    RunningTestListener::OnTestEnd(info);
  }

  void Write(const char* what, const std::string& test) {
    const std::string line = std::string(what) + "\t" + test + "\n";
    if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      std::fprintf(stderr, "the test outcome record was not written: %s\n", std::strerror(errno));
    }
  }

  const pid_t program_ = getpid();
  const int fd_;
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

// The record of this slice's outcomes in the runner's folder, taken from
// the environment as the unfinished-run folder is; -1 when none is given.
// Opened before any test runs, so every process a test forks holds it; an
// open that fails fails the program.
bool OpenTestOutcomeRecord(const char* program, int* fd) {
  *fd = -1;
  const char* given = std::getenv("QVR_TEST_OUTCOMES");
  const std::string folder = given != nullptr ? given : "";
  unsetenv("QVR_TEST_OUTCOMES");
  if (folder.empty()) return true;
  const std::string path = folder + "/" + SliceName(program) + ".txt";
  *fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (*fd >= 0) return true;
  std::fprintf(stderr, "no test outcome record at %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

}  // namespace
}  // namespace qvrtest

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qvrtest::NameUnfinishedRunFile(argv[0]);
  int outcomes = -1;
  if (!qvrtest::OpenTestOutcomeRecord(argv[0], &outcomes)) return 1;
  void* shared =
      mmap(nullptr, sizeof(qvrtest::ForkedProcessReport), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    std::fprintf(stderr, "no shared page for the forked processes' reports: %s\n", std::strerror(errno));
    return 1;
  }
  auto* forked = new (shared) qvrtest::ForkedProcessReport{};
  // The listener list owns what it is given; the verdict is read after the
  // run. A test's end reaches the listeners from the last appended to the
  // first: the forked failures come last, so their failure is the test's
  // before anyone else hears of its end.
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  listeners.Append(new qvrtest::UnfinishedRunFileKept);
  if (outcomes >= 0) listeners.Append(new qvrtest::TestOutcomeRecord(outcomes));
  listeners.Append(new qvrtest::ForkedRunWatch(forked));
  auto* listener = new qvrtest::VerdictListener;
  listeners.Append(listener);
  auto* forked_failures = new qvrtest::ForkedFailures(forked);
  listeners.Append(forked_failures);
  const int result = RUN_ALL_TESTS();
  if (forked->went_on.load()) {
    std::fprintf(stderr, "a process forked in %s went on into the test program's run: the program fails\n",
                 forked->test);
    return 1;
  }
  if (const std::string late = forked_failures->TakeNew(); !late.empty()) {
    std::fprintf(stderr, "after the last test's end, %s\nthe program fails\n", late.c_str());
    return 1;
  }
  if (result == 0 || !listener->verdict().OnlyEnvironmentFailures()) return result;
  qvrtest::WriteReport(listener->verdict().report(), argv[0]);
  return QVR_ENVIRONMENT_FAILURE_EXIT;
}
