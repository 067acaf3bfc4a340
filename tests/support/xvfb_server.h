// A private X server in memory for tests that need a real display. The
// server picks a free display number itself, so tests running side by side
// never meet; it ends with the object.
#pragma once

#include <string>

#include "tests/support/child_process.h"

namespace qvrtest {

class XvfbServer {
 public:
  // One screen of width x height at `depth` bits with a black root window;
  // the server's messages go to `log_path`. Check ok().
  XvfbServer(int width, int height, int depth, const std::string& log_path);
  ~XvfbServer() { process_.Stop(SIGTERM, 3000); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool ok() const { return !display_.empty(); }
  // ":N", the value for DISPLAY.
  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

 private:
  ChildProcess process_;
  std::string display_;
  std::string error_;
};

}  // namespace qvrtest
