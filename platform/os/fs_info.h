// Queries on files and folders, by Linux path (see fs_path.h for turning a
// game path into one). What changes, makes or lists files by path is in
// by_path_files.h; below a game's folder, fs_file_beneath.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/descriptor.h"

namespace pf {

// File attribute bits with the values the engine tests. Hidden and system
// are never reported.
constexpr uint32_t kFileAttrReadOnly = 0x01;
constexpr uint32_t kFileAttrHidden = 0x02;
constexpr uint32_t kFileAttrSystem = 0x04;
constexpr uint32_t kFileAttrFolder = 0x10;
constexpr uint32_t kFileAttrNormal = 0x80;
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;

enum class PathKind : int { kMissing = 0, kFile = 1, kFolder = 2 };

PathKind GetPathKind(const std::string& path);

// Attributes (by_path::GetFileAttributes, LookBeneath): read-only is taken
// from the mode bits (no write bit for anyone), never from a refused open: a
// process running as root may write anything. A file without other
// attributes is 0x80, a folder 0x10. kInvalidFileAttributes when missing.
// True when the mode bits give no one write access: the read-only attribute.
bool IsReadOnlyMode(uint32_t mode);
// The attributes that mode bits (st_mode) stand for, as GetFileAttributes
// reports them.
uint32_t AttributesOfMode(uint32_t mode);

// True when the name stands in its folder as anything at all, a link that
// leads nowhere included: a writer that must not write through a link
// skips such a name.
bool NameExists(const std::string& path);

// True when `path` is a folder (links followed) whose mode bits let this
// process's user write in it: the owner's bit for the effective user, the
// group's for the effective group, else the others'. Root is not special:
// the engine keeps the mode bits' read-only rule as the player set it.
bool FolderModeAllowsWrite(const std::string& path);

struct DiskSpace {
  uint64_t free_bytes;  // available to this process
  uint64_t total_bytes;
  uint64_t block_size;
  uint64_t free_blocks;  // available to this process
  uint64_t total_blocks;
};
// The file system that holds `path`.
bool GetDiskSpace(const std::string& path, DiskSpace& out);

// True when both names lead to the same file (links followed).
bool IsSameFile(const std::string& a, const std::string& b);

// The full Linux path of the running program; empty when it cannot be read.
std::string GetProgramPath();

struct FolderEntry {
  std::string name;  // CP932
  bool is_folder;
  uint64_t size;  // 0 for folders
  uint32_t attributes;
};

// Directory search (by_path::SearchFolder, SearchFolderBeneath): the entries
// of a folder whose names match a pattern (CP932) by the rules of
// MatchSearchPattern, sorted by name byte-wise with ASCII case folded (ties by
// the raw bytes), so the order never depends on the file system. "." and ".."
// are left out, and so are names with no CP932 form, which the engine could
// not name.

// The system's search-pattern rules on CP932 names: '*' any run of characters,
// '?' one character (a double-byte character counts as one), letters compared
// without regard to ASCII case; a pattern ending in ".*" also matches names
// without any '.' ("*.*" matches every name).
bool MatchSearchPattern(std::string_view pattern, std::string_view name);

}  // namespace pf
