// The polite ends a Linux program is asked for: SIGTERM (kill, a session
// manager), SIGINT (Ctrl+C) and SIGHUP (the session or terminal it belongs to
// went away). While a watch is held, each one calls the given function on a
// thread of the watch's own, never inside the signal handler, so the function
// may post, lock and allocate. Every signal is caught, the second of a kind
// as well as the first: one is enough to end the program, and one that comes
// while it ends must not cut the end short before the player's settings are
// written. But an end that has not come some seconds after the first signal
// is stuck somewhere (the function waits for something that never happens):
// a signal then ends the process at once, as if it were not caught, so the
// player's next Ctrl+C or kill still works. Nothing is lost that way: files
// are written whole or not at all. A signal that was ignored when the watch
// began stays ignored: the program was started so that it does not end by it
// (`nohup` ignores SIGHUP, so the program outlives the terminal's session).
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace pf {

// A function the watcher's thread calls first on every caught signal, before
// the watch's own: for what must hear of the end at once, even while the
// thread that takes the watch's news is held up elsewhere (a script that
// never yields is asked to stop this way). Null removes it.
void SetTerminationSignalHook(void (*hook)());

// How long the polite end of the first signal has before another signal ends
// the process at once: an end takes a fraction of a second, and a signal
// sent twice in a row (or by two senders for one end) falls well within it.
inline constexpr std::chrono::milliseconds kPoliteEndPatience{3000};

class TerminationSignalWatch {
 public:
  // `on_signal` gets the signal number. A signal `patience` or more after
  // the first one this watch caught ends the process by that signal instead.
  // Only one watch exists at a time; a second one catches nothing.
  explicit TerminationSignalWatch(std::function<void(int)> on_signal,
                                  std::chrono::milliseconds patience = kPoliteEndPatience);
  // Stops the watching thread and puts the previous handlers back, unless
  // KeepHandlersAfterward was called.
  ~TerminationSignalWatch();
  TerminationSignalWatch(const TerminationSignalWatch&) = delete;
  TerminationSignalWatch& operator=(const TerminationSignalWatch&) = delete;

  // False when the signals could not be caught (the watch does nothing).
  bool active() const;

  // The handlers stay when the watch ends, to the end of the process: for
  // the watch whose function starts the process's end, which goes on after
  // the watch (the program returns, its files are closed). A signal then
  // goes unheard, since the end it asks for is under way, or ends the
  // process by the signal once the first is `patience` old, as during the
  // watch; never the default end half-way through the polite one.
  void KeepHandlersAfterward();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pf
