#include "tests/support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <chrono>

namespace qvrtest {

namespace {

// The server writes its display number once it accepts connections. It
// loads a software GL driver and compiles a keymap first, a few seconds of
// processor time on two busy cores; under the load of other builds beside
// the sanitizer build's tests that has taken more than half a minute.
constexpr std::chrono::seconds kStartLimit{120};

}  // namespace

XvfbServer::XvfbServer(int width, int height, int depth, const std::string& log_path) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return;
  }
  ChildOptions options;
  // -noreset: by default the server starts afresh whenever its last client
  // leaves, and a client that connects meanwhile is dropped. The tests'
  // tools come and go all the time while the game starts, so the game's own
  // connection would now and then be lost and the game run without a
  // display.
  // -r: no key repeats of the server's own. A key the tests press goes to
  // the server as a press and a release; a server that reads the release
  // later than its repeat delay (660 ms) after the press, as on a loaded
  // machine it may, repeats the key first, and the game gets the key twice
  // (a Down that passes the item meant, a Return that also closes the
  // dialog it opened). Tests that want a key many times press it so.
  options.argv = {
      "Xvfb",     "-displayfd", std::to_string(ready[1]),
      "-screen",  "0",          std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth),
      "-br",      "-nolisten",  "tcp",
      "-noreset", "-r"};
  options.output_path = log_path;
  options.inherit_fd = ready[1];
  const bool started = process_.Start(options, &error_);
  close(ready[1]);
  if (!started) {
    close(ready[0]);
    return;
  }
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (error_.empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      error_ = "Xvfb gave no display number in " + std::to_string(kStartLimit.count()) + " s";
      break;
    }
    pollfd p{ready[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char c = 0;
    const ssize_t n = read(ready[0], &c, 1);
    if (n <= 0) {
      error_ = "Xvfb ended before it was ready (see " + log_path + ")";
    } else if (c == '\n') {
      if (!number.empty())
        display_ = ":" + number;
      else
        error_ = "Xvfb wrote no display number";
      break;
    } else if (std::isdigit(static_cast<unsigned char>(c)) && number.size() < 8) {
      number += c;
    } else {
      error_ = "Xvfb wrote something other than a display number";
    }
  }
  close(ready[0]);
  if (display_.empty()) process_.Stop();
}

}  // namespace qvrtest
