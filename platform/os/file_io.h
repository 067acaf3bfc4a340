// An open file: the handle behind the engine's disk streams and archives,
// with the original platform's open dispositions. It is opened beneath a
// folder (here for reading, fs_file_beneath.h for the rest) or, for the
// player's own files, by path (by_path_files.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/clock.h"

namespace pf {

enum class FileAccess { kRead, kWrite };

// Creation dispositions, numbered as the engine numbers them.
enum class FileDisposition : int {
  kNone = 0,       // an invalid request: the open fails
  kCreateNew = 1,  // fails when the file exists
  kCreateAlways = 2,
  kOpenExisting = 3,
  kOpenAlways = 4,
  kTruncateExisting = 5,  // fails when the file is missing
};

class FileHandle;
namespace by_path {
bool OpenFile(FileHandle& file, const std::string& path, FileAccess access, FileDisposition disposition);
}  // namespace by_path

// A file descriptor that closes itself. Every operation reports failure as a
// negative result or false and leaves errno alone for the caller to ignore.
class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { Close(); }
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // Opens for reading an existing regular file that `below` (as
  // ResolveConfinedBelow resolved it) names beneath `base`
  // (OpenFileBeneathForReading): a link swapped in after the name was
  // checked leads nowhere outside the base.
  bool OpenForReadingBeneath(const std::string& base, std::string_view below);
  bool IsOpen() const { return fd_ >= 0; }
  bool Close();

  // At the file offset, which advances. Repeats interrupted and partial
  // transfers until `count` bytes moved, the end of the file or an error:
  // the bytes moved, or -1 when an error came before any byte.
  int64_t Read(void* buffer, uint64_t count);
  int64_t Write(const void* buffer, uint64_t count);
  // At `offset`, without touching the file offset, so several threads may
  // read one descriptor at once.
  int64_t ReadAt(void* buffer, uint64_t count, uint64_t offset) const;
  // Absolute positioning; the new offset or -1.
  int64_t SeekTo(uint64_t offset);
  // -1 when the size cannot be read.
  int64_t Size() const;
  // The last modification of the open file, in local time; false when it
  // cannot be read.
  bool ModificationTime(LocalTime& out) const;
  // Flushes the file's data to the disk.
  bool Sync();

 private:
  friend bool by_path::OpenFile(FileHandle&, const std::string&, FileAccess, FileDisposition);
  friend bool OpenFileBeneath(FileHandle&, const std::string&, std::string_view, FileAccess, FileDisposition);
  friend bool OpenFileForAppendingBeneath(FileHandle&, const std::string&, std::string_view);
  // Takes a descriptor just opened without blocking: false (and it is
  // closed) unless it is a regular file, which is then read and written
  // blocking.
  bool HoldRegularFile(int fd);

  int fd_ = -1;
};

}  // namespace pf
