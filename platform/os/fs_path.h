// Game names to the paths they stand for on disk.
//
// The engine names files in Shift-JIS (code page 932) with '\' or '/' as
// separators, in any letter case and sometimes with a drive letter, as the
// games were written for a file system that ignores case. Such a name is read
// once into its parts (game_name.h); here those parts are found on disk, each
// matched without regard to case against what is really there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/os/ascii_case.h"
#include "platform/os/game_name.h"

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

// The components of a Linux path, in order, without empty and "." ones
// (".." is kept: what it means is the caller's to judge).
std::vector<std::string_view> LinuxPathComponents(std::string_view path);

// UTF-8 Linux path -> engine text (CP932). False when a character has no
// CP932 form (the engine could not name such a file).
bool LinuxPathToGame(std::string_view linux_path, std::string& out);

// The path on disk that a game's name (code page 932, read by SplitGameName)
// stands for, each part matched without regard to letter case, for names
// the engine builds itself (the save folder and a name in it, the program's
// folder, special folders). A relative name lies in the working folder (the
// game folder) and is matched beneath it by the rule of fs_beneath.h: a
// folder that a link leads to outside is never listed, and such a name, or
// one whose ".." climbs out, is refused (false) before anything outside is
// listed or looked at. A rooted name, or one with a drive, is the engine's
// own and matched by its path: the exact name wins, else the byte-wise
// smallest of the names that differ from it only in letter case, so the
// choice never depends on a folder's order; from the first part that matches
// nothing on, the rest is kept as written (a file or folder about to be
// made). A name written with a separator at its end keeps one.
bool ResolveGamePath(std::string_view game_path, std::string& out);
bool ResolveGamePath(const GameName& name, std::string& out);

// For a name that comes from a script or a game file: resolves it under
// `base_folder` (a Linux path; the game folder for reads, the save folder for
// writes). Refused (false) are names that do not lie below their start
// (GameName::LiesBelowItsStart: rooted names, names with a drive, names that
// are empty, name the base itself or climb above it with ".."), and names
// that a symbolic link on the way would lead out of the base (a link whose
// target lies inside is followed, by the rule of fs_beneath.h that every
// open of the name keeps). The answer is `base_folder` and `below` joined.
bool ResolveConfinedPath(std::string_view base_folder, std::string_view game_name, std::string& out);

// The same answer without the base: `below` is the path below `base_folder`
// (never empty, '/' between components) that ResolveConfinedPath's answer
// ends in. For writers that open it beneath the base (fs_folder_beneath.h).
// When the walk on disk refused the name, `walk_error` (if given) says why
// as errno does (EXDEV: a link leads out; ELOOP: more links on the way than
// the system follows, a loop among them); else it is 0. The text form reads
// the name with SplitGameName first.
bool ResolveConfinedBelow(std::string_view base_folder, const GameName& name, std::string& below,
                          int* walk_error = nullptr);
bool ResolveConfinedBelow(std::string_view base_folder, std::string_view game_name, std::string& below,
                          int* walk_error = nullptr);

// The same for a name confined to a folder that lies below the base itself
// (`folder_below`, as ResolveConfinedBelow resolved it; empty: the base):
// the name may not climb out of that folder, and the folder is reached
// beneath the base, never by a path of its own. `below` is the path below
// the base, the folder's included.
bool ResolveConfinedInFolder(std::string_view base_folder, std::string_view folder_below, const GameName& name,
                             std::string& below, int* walk_error = nullptr);

}  // namespace pf
