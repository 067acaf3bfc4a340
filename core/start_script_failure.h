// A game whose start script cannot be loaded shows a black window and
// nothing else; a player who started it from the desktop never sees the
// console. The script layer finds the failure on the game thread, which never
// waits for the user-interface thread: it leaves the reason here and posts
// kMsgStartScriptNotLoaded to the main window, whose handler takes it and
// shows it in a message box.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/ui_types.h"

namespace qn {

// Keeps `why` (UTF-8, the console line's words) and posts the message to
// `main_window` (nothing is kept without a window).
void TellPlayerStartScriptNotLoaded(pf::HWND main_window, std::string_view why);

// The reason kept for the box, taken once: empty when none is waiting.
std::string TakeStartScriptFailure();

}  // namespace qn
