/*
 * Answers questions about files and folders from their stat data, changes their mode bits and
 * lists folders by search pattern. For a listing, by_path::SearchFolder opens the folder and
 * passes a callback that stats one entry; ListOpenFolder reads the names, converts them to the
 * game's encoding, filters them with MatchSearchPattern, asks the callback about those left and
 * sorts the result. The read-only rule lives in IsReadOnlyMode alone, which both the listing and
 * the attribute queries use.
 */
#include "platform/os/fs_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include "platform/os/ascii_case.h"
#include "platform/os/by_path_files.h"
#include "platform/os/fs_folder_listing.h"
#include "platform/os/fs_path.h"

namespace pf {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

uint32_t AttributesOf(const struct stat& st) { return AttributesOfMode(st.st_mode); }

// Gives one number per character, so that a '?' steps over a whole double-byte character. The
// bytes 0x83 0x41 become 0x8341, and the 0x41 is not folded as the letter "A". A lead byte at the
// very end of the text stands alone.
std::vector<unsigned> SplitChars(std::string_view text) {
  std::vector<unsigned> chars;
  chars.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsSjisLeadByte(c) && i + 1 < text.size()) {
      chars.push_back(c << 8 | static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      chars.push_back(static_cast<unsigned char>(FoldAsciiLetter(static_cast<char>(c))));
    }
  }
  return chars;
}

