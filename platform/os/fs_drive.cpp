/*
 * Presents Linux folders as numbered drives: kDriveC is the root, and mounted CD file systems take
 * the numbers from kFirstCdDrive up, in mount table order. Each CD lookup reads the table afresh,
 * so a number can name another disc after a mount or unmount. The table's path is shared under a
 * mutex, and the file system type reader is an atomic pointer.
 */
#include "platform/os/fs_drive.h"

#include <sys/vfs.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>

namespace pf {
namespace {

constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;
constexpr int kDriveCount = 26;
constexpr int kFirstCdDrive = 3;  // "D"

std::mutex g_table_lock;
std::string g_table_path;  // guarded by g_table_lock; empty = the process's own

std::atomic<FileSystemTypeReader> g_file_system_type_reader{nullptr};  // nullptr: statfs

bool ReadFileSystemType(const char* path, long* type) {
  struct statfs info {};
  if (statfs(path, &info) != 0) return false;
  *type = static_cast<long>(info.f_type);
  return true;
}

// Returns a copy, so the lock is not held while the table is read.
std::string MountTablePath() {
  std::lock_guard<std::mutex> hold(g_table_lock);
  return g_table_path.empty() ? std::string("/proc/self/mountinfo") : g_table_path;
}

// Mount points are written with spaces, tabs, newlines and '\' as "\ooo".
std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The first digit stops at 3 so that the value fits a byte (\377 is 255). "\040" gives 0 * 64
    // + 4 * 8 + 0 = 32, a space. A backslash without three such digits after it is copied as it
    // stands.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' && text[i + 2] >= '0' &&
        text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> CurrentCdMountPoints() {
  std::ifstream in(MountTablePath());
  // A table that cannot be opened counts as no CDs, not as an error.
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return ParseCdMountPoints(text.str());
}

}  // namespace

// Takes "36 25 11:0 / /media/cd ro shared:1 - iso9660 /dev/sr0 ro" as the mount point /media/cd:
// five fields are read, "ro" and "shared:1" are skipped up to the "-", and the type follows. The
// number of optional fields varies, so the type has no fixed position.
std::vector<std::string> ParseCdMountPoints(std::string_view mountinfo_text) {
  std::vector<std::string> points;
  size_t line_start = 0;
  while (line_start < mountinfo_text.size()) {
    size_t line_end = mountinfo_text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = mountinfo_text.size();
    std::istringstream fields{std::string(mountinfo_text.substr(line_start, line_end - line_start))};
    line_start = line_end + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::string id, parent, device, root, mount_point, field;
    if (!(fields >> id >> parent >> device >> root >> mount_point)) continue;
    bool separator_seen = false;
    while (fields >> field) {
      if (field == "-") {
        separator_seen = true;
        break;
      }
    }
    std::string type;
    if (!separator_seen || !(fields >> type)) continue;
    // Unescaped only after the split, or a space in the mount point would break it into two
    // fields.
    if (type == "iso9660" || type == "udf") points.push_back(Unescape(mount_point));
  }
  return points;
}

void by_path::SetMountTablePath(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_table_lock);
  g_table_path = path;
}

bool GetDriveFolder(int drive_number, std::string& out) {
  // Cleared first, so a failed call leaves an empty string and not an earlier folder.
  out.clear();
  if (drive_number < 0 || drive_number >= kDriveCount) return false;
  if (drive_number == kDriveC) {
    out.assign(1, '/');
    return true;
  }
  if (drive_number < kFirstCdDrive) return false;
  std::vector<std::string> cds = CurrentCdMountPoints();
  // With two CDs mounted, drive 3 is the first, drive 4 the second, and drive 5 fails.
  size_t index = static_cast<size_t>(drive_number - kFirstCdDrive);
  if (index >= cds.size()) return false;
  out = cds[index];
  return true;
}

// Numbers out of range also come out as kNone, because GetDriveFolder refuses them.
DriveKind GetDriveKind(int drive_number) {
  if (drive_number == kDriveC) return DriveKind::kFixed;
  std::string folder;
  return GetDriveFolder(drive_number, folder) ? DriveKind::kCdRom : DriveKind::kNone;
}

uint32_t GetLogicalDrives() {
  uint32_t set = 1u << kDriveC;
  size_t cds = CurrentCdMountPoints().size();
  // Bit n stands for drive n, so two CDs set bits 3 and 4. The bound stops at bit 25: CDs beyond
  // the 23rd get no drive.
  for (size_t i = 0; i < cds && kFirstCdDrive + i < kDriveCount; ++i) set |= 1u << (kFirstCdDrive + i);
  return set;
}

bool IsCdFileSystemType(long type) { return type == kIso9660Magic || type == kUdfMagic; }

bool IsRunningFromCd() {
  const FileSystemTypeReader reader = g_file_system_type_reader.load();
  long type = 0;
  // statfs follows this link to the running executable, so the answer concerns the file system
  // holding the program, not the working folder. A failed query counts as not running from a CD.
  if (!(reader ? reader : ReadFileSystemType)("/proc/self/exe", &type)) return false;
  return IsCdFileSystemType(type);
}

void SetFileSystemTypeReader(FileSystemTypeReader reader) { g_file_system_type_reader.store(reader); }

}  // namespace pf
