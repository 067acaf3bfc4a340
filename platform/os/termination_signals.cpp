#include "platform/os/termination_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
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
// When the watch caught its first signal (monotonic nanoseconds, 0 before
// one came), and how long after it a signal is still left to the polite end.
std::atomic<int64_t> g_first_signal_ns{0};
std::atomic<int64_t> g_patience_ns{0};
static_assert(std::atomic<int64_t>::is_always_lock_free, "the signal handler reads and writes these");

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// The process ends by the signal, as it would have without the watch: the
// default action comes back and the signal is sent again. It is held while
// its handler runs and takes effect as the handler returns.
void EndBySignal(int signal_number) {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

// Only async-signal-safe calls here: the signal number goes into the pipe,
// or, when the polite end of an earlier one is overdue, the process ends.
void OnSignal(int signal_number) {
  const int saved = errno;
  const int64_t now = MonotonicNs();
  int64_t first = 0;
  if (!g_first_signal_ns.compare_exchange_strong(first, now) && now - first >= g_patience_ns.load()) {
    EndBySignal(signal_number);
  } else {
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

void SetTerminationSignalHook(void (*hook)()) { g_hook.store(hook); }

struct TerminationSignalWatch::State {
  struct sigaction previous[kSignalCount] = {};
  // The signals whose handler this watch installed (not those found ignored).
  bool caught[kSignalCount] = {};
  bool keep_handlers = false;
  std::thread watcher;
  // Set before the stop byte goes in: a pipe filled by a flood of signals
  // has no room for that byte, and the watcher looks here whenever it has
  // read the pipe empty.
  std::atomic<bool> stopping{false};
  bool active = false;
};

TerminationSignalWatch::TerminationSignalWatch(std::function<void(int)> on_signal, std::chrono::milliseconds patience)
    : state_(std::make_unique<State>()) {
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
  // Nor does their time: the patience runs from this watch's first signal.
  g_first_signal_ns.store(0);
  g_patience_ns.store(std::chrono::duration_cast<std::chrono::nanoseconds>(patience).count());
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
  // the process half-way through writing the settings, until the end is
  // overdue.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignalCount; ++i) {
    // An ignored signal is left as it is: whoever started the program chose
    // that it should not end by it.
    if (sigaction(kSignals[i], nullptr, &s.previous[i]) != 0 || s.previous[i].sa_handler == SIG_IGN) continue;
    s.caught[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }
  s.active = true;
}

TerminationSignalWatch::~TerminationSignalWatch() {
  State& s = *state_;
  if (!s.active) return;
  for (size_t i = 0; i < kSignalCount && !s.keep_handlers; ++i) {
    if (s.caught[i]) sigaction(kSignals[i], &s.previous[i], nullptr);
  }
  s.stopping.store(true);
  const unsigned char stop = kStopByte;
  [[maybe_unused]] const ssize_t written = write(g_pipe[1], &stop, 1);
  s.watcher.join();
  g_watching.store(false);
}

bool TerminationSignalWatch::active() const { return state_->active; }

void TerminationSignalWatch::KeepHandlersAfterward() { state_->keep_handlers = true; }

}  // namespace pf
