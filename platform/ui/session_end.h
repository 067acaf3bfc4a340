// The end of the player's session: a logout or a termination signal ends the
// program without waiting for the player. From the moment the end begins,
// every modal dialog and message box closes as one the player left
// unanswered (Escape, then the close box, then an end with Cancel): the ones
// up now, on any thread, the ones still being made, and every one asked for
// later, which closes before it shows. So whatever the engine was asking when
// the end came, its loops return and the way out runs as after a normal
// close, writing the player's settings.
#pragma once

namespace pf {

// Marks the session as ending and wakes every modal loop to see it. Any
// thread; calling it again only wakes them again.
void BeginSessionEnd();
bool SessionEnding();
// The window server's run is over: a later run (a test's) starts with a
// session that goes on.
void ClearSessionEnd();

}  // namespace pf
