// Opening an address or a file the way the desktop opens it (a web address in
// the browser), by handing it to xdg-open as one argument: no shell ever reads
// the text.
#pragma once

#include <string>

namespace pf {

// The program that opens files, folders and addresses the desktop's way.
inline constexpr char kDesktopOpener[] = "xdg-open";
// The package that brings it, for a player who has to install it.
inline constexpr char kDesktopOpenerPackage[] = "xdg-utils";

// Whether a start of `program` by name would find it: a regular file with
// an execute bit in one of the PATH's folders (the system's default folders
// when PATH is not set).
bool IsProgramOnPath(const std::string& program);

namespace by_path {
// Starts the desktop's opener for `target` (UTF-8: an address, or a path the
// opener follows as the system does) and returns at once; the opener's end
// is collected in the background. False when it could not be started. The
// engine hands the desktop a game's names through ui/shell_open.h instead.
bool OpenWithDesktop(const std::string& target);
}  // namespace by_path

}  // namespace pf
