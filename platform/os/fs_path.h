// Game paths to Linux paths.
//
// The engine names files in Shift-JIS (code page 932) with '\' or '/' as
// separators, in any letter case and sometimes with a drive letter, as the
// games were written for a file system that ignores case. Here such a name
// becomes a UTF-8 Linux path, and each component is matched without regard to
// case against what is really on disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/os/ascii_case.h"

namespace pf {

// True for a code page 932 lead byte; the byte after it is a trail byte, which
// may be 0x5C ('\') as in "ソ" (83 5C) and "表" (95 5C).
inline bool IsSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The entry of the open folder (any descriptor of it, O_PATH included) whose
// name equals `name` when ASCII letters are compared without regard to case
// (EqualIgnoringAsciiCase): the byte-wise smallest when several do, so the
// choice never depends on the folder's order. Empty when none does. The work
// is the folder's size.
std::string FindFoldedEntry(int folder_fd, std::string_view name);

// CP932 -> UTF-8 with every separator turned into '/' and a leading drive
// ("C:\", "d:") replaced by that drive's folder (see fs_drive.h). No disk
// access beyond the drive table. False for text that is not CP932, for an
// embedded NUL and for a drive letter with no drive.
bool GamePathToLinux(std::string_view game_path, std::string& out);

// The components of a Linux path, in order, without empty and "." ones
// (".." is kept: what it means is the caller's to judge).
std::vector<std::string_view> LinuxPathComponents(std::string_view path);

// UTF-8 Linux path -> engine text (CP932). False when a character has no
// CP932 form (the engine could not name such a file).
bool LinuxPathToGame(std::string_view linux_path, std::string& out);

// The path on disk that a Linux path names when every component is compared
// without regard to (ASCII) letter case. The exact path wins; where several
// names differ only in case the byte-wise smallest is taken, so the choice
// never depends on directory order. From the first component that matches
// nothing on, the rest is kept as given, so the result can name a file or
// folder about to be created. A relative path that stays within the working
// folder (the game folder) is matched beneath it by the rule of fs_beneath.h:
// a folder that a link leads to outside is never listed, and a name so
// refused is kept as given. An absolute path (the engine's own folders) is
// matched as the system follows it.
std::string ResolveCaseInsensitive(std::string_view linux_path);

// GamePathToLinux followed by ResolveCaseInsensitive: for paths the engine
// builds itself (save folder plus name, program folder, special folders).
// False, besides, for a relative name that a link on its way leads out of
// the working folder.
bool ResolveGamePath(std::string_view game_path, std::string& out);

// For a name that comes from a script or a game file: resolves it under
// `base_folder` (a Linux path; the game folder for reads, the save folder for
// writes). Refused (false) are absolute names, names with a drive, names that
// are empty or name the base itself, names whose ".." would leave the base,
// and names that a symbolic link on the way would lead out of it (a link
// whose target lies inside is followed, by the rule of fs_beneath.h that
// every open of the name keeps).
bool ResolveConfinedPath(std::string_view base_folder, std::string_view game_name, std::string& out);

// The same answer without the base: `below` is the path below `base_folder`
// (never empty, '/' between components) that ResolveConfinedPath's answer
// ends in. For writers that open it beneath the base (fs_folder_beneath.h).
// When the walk on disk refused the name, `walk_error` (if given) says why
// as errno does (EXDEV: a link leads out; ELOOP: more links on the way than
// the system follows, a loop among them); else it is 0.
bool ResolveConfinedBelow(std::string_view base_folder, std::string_view game_name, std::string& below,
                          int* walk_error = nullptr);

}  // namespace pf
