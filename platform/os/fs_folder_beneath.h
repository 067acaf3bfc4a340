// Folders and files below a base folder opened by the rule of fs_beneath.h,
// so that what a name was checked against is what is written in or read.
//
// A name a script gives is checked when the script opens it and written to
// when it is closed. Had the write gone by path, a link swapped in between
// (a folder of the game replaced by a link to one outside) would be followed.
// Here every step is taken relative to the folder before, and a link is
// followed only where it leads inside the base, so nothing reached this way
// lies outside the base, whatever changes on disk meanwhile.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/descriptor.h"

namespace pf {

// Opens the folder `below` names beneath `base` (a Linux path relative to the
// base, '/' between components; empty names the base itself). The base is
// opened as given; below it each component is matched exactly, else without
// regard to letter case as FindFoldedEntry matches it. Not open when a
// component is missing or no folder, or when a link on the way leads out of
// the base.
Descriptor OpenFolderBeneath(const std::string& base, std::string_view below);
// The walk alone, for kernels without openat2 (and for the tests, which must
// check both ways on any kernel).
Descriptor OpenFolderBeneathByWalk(const std::string& base, std::string_view below);

// Opens for reading (without blocking) what `below` names beneath `base`, by
// the same rule, a link in the file's own place included. Letter case is not
// matched again: `below` is the name as ResolveConfinedBelow resolved it, so
// the entry opened is the one that was checked, and a name that is not there
// costs no second search of its folder. A descriptor the caller owns and
// must check (it may be a folder or a FIFO), or -1.
int OpenFileBeneathForReading(const std::string& base, std::string_view below);
int OpenFileBeneathForReadingByWalk(const std::string& base, std::string_view below);

// `below` split at its last '/': the folder part (empty when the name is in
// the base itself) and the last component.
struct FolderAndName {
  std::string_view folder;
  std::string_view name;
};
FolderAndName SplitLastComponent(std::string_view below);

// True when `name` can stand for one entry of a folder: not empty, not "."
// or "..", and free of '/' and of NUL. The system ends a name at its first
// NUL, so "..\0x" would reach the folder above while a check of the whole
// saw no "..": such a name names nothing.
bool IsEntryName(std::string_view name);

// True when every component of `below` ('/' between them) is an entry name
// (IsEntryName): the form ResolveConfinedBelow leaves, with no empty, "." or
// ".." part and no '/' at either end.
bool IsEntryPath(std::string_view below);

// The entry of the open folder that `name` (one component) names: `name`
// itself when such an entry exists (a link included: it is not followed),
// else the entry FindFoldedEntry finds, else `name` as given (a file about
// to be made).
std::string MatchEntryName(const Descriptor& folder, std::string_view name);

}  // namespace pf
