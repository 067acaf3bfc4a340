// Every platform function that opens, makes, appends to, replaces, lists or
// deletes a file by a path string. A path is followed as the system follows
// it, links and all, so these are for the files the player owns: what qvr
// keeps for the player in the home (the registry file, the root of the save
// folders, reports, captures of sound and frames) and files and folders the
// player picks in a dialog. A name a game gives (its scripts, UI scripts,
// settings, models and scenes, its save folder and the saves and settings in
// it, frame dumps, movies, sounds, tables, loose files) is opened beneath its
// folder instead (fs_beneath.h, fs_folder_beneath.h, fs_file_beneath.h,
// fs_make_folder_beneath.h, fs_whole_file.h), so that no link swapped in on
// its way leads it out.
//
// Outside platform/ these are called only where the file is the player's own,
// each for the reason given:
//
//   core/xml_document.cpp       SaveFile and ParseFile, which no engine
//                               code gives a game's name (setup.xml is
//                               written, and the engine's reads parse bytes
//                               read, beneath their folder)
//   core/system_report.cpp      the system report, written where the player
//                               chose in the settings sheet
//   core/util_path.cpp          CreateFolderPath: qvr's root of save folders
//                               and a save folder the player chose in the
//                               save-folder dialog, made with their parents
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

}  // namespace pf::by_path
