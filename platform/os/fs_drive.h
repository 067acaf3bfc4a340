// Drive letters on a system that has none.
//
// "C:" stands for the root folder. Mounted CD and DVD file systems (iso9660
// and udf, as listed in the process's mount table) get the letters D to Z in
// mount-table order, so a game that looks for its disc by drive letter finds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// The drive number of "C:", which stands for the root folder.
inline constexpr int kDriveC = 2;

// The kinds of drive, numbered as the engine numbers them.
enum class DriveKind : int {
  kNone = 0,  // no such drive
  kFixed = 1,
  kRemovable = 2,
  kCdRom = 3,
  kRemote = 4,
  kRamDisk = 5,
  kOther = 6,
};

// Mount points of the CD/DVD file systems in a mount table given as the text of
// a /proc/<pid>/mountinfo file, in table order, octal escapes undone.
std::vector<std::string> ParseCdMountPoints(std::string_view mountinfo_text);

// The mount table read by the functions below; "/proc/self/mountinfo" unless
// replaced (tests point it at a fixture). An empty path restores the default.
// The functions below read the file at the path, so it is set by path.
namespace by_path {
void SetMountTablePath(const std::string& path);
}  // namespace by_path

// Drive number 0 ("A") to 25 ("Z") -> its folder; false when there is no such drive.
bool GetDriveFolder(int drive_number, std::string& out);
DriveKind GetDriveKind(int drive_number);
// Bit n set for every drive number n that exists.
uint32_t GetLogicalDrives();

// True when the program file lies on a CD or DVD file system.
bool IsRunningFromCd();

// How IsRunningFromCd reads a file's file system type (statfs's f_type):
// true with the type, false when it cannot be read. statfs unless replaced:
// no test can mount a disc, so tests give the answers of one. nullptr
// restores statfs.
using FileSystemTypeReader = bool (*)(const char* path, long* type);
void SetFileSystemTypeReader(FileSystemTypeReader reader);
// True for the kernel's numbers of the CD and DVD file systems (iso9660,
// udf) as statfs gives them: what IsRunningFromCd asks of the program's.
bool IsCdFileSystemType(long type);

}  // namespace pf
