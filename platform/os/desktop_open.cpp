#include "platform/os/desktop_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace pf {

bool OpenWithDesktop(const std::string& target) {
  if (target.empty()) return false;
  std::string program = "xdg-open";
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // The opener hands the target on and ends; nobody waits for it, so its end
  // is collected here rather than left behind as a zombie.
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return true;
}

}  // namespace pf
