#include "platform/os/fs_file_beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/file_open_flags.h"
#include "platform/os/fs_folder_beneath.h"
#include "platform/os/fs_folder_listing.h"

namespace pf {
namespace {

constexpr mode_t kEveryonesWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// The folder of `below` opened beneath the base and the entry's name in it
// as it stands on disk. A last component that is no entry's name
// (IsEntryName) names no file.
struct FileBeneath {
  Descriptor folder;
  std::string name;
};

bool FindFileBeneath(const std::string& base, std::string_view below, FileBeneath& out) {
  const FolderAndName parts = SplitLastComponent(below);
  if (!IsEntryName(parts.name)) return false;
  out.folder = OpenFolderBeneath(base, parts.folder);
  if (!out.folder.IsOpen()) return false;
  out.name = MatchEntryName(out.folder, parts.name);
  return true;
}

// Opens the entry of the folder with `flags` (O_CREAT made 0644), never
// through a link in its place and without blocking. What stands there is
// looked at first, so that a read-only file is refused for writing (also to
// root) and a folder, FIFO or device is never opened; should it change in
// between, O_NOFOLLOW and the caller's check of the open file hold.
int OpenEntry(const FileBeneath& file, int flags, bool writing) {
  struct stat st {};
  if (fstatat(file.folder.fd(), file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode)) return -1;
    if (writing && (st.st_mode & kEveryonesWriteBits) == 0) return -1;
  }
  return openat(file.folder.fd(), file.name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK, 0644);
}

}  // namespace

bool OpenFileBeneath(FileHandle& file, const std::string& base, std::string_view below, FileAccess access,
                     FileDisposition disposition) {
  file.Close();
  bool ok = false;
  const int flags = OpenFileFlags(access, disposition, ok);
  if (!ok) return false;
  if (access == FileAccess::kRead && disposition == FileDisposition::kOpenExisting)
    return file.OpenForReadingBeneath(base, below);
  FileBeneath place;
  if (!FindFileBeneath(base, below, place)) return false;
  return file.HoldRegularFile(OpenEntry(place, flags, access == FileAccess::kWrite));
}

bool OpenFileForAppendingBeneath(FileHandle& file, const std::string& base, std::string_view below) {
  file.Close();
  FileBeneath place;
  if (!FindFileBeneath(base, below, place)) return false;
  return file.HoldRegularFile(OpenEntry(place, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, true));
}

bool RemoveFileBeneath(const std::string& base, std::string_view below) {
  FileBeneath place;
  if (!FindFileBeneath(base, below, place)) return false;
  struct stat st {};
  if (fstatat(place.folder.fd(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
    return false;
  // unlinkat without AT_REMOVEDIR refuses a folder put in its place since.
  return unlinkat(place.folder.fd(), place.name.c_str(), 0) == 0;
}

bool SetFileAttributesBeneath(const std::string& base, std::string_view below, uint32_t attributes) {
  FileBeneath place;
  if (!FindFileBeneath(base, below, place)) return false;
  // The entry itself, held by O_PATH so that what is changed is what was
  // looked at; a link in its place is refused.
  const Descriptor entry(openat(place.folder.fd(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!entry.IsOpen() || fstat(entry.fd(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & kFileAttrReadOnly) ? (mode & ~kEveryonesWriteBits) : (mode | S_IWUSR);
  // fchmod takes no O_PATH descriptor; the descriptor's own name in /proc
  // names exactly the entry held, whatever its folder holds by now.
  const std::string held = "/proc/self/fd/" + std::to_string(entry.fd());
  return chmod(held.c_str(), mode) == 0;
}

bool LookBeneath(const std::string& base, std::string_view below, EntryLook& out) {
  out = EntryLook{};
  FileBeneath place;
  if (!FindFileBeneath(base, below, place)) return false;
  struct stat st {};
  if (fstatat(place.folder.fd(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    // Followed only beneath the base (a FIFO without blocking, a folder for
    // reading), as every open of the name would follow it.
    std::string linked(SplitLastComponent(below).folder);
    if (!linked.empty()) linked += '/';
    linked += place.name;
    const Descriptor target(OpenFileBeneathForReading(base, linked));
    if (!target.IsOpen() || fstat(target.fd(), &st) != 0) return false;
  }
  const bool folder = S_ISDIR(st.st_mode);
  out.kind = folder ? PathKind::kFolder : PathKind::kFile;
  out.size = folder ? 0 : static_cast<uint64_t>(st.st_size);
  out.attributes = AttributesOfMode(st.st_mode);
  out.modified = ToLocalTime(st.st_mtim.tv_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000000));
  return true;
}

bool SearchFolderBeneath(const std::string& base, std::string_view below, std::string_view pattern,
                         std::vector<FolderEntry>& out) {
  const Descriptor folder = OpenFolderBeneath(base, below);
  return ListOpenFolder(
      folder, pattern,
      [&](const char* name, ListedEntry& found) {
        struct stat st {};
        if (fstatat(folder.fd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (S_ISLNK(st.st_mode)) {
          // What the link leads to, opened beneath the base
          // (a FIFO without blocking, a folder for reading):
          // a link out of it names nothing.
          std::string linked(below);
          if (!linked.empty()) linked += '/';
          linked += name;
          const Descriptor target(OpenFileBeneathForReading(base, linked));
          if (!target.IsOpen() || fstat(target.fd(), &st) != 0) return false;
        }
        found = ListedEntry{S_ISDIR(st.st_mode), static_cast<uint64_t>(st.st_size), st.st_mode};
        return true;
      },
      out);
}

}  // namespace pf
