// Puts real desktop events into the running window server's event stream, as
// the desktop would: integration tests of the SDL server drive it with these
// (the server must be running on the main thread, see run_window_server.h).
// Each returns false when no server runs or the window has no desktop window.
#pragma once

#include <cstdint>

#include "platform/ui/input_event.h"
#include "platform/ui/ui_types.h"

namespace pf {

// Pushes the event; its kind picks the desktop event (a key, a button, a
// motion, a wheel, or a window event such as focus or close).
bool PushDesktopEventForTesting(const InputEvent& event);

}  // namespace pf
