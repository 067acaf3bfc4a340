// Work that must run on the window server's thread, handed there from any
// thread. SDL starts and stops its subsystems through process-wide state
// (its hint list, its subsystem counts) that the window thread uses all the
// time without a lock, so a second thread may not start one beside it; the
// sound card is opened this way.
#pragma once

#include <cstdint>
#include <functional>

namespace pf {

// Queues a job for the window thread, which runs it soon and in turn.
using WindowThreadPoster = std::function<void(std::function<void()> job)>;

// Set by the window server on its own thread as it starts, and cleared
// (empty) by it before it stops taking jobs: once clearing returns, no
// post is under way and none follows, so every job posted before still
// runs.
void SetWindowThreadPoster(WindowThreadPoster poster);

// How long a caller waits for the window thread to take a job up. The window
// thread takes jobs between two rounds of its events; one that has not come
// to a job in this time is stuck, and the caller goes on without it.
inline constexpr uint32_t kWindowThreadTakeUpLimitMs = 10000;

// Runs `work` on the window thread and returns once it has finished. In
// place when no window server runs (unit tests, tools) or when called on
// the window thread itself. False, and `work` never runs, when the window
// thread did not take it up within `take_up_limit_ms`; once taken up, the
// call waits for it to finish, as `work` may use the caller's data.
bool RunOnWindowThread(const std::function<void()>& work, uint32_t take_up_limit_ms = kWindowThreadTakeUpLimitMs);

}  // namespace pf
