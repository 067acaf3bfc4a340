// Opening a file or folder with the desktop's program for it (the shell's
// "open"): xdg-open with the path as its one argument, never through a
// shell. Headless runs open nothing and print the request to stderr.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// Results in the shell's convention: above 32 when the opener started,
// kShellFileNotFound (2) or kShellPathNotFound (3) when the path is not
// there, kShellNoOpener (31) when nothing could open it; callers that refuse
// a request answer kShellAccessDenied (5).
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellPathNotFound = 3;
inline constexpr int kShellAccessDenied = 5;
inline constexpr int kShellNoOpener = 31;
inline constexpr int kShellOpened = 42;

namespace by_path {
// Opens the file or folder at `path` (a UTF-8 Linux path, followed as the
// system follows it) with the desktop's program for it: for the player's own
// files and the folders qvr keeps (see os/by_path_files.h). A name a game
// gives goes through ShellOpenBeneath.
int ShellOpen(const std::string& path);
}  // namespace by_path

// What stands at a name ShellOpenBeneath is asked to open, as read through
// the descriptor it opened: a folder, or a regular file with its mode and
// first bytes, and the name the opener will be handed.
struct ShellOpenTarget {
  // The last component of the name as found on disk: the very name the
  // opener gets, and the one the desktop will judge the file by.
  std::string name;
  bool is_folder = false;
  bool executable = false;  // a regular file with an execute bit (anyone's)
  std::string head;         // up to kShellTargetHeadBytes of a file; empty for a folder
};
// Enough for the shared MIME database's magic, which looks at a file's first
// few KiB.
inline constexpr size_t kShellTargetHeadBytes = 4096;

// Opens the file or folder that `below` names beneath `base` (below as
// ResolveConfinedBelow left it: components as found on disk, no empty, "."
// or ".." one) with the desktop's program for it. What is there is opened
// beneath the base first (a link that leads out of it names nothing) and
// shown to `accept`; only when it takes it is the path handed to the opener
// (by_path::ShellOpen), and only while the path still leads to the very file
// or folder that was looked at. kShellFileNotFound when nothing is there,
// kShellPathNotFound when its folder is not either, kShellAccessDenied when
// `below` is not in that form, when it is no file or folder, `accept`
// refused it, or it changed meanwhile.
//
// The opener is another program: it opens the path itself, after this
// check. A link swapped in during that moment would make it open what the
// link leads to; that costs nothing a player need fear: the name the opener
// judges the file by stays the one `accept` was shown, the opener only
// shows a document with the program for that name's type, it reads with the
// player's own rights what the player could open anyway, and qvr neither
// reads nor writes it.
int ShellOpenBeneath(const std::string& base, std::string_view below,
                     const std::function<bool(const ShellOpenTarget&)>& accept);

// Takes the requests in place of the desktop (null restores it).
void SetShellOpenerForTesting(std::function<int(const std::string& path)> opener);

// Opens a web or mail address (UTF-8) with the desktop's program for it:
// xdg-open with the address as its one argument. The caller decides which
// addresses may be opened. kShellOpened when the opener started,
// kShellNoOpener when it could not start.
int ShellOpenAddress(const std::string& address);

// Takes every start of an outside program (the opener and the programs of
// StartProgram) in place of the system, headless or not: receives the
// argument list, program first, and answers as the start would (null
// restores the system). The test hooks above come first.
using ShellSpawner = std::function<int(const std::vector<std::string>& argv)>;
void SetShellSpawnerForTesting(ShellSpawner spawner);

// Starts a program found on the PATH, without arguments and never through a
// shell, and does not wait for it: kShellOpened when it started,
// kShellFileNotFound when there is no such program, kShellNoOpener when it
// could not start otherwise. Headless runs start nothing and print the
// request to stderr.
int StartProgram(const std::string& program);
// Takes the requests in place of the system (null restores it).
void SetProgramStarterForTesting(std::function<int(const std::string& program)> starter);

}  // namespace pf
