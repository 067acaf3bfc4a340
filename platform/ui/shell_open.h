// Opening a file or folder with the desktop's program for it (the shell's
// "open"): xdg-open with the path as its one argument, never through a
// shell. Headless runs open nothing and print the request to stderr.
#pragma once

#include <functional>
#include <string>

namespace pf {

// Results in the shell's convention: above 32 when the opener started,
// kShellFileNotFound (2) or kShellPathNotFound (3) when the path is not
// there, kShellNoOpener (31) when nothing could open it.
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellPathNotFound = 3;
inline constexpr int kShellNoOpener = 31;
inline constexpr int kShellOpened = 42;

// `path` is a UTF-8 Linux path.
int ShellOpen(const std::string& path);

// Takes the requests in place of the desktop (null restores it).
void SetShellOpenerForTesting(std::function<int(const std::string& path)> opener);

// Starts a program found on the PATH, without arguments and never through a
// shell, and does not wait for it: kShellOpened when it started,
// kShellFileNotFound when there is no such program, kShellNoOpener when it
// could not start otherwise. Headless runs start nothing and print the
// request to stderr.
int StartProgram(const std::string& program);
// Takes the requests in place of the system (null restores it).
void SetProgramStarterForTesting(std::function<int(const std::string& program)> starter);

}  // namespace pf
