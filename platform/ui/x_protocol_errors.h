// The X server's reports of requests it refused. They come back long after
// the request, on whichever connection sent it: SDL's wake-up message to a
// window another thread has just destroyed (a dialog that closed) is
// refused as BadWindow (X_SendEvent, the dialog's window, a low serial: SDL
// sends its wake-ups on a second connection of its own, which carries
// nothing else and which nothing orders against the window's destruction
// on the first). Xlib's own handler of such a report prints it and
// ends the process, and the player would lose the game over a window that is
// already gone. Xlib stays inside the .cpp file.
#pragma once

namespace pf {

// Puts a handler in place of Xlib's that reports each refused request on
// stderr and lets the program go on; the lost connection keeps Xlib's own
// handler. Call before SDL's video starts: SDL's handler passes each report
// on to the handler it found in place. Only the first call of a process
// installs it, so that a later call cannot take SDL's handler out again.
void ReportXProtocolErrorsAndGoOn();

}  // namespace pf
