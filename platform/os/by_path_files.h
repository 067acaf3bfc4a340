// pf::by_path: every platform function that reaches a file by a path string
// given to it (opens, makes, appends to, replaces, lists, deletes it, reads
// its size, attributes or date, or hands the path to another program). A
// path is followed as the system follows it, links and all, so these are for
// the files the player owns and the folders qvr keeps: what qvr keeps for the
// player in the home (the registry file, the root of the save folders,
// reports, captures of sound and frames) and files and folders the player
// picks in a dialog. A name a game gives (its scripts, UI scripts, settings,
// manual, icon, banner, models and scenes, its save folder and the saves and
// settings in it, frame dumps, movies, sounds, tables, loose files) is
// opened, looked at and handed on beneath its folder instead (fs_beneath.h,
// fs_folder_beneath.h, fs_file_beneath.h, fs_make_folder_beneath.h,
// fs_whole_file.h, ui/shell_open.h's ShellOpenBeneath, ui/icon.h's
// LoadIconFromFileBeneath, desktop_wallpaper.h's SetDesktopWallpaperBeneath),
// so that no link swapped in on its way leads it out.
//
// Declared here, and beside their facility:
//   ui/shell_open.h          ShellOpen: a file or folder to the desktop's opener
//   ui/icon.h                LoadIconFromFile: an icon file's picture
//   ui/frame_dump.h          WriteFrameBmp: a frame dump of a headless run
//   audio/capture_file.h     WriteCaptureWav: the mixed sound of a headless run
//   os/desktop_open.h        OpenWithDesktop: an address or path to the opener
//   os/desktop_wallpaper.h   SetDesktopWallpaper: a picture as the wallpaper
//   os/program_module.h      LoadProgramModule: a module of the program, from
//                            the folders it is given
//   movie/movie_decoder_module.h, collada/collada_reader_module.h
//                            LoadMovieDecoderModule, LoadColladaReaderModule
//   os/fs_drive.h            SetMountTablePath: the mount table the drive
//                            letters are read from
//   font/font.h              UseFontDirectoryOnly: the folder fonts are
//                            looked up in (a test's)
//   os/system_probe.h        ReadDmiText: a firmware text of the machine
//
// Outside pf::by_path, by a path and for the engine's own folders alone,
// stand the queries that read no file: whether a name is there and what it
// is (fs_info.h: GetPathKind, NameExists, FolderModeAllowsWrite, IsSameFile,
// GetDiskSpace), and the letter-case matching of an absolute path the engine
// builds (fs_path.h: ResolveGamePath, which lists the folders on its way; a
// relative name, a game's, is matched beneath the game folder). So do the
// functions given a text that is no path they open by: the ones beneath a
// folder above (the folder, one the engine keeps, by its path), a registry
// key, a lock's or a service's name that the platform makes into a file of
// its own folders, a program's name looked for on PATH. The check of the
// system's symbols finds every platform function given a text that reaches
// a file by a path (tests/source/system_symbols.cpp, where each of those
// stands with its reason).
//
// Outside platform/ these are called only where the file is the player's own,
// each for the reason given (tests/source/system_symbols.cpp's
// ByPathAllowances). A function of the engine given a path that calls one
// (CreateFolderPath, MakeFolderWithParents, qnXmlDocument::ParseFile and SaveFile,
// qn::SetDesktopWallpaper) reaches the file by path too: its own callers
// stand here instead.
//
//   core/system_report.cpp      the system report, written where the player
//                               chose in the settings sheet
//   core/save_folder_choice.cpp qvr's root of save folders, made at start
//                               by its exact path with its parents
//                               (MakeFolderWithParents)
//   core/save_folder_place.cpp  qvr's root of save folders, or the save
//                               folder the player chose, made by its exact
//                               path with its parents (MakeFolderWithParents)
//   core/main_menu.cpp          the save folder and its info.txt, handed to
//                               the desktop's opener at the player's command
//   core/sys_info.cpp           the machine's firmware texts, read from the
//                               system's folder of them
//   task/wallpaper_worker.cpp   the copy of a wallpaper written where the
//                               player chose in the save dialog, that place's
//                               read-only bits, and the copy shown as the
//                               wallpaper (qn::SetDesktopWallpaper)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/clock.h"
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

// Size in bytes of a file; false for a folder or a missing name.
bool GetFileSize(const std::string& path, uint64_t& size);
// The attributes of fs_info.h; kInvalidFileAttributes
// when missing.
uint32_t GetFileAttributes(const std::string& path);
// The last modification time in local time.
bool GetModificationTime(const std::string& path, LocalTime& out);

// Read-only set: every write bit is cleared. Read-only clear: the owner's
// write bit is set. Other bits are ignored. False when the name is missing.
bool SetFileAttributes(const std::string& path, uint32_t attributes);
// Creates one folder (its parent must exist); false when it exists already.
bool MakeFolder(const std::string& path);
// The entries of `folder` whose names match `pattern`, by the rules of
// fs_info.h. False when the folder cannot be read.
bool SearchFolder(const std::string& folder, std::string_view pattern, std::vector<FolderEntry>& out);

}  // namespace pf::by_path
