// A message box the real qvr shows on a test's desktop, held against the
// engine's own drawing of the same box (engine_box_picture.h).
#pragma once

#include <chrono>

#include "platform/ui/window_server.h"
#include "tests/support/desktop_session.h"

namespace qvrtest {

// The box comes up within `appear_limit`, drawn as the engine draws
// `request` (read once it matches, or as it stands after `step_limit`), and
// Return, typed into it, closes it within `step_limit`. Failures are fatal:
// call it under ASSERT_NO_FATAL_FAILURE.
void ExpectEngineBoxClosedByReturn(DesktopSession& desk, const pf::MessageBoxRequest& request,
                                   std::chrono::milliseconds appear_limit, std::chrono::milliseconds step_limit);

}  // namespace qvrtest
