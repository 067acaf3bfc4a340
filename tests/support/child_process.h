// A program run beside a test, with an environment of the test's choosing.
// The object ends it (and reaps it) at the latest when it goes, so a test
// that fails half-way leaves nothing running; should the test process die
// first, the child is killed with it.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

namespace qvrtest {

struct ChildOptions {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH
  std::string working_dir;        // empty: the test's own
  std::string output_path;        // takes stdout and stderr; empty: /dev/null
  // The environment is the test's own without every variable whose name
  // starts with one of these, and then with `set` on top (replacing the
  // test's own value of each name it sets).
  std::vector<std::string> unset_prefixes;
  std::vector<std::pair<std::string, std::string>> set;
  int inherit_fd = -1;  // a descriptor the child keeps, under the same number
  // Signals the child starts with ignored, as `nohup` starts a program with
  // SIGHUP ignored (an ignored signal stays so across exec).
  std::vector<int> ignored_signals;
  // The user and group the child runs as (a test run by the superuser
  // starting the program as another user); -1: the test's own. The output
  // file is opened before, as the test's user.
  int uid = -1;
  int gid = -1;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False with the reason when it could not be started.
  bool Start(const ChildOptions& options, std::string* error);
  // True while it runs; once it has ended, false with its wait status.
  bool Running(int* status = nullptr);
  // Sends `signal`, waits up to `grace_ms` for the end, then kills and reaps.
  void Stop(int signal = SIGKILL, int grace_ms = 0);
  // Its process id while it runs (-1 once it has been reaped).
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

}  // namespace qvrtest
