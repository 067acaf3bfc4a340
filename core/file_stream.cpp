/*
 * Turns engine file names into a base folder and a path beneath it, and does the disk work of
 * qnFile through that pair. Open, SetAttributes, Delete and the look-ups by name go through
 * FindEngineFilePlace, so a name refused there fails in each of them. An open file's state is its
 * handle, name, mode and position: OpenBeneath sets the last three only once the handle is open,
 * and a successful Close resets them. Reads, writes and seeks move the position, which Tell
 * reports without asking the system.
 */
#include "core/file_stream.h"

#include <cstring>

#include "platform/os/fs_file_beneath.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_path.h"

namespace {

constexpr uint32_t kBlockingAttributes =
    pf::kFileAttrReadOnly | pf::kFileAttrHidden | pf::kFileAttrSystem | pf::kFileAttrFolder;

// What a name names, looked at beneath the folder it is opened beneath
// (FindEngineFilePlace), so that a link out of the game folder is never
// followed for a kind, size, attribute or date either. False when nothing
// is there or the name is refused.
bool LookAtName(const char* name, pf::EntryLook& look) {
  look = pf::EntryLook{};
  std::string base, below;
  return FindEngineFilePlace(name, base, below) && pf::LookBeneath(base, below, look);
}

// Byte counts are returned as signed 32-bit values with -1 for failure, so a request for
// 0xFFFFFFFF bytes is cut to 2147483647 and the caller sees a shorter count.
int32_t ClampCount(uint32_t count) { return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count); }

}  // namespace

void qnFileBase::CopyNameOut(const std::string& name, char* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return;
  // One byte is kept for the NUL: "data1" in a buffer of 4 becomes "dat".
  size_t n = name.size() < capacity - 1 ? name.size() : capacity - 1;
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
}

bool ResolveEngineFileName(const char* name, std::string& out) {
  out.clear();
  if (!name || !*name) return false;
  return pf::ResolveGamePath(name, out) && !out.empty();
}

bool FindEngineFilePlace(const char* name, std::string& base, std::string& below) {
  base.clear();
  below.clear();
  std::string path;
  if (!ResolveEngineFileName(name, path)) return false;
  if (path.front() != '/') {
    base.assign(1, '.');  // not = ".": g++ 12 at -O3 warns of an overlap there (-Wrestrict)
    // The confined resolve starts again from the game's own name; the path found above only showed
    // that the name is valid and relative.
    return pf::ResolveConfinedBelow(base, name, below);
  }
  // A folder named with a separator at its end (as "data\\" from a game) is the folder.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  // "/saves/a.dat" gives the base "/saves" and "a.dat" below it. For "/" alone nothing is left
  // below, and the call fails.
  base.assign(path, 0, slash == 0 ? 1 : slash);  // "/x" is beneath "/"
  below = path.substr(slash + 1);
  return !below.empty();
}

qnFile::~qnFile() { Close(); }

int32_t qnFile::Open(const char* name, uint32_t mode) {
  std::string base, below;
  return FindEngineFilePlace(name, base, below) ? OpenBeneath(base, below, name, mode) : 0;
}

int32_t qnFile::OpenBeneath(const std::string& base, std::string_view below, const char* name, uint32_t mode) {
  // The object holds one file at a time, so the previous one is given up even when the new open
  // then fails.
  Close();
  if (!name || below.empty()) return 0;
  pf::FileAccess access = (mode & kFileModeRead) ? pf::FileAccess::kRead : pf::FileAccess::kWrite;
  bool opened;
  if (mode & kFileModeReplace) {
    // Create a new file, or else truncate the one that is there.
    opened = pf::OpenFileBeneath(handle_, base, below, pf::FileAccess::kWrite, pf::FileDisposition::kCreateNew) ||
             pf::OpenFileBeneath(handle_, base, below, pf::FileAccess::kWrite, pf::FileDisposition::kTruncateExisting);
  } else {
    // The mode bits add up to the number of a pf::FileDisposition: 0x101 gives 3 with read access,
    // and 0x802 gives 4 with write access because bit 0x1 is not set.
    int disposition = 0;
    if (mode & kFileModeOpenExisting) disposition = 3;
    if (mode & kFileModeCreateNewBit) disposition |= 1;
    if (mode & kFileModeOpenAlwaysBit) disposition |= 4;
    // Combinations beyond the defined values (3 | 4 = 7) open nothing.
    opened = disposition <= 5 &&
             pf::OpenFileBeneath(handle_, base, below, access, static_cast<pf::FileDisposition>(disposition));
  }
  if (!opened) return 0;
  name_ = name;
  mode_ = static_cast<int32_t>(mode);
  position_ = 0;
  return 1;
}

int32_t qnFile::Close() {
  if (!handle_.IsOpen()) return 0;
  // When the handle fails to close, name, mode and position stay as they were.
  if (!handle_.Close()) return 0;
  mode_ = -1;
  name_.clear();
  position_ = 0;
  return 1;
}

