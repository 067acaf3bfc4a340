#include "platform/os/termination_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace pf {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr unsigned char kStopByte = 0;

// The pipe from the handler to the watching thread. It lives as long as the
// process: a handler that runs while a watch ends must never write into a
// descriptor that has been closed and handed out again.
int g_pipe[2] = {-1, -1};
std::once_flag g_pipe_once;
std::atomic<bool> g_watching{false};
std::atomic<void (*)()> g_hook{nullptr};

// Only async-signal-safe calls here: the signal number goes into the pipe.
void OnSignal(int signal_number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void SetTerminationSignalHook(void (*hook)()) { g_hook.store(hook); }

struct TerminationSignalWatch::State {
  struct sigaction previous[kSignalCount] = {};
  std::thread watcher;
  // Set before the stop byte goes in: a pipe filled by a flood of signals
  // has no room for that byte, and the watcher looks here whenever it has
  // read the pipe empty.
  std::atomic<bool> stopping{false};
  bool active = false;
};

TerminationSignalWatch::TerminationSignalWatch(std::function<void(int)> on_signal) : state_(std::make_unique<State>()) {
  State& s = *state_;
  std::call_once(g_pipe_once, [] {
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  });
  if (g_pipe[0] < 0) return;
  bool expected = false;
  if (!g_watching.compare_exchange_strong(expected, true)) return;
  // Bytes of signals that came while no watch was held belong to nobody.
  unsigned char stale = 0;
  while (read(g_pipe[0], &stale, 1) == 1) {}
  s.watcher = std::thread([read_end = g_pipe[0], on_signal = std::move(on_signal), &stopping = s.stopping] {
    for (;;) {
      pollfd p{read_end, POLLIN, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return;
      unsigned char byte = 0;
      while (read(read_end, &byte, 1) == 1) {
        if (byte == kStopByte) return;
        if (void (*hook)() = g_hook.load()) hook();
        if (on_signal) on_signal(byte);
      }
      if (stopping.load()) return;
    }
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // The handler stays: a signal of the kind that comes again while the
  // program ends is one more byte for the watcher, not the default end of
  // the process half-way through writing the settings.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &s.previous[i]);
  s.active = true;
}

TerminationSignalWatch::~TerminationSignalWatch() {
  State& s = *state_;
  if (!s.active) return;
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &s.previous[i], nullptr);
  s.stopping.store(true);
  const unsigned char stop = kStopByte;
  [[maybe_unused]] const ssize_t written = write(g_pipe[1], &stop, 1);
  s.watcher.join();
  g_watching.store(false);
}

bool TerminationSignalWatch::active() const { return state_->active; }

}  // namespace pf
