// Opening an address or a file the way the desktop opens it (a web address in
// the browser), by handing it to xdg-open as one argument: no shell ever reads
// the text.
#pragma once

#include <string>

namespace pf {

// Starts the desktop's opener for `target` (UTF-8) and returns at once; the
// opener's end is collected in the background. False when it could not be
// started.
bool OpenWithDesktop(const std::string& target);

}  // namespace pf