int32_t qnFile::Read(void* buffer, uint32_t count) {
  if (!handle_.IsOpen() || (!buffer && count)) return -1;
  int64_t n = handle_.Read(buffer, static_cast<uint32_t>(ClampCount(count)));
  if (n < 0) return -1;
  position_ += static_cast<int32_t>(n);
  return static_cast<int32_t>(n);
}

int32_t qnFile::Write(const void* buffer, uint32_t count) {
  if (!handle_.IsOpen() || (!buffer && count)) return -1;
  int64_t n = handle_.Write(buffer, static_cast<uint32_t>(ClampCount(count)));
  if (n < 0) return -1;
  position_ += static_cast<int32_t>(n);
  return static_cast<int32_t>(n);
}

int32_t qnFile::Tell() { return handle_.IsOpen() ? position_ : -1; }

int32_t qnFile::Seek(uint32_t position) {
  if (!handle_.IsOpen()) return -1;
  int64_t size = handle_.Size();
  uint32_t size32 = size < 0 ? 0 : (size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(size));
  // The last byte is the furthest target: in a file of 100 bytes, position 100 or 5000 goes to 99.
  // A size that cannot be read counts as 0 and so fails like an empty file.
  uint32_t target = position >= size32 ? size32 - 1 : position;
  // The system's pointer move takes a signed 32-bit distance: a target at or
  // above 2 GiB (size - 1 of an empty file among them) fails and reports -1.
  if (static_cast<int32_t>(target) < 0 || handle_.SeekTo(target) < 0) {
    position_ = -1;
    return -1;
  }
  position_ = static_cast<int32_t>(target);
  return position_;
}

const char* qnFile::GetName(char* buffer, size_t capacity) {
  if (!handle_.IsOpen()) return nullptr;
  CopyNameOut(name_, buffer, capacity);
  // The pointer is to the object's own string, so it must not be used after the file is closed or
  // another one is opened.
  return name_.c_str();
}

int32_t qnFile::SizeOfFile(const char* name) {
  pf::EntryLook look;
  if (!LookAtName(name, look) || look.kind != pf::PathKind::kFile) return 0;
  // -1 keeps a file too large for the result apart from the 0 of a missing one.
  return look.size > INT32_MAX ? -1 : static_cast<int32_t>(look.size);
}

int32_t qnFile::GetSize() {
  if (!handle_.IsOpen()) return -1;
  int64_t size = handle_.Size();
  return (size < 0 || size > INT32_MAX) ? -1 : static_cast<int32_t>(size);
}

// The value is the address of the handle member, not a system descriptor, and it must not outlive
// this object.
intptr_t qnFile::GetHandle() { return handle_.IsOpen() ? reinterpret_cast<intptr_t>(&handle_) : -1; }

int32_t qnFile::Exists(const char* name) {
  pf::EntryLook look;
  // A folder counts as not existing here, though GetAttributes answers for it.
  return LookAtName(name, look) && look.kind == pf::PathKind::kFile ? 1 : 0;
}

uint32_t qnFile::GetAttributes(const char* name) {
  pf::EntryLook look;
  return LookAtName(name, look) ? look.attributes : pf::kInvalidFileAttributes;
}

bool qnFile::ModificationTime(pf::LocalTime& out) const { return handle_.ModificationTime(out); }

int32_t qnFile::SetAttributes(const char* name, uint32_t attributes) {
  std::string base, below;
  return FindEngineFilePlace(name, base, below) && pf::SetFileAttributesBeneath(base, below, attributes) ? 1 : 0;
}

int32_t qnFile::Delete(const char* name, int32_t force) {
  uint32_t attributes = GetAttributes(name);
  if (attributes == pf::kInvalidFileAttributes) return 0;
  if (!force) {
    if (attributes & kBlockingAttributes) return 0;
  } else {
    SetAttributes(name, pf::kFileAttrNormal);
    // This tests the attributes read before the reset above, which still carry the folder bit.
    if (attributes & pf::kFileAttrFolder) return 0;
  }
  std::string base, below;
  return FindEngineFilePlace(name, base, below) && pf::RemoveFileBeneath(base, below) ? 1 : 0;
}

void DeleteFileObject(qnFileBase* file) { delete file; }

// The count comes before the buffer here and in WriteToFile, the reverse of the methods they call.
int32_t ReadFromFile(qnFileBase* file, uint32_t count, void* buffer) { return file ? file->Read(buffer, count) : -1; }

int32_t WriteToFile(qnFileBase* file, uint32_t count, const void* buffer) {
  return file ? file->Write(buffer, count) : 0;
}

int32_t GetFileObjectSize(qnFileBase* file) { return file ? file->GetSize() : 0; }

int32_t SeekFile(qnFileBase* file, uint32_t position) { return file ? file->Seek(position) : 0; }

int32_t TellFile(qnFileBase* file) { return file ? file->Tell() : 0; }

int32_t IsFolder(const char* name) {
  pf::EntryLook look;
  return LookAtName(name, look) && look.kind == pf::PathKind::kFolder ? 1 : 0;
}
