// Files below a base folder (the game folder, the save folder) opened for
// writing, appended to, deleted, given attributes and listed by the rule of
// fs_beneath.h: the file's folder is reached beneath the base, and the file
// is then taken relative to that folder and never through a link in its own
// place. This is how the engine works on every file whose name a game gives;
// the opens by path (by_path_files.h) are for the player's own files alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file_io.h"
#include "platform/os/fs_info.h"

namespace pf {

// Opens what `below` names beneath `base` (below as ResolveConfinedBelow left
// it) with the access and disposition of FileHandle's opens: a regular file
// only (a folder, FIFO or device is refused without waiting on it), and for
// writing only one whose mode bits give write permission. Reading an existing
// file follows a link in the file's place where it leads inside the base
// (OpenForReadingBeneath); every other open refuses a link there, so nothing
// is made or written through one.
bool OpenFileBeneath(FileHandle& file, const std::string& base, std::string_view below, FileAccess access,
                     FileDisposition disposition);

// Opens the file for appending (every write lands after its last byte), made
// (0644) when missing, by the rule above.
bool OpenFileForAppendingBeneath(FileHandle& file, const std::string& base, std::string_view below);

// Removes the file (never a folder; a link in its place is removed itself,
// never what it leads to).
bool RemoveFileBeneath(const std::string& base, std::string_view below);

// SetFileAttributes for the entry (a file or a folder, never a link's target).
bool SetFileAttributesBeneath(const std::string& base, std::string_view below, uint32_t attributes);

// What stands at a name beneath a base, as a look-up sees it.
struct EntryLook {
  PathKind kind = PathKind::kMissing;
  uint64_t size = 0;  // 0 for a folder
  uint32_t attributes = kInvalidFileAttributes;
  LocalTime modified{};
};

// Looks at what `below` names beneath `base` (below as ResolveConfinedBelow
// left it): the entry itself, or what a link in its place leads to where
// that lies inside the base. A link out of the base, or to nothing, is
// missing: its target is never looked at, so no kind, size, attribute or
// date outside the base is read. False (and kMissing) when nothing is there.
bool LookBeneath(const std::string& base, std::string_view below, EntryLook& out);

// SearchFolder for the folder `below` names beneath `base` (empty: the base
// itself). An entry that is a link is listed as what it leads to only where
// that lies inside the base (a link out, or to nothing, names nothing).
bool SearchFolderBeneath(const std::string& base, std::string_view below, std::string_view pattern,
                         std::vector<FolderEntry>& out);

}  // namespace pf
