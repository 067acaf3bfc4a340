#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace qvrtest {

namespace {

bool StartsWithAny(const char* entry, const std::vector<std::string>& prefixes) {
  for (const std::string& prefix : prefixes)
    if (std::strncmp(entry, prefix.c_str(), prefix.size()) == 0) return true;
  return false;
}

// What the child does between vfork and exec, all prepared by the parent.
struct ExecPlan {
  pid_t parent;
  const char* dir;  // null: the test's own
  const char* output;
  int inherit_fd;
  const int* ignored_signals;
  size_t ignored_count;
  int uid;
  int gid;
  char* const* argv;
  char* const* envp;
};

// Runs in the child, in the test's memory: plain system calls only, and
// nothing written but its own locals.
[[noreturn]] void ExecChild(const ExecPlan& plan) {
  // Dies with the test process; if that is already gone, go at once.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != plan.parent) _exit(126);
  if (plan.dir != nullptr && chdir(plan.dir) != 0) _exit(126);
  const int out = open(plan.output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
  const int in = open("/dev/null", O_RDONLY);
  if (in >= 0) dup2(in, 0);
  if (plan.inherit_fd >= 0) fcntl(plan.inherit_fd, F_SETFD, 0);
  // The child's own table of handlers: the test's stays as it was.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  for (size_t i = 0; i < plan.ignored_count; ++i) sigaction(plan.ignored_signals[i], &ignore, nullptr);
  // The raw calls: the library's would change the ids of every thread of
  // the test, whose memory the child shares until it execs.
  if (plan.gid >= 0 && (syscall(SYS_setgroups, 0, nullptr) != 0 || syscall(SYS_setgid, plan.gid) != 0)) _exit(126);
  if (plan.uid >= 0 && syscall(SYS_setuid, plan.uid) != 0) _exit(126);
  execvpe(plan.argv[0], plan.argv, plan.envp);
  _exit(127);
}

}  // namespace

bool ChildProcess::Start(const ChildOptions& options, std::string* error) {
  Stop();
  if (options.argv.empty()) {
    *error = "no program";
    return false;
  }
  // Everything the child needs is built before the vfork: between vfork and
  // exec the child shares the test's memory, so it makes only plain system
  // calls. A fork would copy the page tables of the whole test process (large
  // under the sanitizers) for each tool a desktop test runs.
  // A variable the options set replaces the test's own: with both in the
  // environment the child would read the first, the test's.
  std::vector<std::string> replaced = options.unset_prefixes;
  for (const auto& [name, value] : options.set) replaced.push_back(name + "=");
  std::vector<std::string> env_text;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!StartsWithAny(*entry, replaced)) env_text.emplace_back(*entry);
  }
  for (const auto& [name, value] : options.set) env_text.push_back(name + "=" + value);
  std::vector<char*> envp, argv;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string output = options.output_path.empty() ? "/dev/null" : options.output_path;
  const ExecPlan plan{.parent = getpid(),
                      .dir = options.working_dir.empty() ? nullptr : options.working_dir.c_str(),
                      .output = output.c_str(),
                      .inherit_fd = options.inherit_fd,
                      .ignored_signals = options.ignored_signals.data(),
                      .ignored_count = options.ignored_signals.size(),
                      .uid = options.uid,
                      .gid = options.gid,
                      .argv = argv.data(),
                      .envp = envp.data()};

  const pid_t pid = vfork();
  if (pid == 0) ExecChild(plan);
  if (pid < 0) {
    *error = std::string("vfork: ") + std::strerror(errno);
    return false;
  }
  pid_ = pid;
  return true;
}

bool ChildProcess::Running(int* status) {
  if (pid_ < 0) {
    if (status) *status = status_;
    return false;
  }
  int s = 0;
  const pid_t r = waitpid(pid_, &s, WNOHANG);
  if (r == 0) return true;
  if (r == pid_) status_ = s;
  pid_ = -1;
  if (status) *status = status_;
  return false;
}

void ChildProcess::Stop(int signal, int grace_ms) {
  if (!Running()) return;
  kill(pid_, signal);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Running()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!Running()) return;
  kill(pid_, SIGKILL);
  int s = 0;
  if (waitpid(pid_, &s, 0) == pid_) status_ = s;
  pid_ = -1;
}

}  // namespace qvrtest
