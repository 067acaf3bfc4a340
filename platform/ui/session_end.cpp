#include "platform/ui/session_end.h"

#include <atomic>

#include "platform/ui/dialog_state.h"

namespace pf {

namespace {

std::atomic<bool> g_session_ending{false};

}  // namespace

void BeginSessionEnd() {
  // Marked before the loops are woken: a loop that goes to sleep after the
  // wake-ups went out has looked at the mark first.
  g_session_ending.store(true);
  ui_detail::WakeModalDialogLoops();
}

bool SessionEnding() { return g_session_ending.load(); }

void ClearSessionEnd() { g_session_ending.store(false); }

}  // namespace pf