bool MatchChars(const std::vector<unsigned>& pattern, const std::vector<unsigned>& name) {
  // Greedy matching with one backtrack point: the last '*' seen.
  size_t p = 0, n = 0, star = SIZE_MAX, star_name = 0;
  while (n < name.size()) {
    // A '*' in the pattern is kept out of the literal comparison, so it acts as a wildcard even
    // where the name itself holds a '*'.
    if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && pattern[p] == name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (star != SIZE_MAX) {
      // Lets the last '*' take one more character and tries again behind it. With "a*bc" on "abbc"
      // the star first takes nothing, "c" fails against the second "b", then the star takes the
      // first "b" and the rest matches.
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

PathKind GetPathKind(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  // Whatever is not a folder counts as a file, devices and FIFOs included. stat follows links, so
  // a link that leads nowhere is missing.
  return S_ISDIR(st.st_mode) ? PathKind::kFolder : PathKind::kFile;
}

bool IsReadOnlyMode(uint32_t mode) { return (mode & kAnyWriteBit) == 0; }

uint32_t AttributesOfMode(uint32_t mode) {
  // A folder without write bits gives 0x11, a file without them 0x01; the normal bit appears only
  // when no other does.
  uint32_t attributes = S_ISDIR(mode) ? kFileAttrFolder : 0;
  if (IsReadOnlyMode(mode)) attributes |= kFileAttrReadOnly;
  return attributes == 0 ? kFileAttrNormal : attributes;
}

bool NameExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool FolderModeAllowsWrite(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Only the first class that fits decides, as in the kernel's own check: an owner without the
  // write bit is refused even where the others have it.
  if (st.st_uid == geteuid()) return (st.st_mode & S_IWUSR) != 0;
  if (st.st_gid == getegid()) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

namespace by_path {

bool GetFileSize(const std::string& path, uint64_t& size) {
  struct stat st {};
  size = 0;
  if (path.empty() || stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

uint32_t GetFileAttributes(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return kInvalidFileAttributes;
  return AttributesOf(st);
}

bool GetModificationTime(const std::string& path, LocalTime& out) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  // Nanoseconds are cut down to whole milliseconds: 987654321 becomes 987.
  out = ToLocalTime(st.st_mtim.tv_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000000));
  return true;
}

bool SetFileAttributes(const std::string& path, uint32_t attributes) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears the write bits of all three classes (0664 becomes 0444), but clearing
  // it gives back the owner's alone (0444 becomes 0644).
  mode = (attributes & kFileAttrReadOnly) ? (mode & ~kAnyWriteBit) : (mode | S_IWUSR);
  return chmod(path.c_str(), mode) == 0;
}

}  // namespace by_path

bool GetDiskSpace(const std::string& path, DiskSpace& out) {
  out = DiskSpace{};
  struct statvfs info {};
  if (path.empty() || statvfs(path.c_str(), &info) != 0) return false;
  // statvfs counts its blocks in units of f_frsize; f_bsize stands in only where that is reported
  // as 0.
  uint64_t block = info.f_frsize ? info.f_frsize : info.f_bsize;
  out.block_size = block;
  out.free_blocks = info.f_bavail;
  out.total_blocks = info.f_blocks;
  out.free_bytes = static_cast<uint64_t>(info.f_bavail) * block;
  out.total_bytes = static_cast<uint64_t>(info.f_blocks) * block;
  return true;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (a.empty() || b.empty() || stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  // Inode numbers are unique only within one device, so both must agree. Two hard links to one
  // file count as the same.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace by_path {

bool MakeFolder(const std::string& path) { return !path.empty() && mkdir(path.c_str(), 0777) == 0; }

}  // namespace by_path

std::string GetProgramPath() {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // readlink cuts a long path without an error and adds no NUL, so a completely filled buffer
    // may hold only part of it. A path of exactly 256 bytes therefore takes a second round with
    // 512.
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool MatchSearchPattern(std::string_view pattern, std::string_view name) {
  std::vector<unsigned> name_chars = SplitChars(name);
  std::vector<unsigned> pattern_chars = SplitChars(pattern);
  if (MatchChars(pattern_chars, name_chars)) return true;
  // "x.*" also stands for "x" with no extension at all.
  size_t n = pattern_chars.size();
  // "save.*" finds "SAVE" here, by matching again as "save". Names with a '.' are kept out:
  // otherwise "*x.*", shortened to "*x", would match "a.x".
  if (n >= 2 && pattern_chars[n - 2] == '.' && pattern_chars[n - 1] == '*' &&
      std::find(name_chars.begin(), name_chars.end(), unsigned{'.'}) == name_chars.end()) {
    pattern_chars.resize(n - 2);
    return MatchChars(pattern_chars, name_chars);
  }
  return false;
}

// The duplicated descriptor shares its read position with `folder`, so a listing starts wherever
// that stands. Pass a freshly opened folder, as by_path::SearchFolder does.
bool ListOpenFolder(const Descriptor& folder, std::string_view pattern, const ListedEntryLook& look,
                    std::vector<FolderEntry>& out) {
  out.clear();
  // The listing reads its own descriptor of the folder: closedir closes it.
  const int listed = folder.IsOpen() ? fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0) : -1;
  if (listed < 0) return false;
  DIR* dir = fdopendir(listed);
  if (!dir) {
    // fdopendir takes over the descriptor only when it succeeds, so on failure it is closed here.
    close(listed);
    return false;
  }
  // One pass over the folder's entries: the work is the folder's size.
  while (dirent* entry = readdir(dir)) {
    std::string_view utf8_name = entry->d_name;
    if (utf8_name == "." || utf8_name == "..") continue;
    // The pattern is tested on the converted name before `look` runs, so entries that do not match
    // cost no stat.
    std::string name;
    if (!LinuxPathToGame(utf8_name, name) || !MatchSearchPattern(pattern, name)) continue;
    ListedEntry found;
    if (!look(entry->d_name, found)) continue;  // a link that names nothing
    const uint32_t attributes = found.is_folder ? kFileAttrFolder : 0;
    const uint32_t read_only = IsReadOnlyMode(found.mode) ? kFileAttrReadOnly : 0;
    out.push_back(FolderEntry{std::move(name), found.is_folder, found.is_folder ? 0 : found.size,
                              (attributes | read_only) == 0 ? kFileAttrNormal : (attributes | read_only)});
  }
  closedir(dir);
  std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) {
    // The raw names break ties between names that fold alike: "A.txt" comes before "a.txt".
    // Without this their order could follow that of readdir.
    std::string ka = LowerAsciiLettersInSjis(a.name), kb = LowerAsciiLettersInSjis(b.name);
    return ka != kb ? ka < kb : a.name < b.name;
  });
  return true;
}

namespace by_path {

bool SearchFolder(const std::string& folder, std::string_view pattern, std::vector<FolderEntry>& out) {
  // An empty path lists the current folder. O_DIRECTORY makes the open fail on anything else than
  // a folder, and ListOpenFolder then clears `out` and returns false.
  const Descriptor opened(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Links are followed wherever they lead: the folder is the player's own.
  return ListOpenFolder(
      opened, pattern,
      [&](const char* name, ListedEntry& found) {
        struct stat st {};
        if (fstatat(opened.fd(), name, &st, 0) != 0) return false;
        found = ListedEntry{S_ISDIR(st.st_mode), static_cast<uint64_t>(st.st_size), st.st_mode};
        return true;
      },
      out);
}

}  // namespace by_path

}  // namespace pf
