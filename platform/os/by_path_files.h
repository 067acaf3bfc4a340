// Every platform function that opens, makes, appends to, replaces, lists or
// deletes a file by a path string. A path is followed as the system follows
// it, links and all, so these are for the files the player owns: what qvr
// keeps for the player in the home (settings, the registry file, reports,
// captures of sound and frames) and files the player picks in a dialog. A
// name a game gives (its scripts, UI scripts, settings, models and scenes,
// saves, frame dumps, movies, sounds, tables, loose files) is opened beneath
// its folder instead (fs_beneath.h, fs_folder_beneath.h, fs_file_beneath.h,
// fs_whole_file.h), so that no link swapped in on its way leads it out.
//
// Outside platform/ these are called only where the file is the player's own,
// each for the reason given:
//
//   core/system_config.cpp      setup.xml in the player's save folder, read
//                               and replaced whole; the clean-up of
//                               interrupted writes in that folder
//   core/xml_document.cpp       SaveFile, which writes setup.xml above;
//                               ParseFile, which no engine code gives a
//                               game's name (the engine's reads parse bytes
//                               read beneath their folder)
//   core/system_report.cpp      the system report, written where the player
//                               chose in the settings sheet, or as info.txt
//                               in the save folder when the player asks
//   core/util_path.cpp          CreateFolderPath: the save folder's own
//                               folders, made on the way to a save
//   task/wallpaper_worker.cpp   the copy of a wallpaper written where the
//                               player chose in the save dialog
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file_io.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_temporary_file.h"
#include "platform/os/fs_whole_file.h"

namespace pf::by_path {

// Opens a regular file; folders, FIFOs and devices are refused without
// waiting on them. A file opened for writing whose mode bits give no write
// permission is refused as well, also to root, so read-only files behave as
// on the original platform.
bool OpenFile(FileHandle& file, const std::string& path, FileAccess access, FileDisposition disposition);

// Removes a file (never a folder).
bool RemoveFile(const std::string& path);
// Replaces `to` by `from` in one step (both in one file system).
bool RenameFile(const std::string& from, const std::string& to);
// Flushes a folder's entries, so that a rename in it survives a power cut.
bool SyncFolder(const std::string& path);

// Reads a whole file, refusing files larger than `max_size` bytes.
WholeFileResult ReadWholeFile(const std::string& path, uint64_t max_size, std::string& out);
// Replaces `path` with `bytes` as WriteWholeFileInFolder does, in the folder
// the path names.
WholeFileResult WriteWholeFileAtomically(const std::string& path, std::string_view bytes,
                                         FlushToDisk flush = FlushToDisk::kYes);

// Read-only set: every write bit is cleared. Read-only clear: the owner's
// write bit is set. Other bits are ignored. False when the name is missing.
bool SetFileAttributes(const std::string& path, uint32_t attributes);
// Creates one folder (its parent must exist); false when it exists already.
bool MakeFolder(const std::string& path);
// The entries of `folder` whose names match `pattern`, by the rules of
// fs_info.h. False when the folder cannot be read.
bool SearchFolder(const std::string& folder, std::string_view pattern, std::vector<FolderEntry>& out);

// Removes from `folder` (not below it) the temporary files that interrupted
// writes left (fs_temporary_file.h): regular files whose name has exactly
// that form, last written at least `min_age_seconds` ago (a younger one may
// belong to a writer still at work). Nothing else is ever touched. The names
// removed.
std::vector<std::string> RemoveInterruptedWrites(const std::string& folder, uint32_t min_age_seconds);

}  // namespace pf::by_path
