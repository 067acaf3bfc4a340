// The engine's one stream type and its disk form.
//
// Every file the engine reads or writes goes through qnFileBase: loaders never
// care whether the file manager handed them a disk file (qnFile), a copy in
// memory (qnMemFile) or one entry of an archive (qnBigFile). Every operation
// of the base is a failure stub, so a class overrides only what it supports.
// Results are 32-bit: 1/0 for success and failure, byte counts or -1.
//
// Names are engine texts: Shift-JIS, '\' or '/' between folders, any letter
// case; relative names start at the current folder. A disk file is opened,
// made and deleted beneath its folder (FindEngineFilePlace), never by path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/file_io.h"

class qnFileBase {
 public:
  qnFileBase() = default;
  qnFileBase(const qnFileBase&) = delete;
  qnFileBase& operator=(const qnFileBase&) = delete;
  virtual ~qnFileBase() = default;

  virtual int32_t Open(const char* /*name*/, uint32_t /*mode*/) { return 0; }
  virtual int32_t Close() { return 0; }
  virtual int32_t Read(void* /*buffer*/, uint32_t /*count*/) { return -1; }
  virtual int32_t Write(const void* /*buffer*/, uint32_t /*count*/) { return -1; }
  virtual int32_t Tell() { return -1; }
  // Absolute, clamped to size - 1; the new position.
  virtual int32_t Seek(uint32_t /*position*/) { return -1; }
  // The name of the open file (the object's own copy); also copied into
  // `buffer` when one is given, cut to fit `capacity` bytes with its NUL.
  // Null when nothing is open.
  virtual const char* GetName(char* /*buffer*/ = nullptr, size_t /*capacity*/ = 0) { return nullptr; }
  virtual int32_t SizeOfFile(const char* /*name*/) { return -1; }
  virtual int32_t GetSize() { return -1; }
  virtual intptr_t GetHandle() { return -1; }
  virtual int32_t Exists(const char* /*name*/) { return 0; }
  virtual uint32_t GetAttributes(const char* /*name*/) { return 0xFFFFFFFFu; }
  virtual int32_t SetAttributes(const char* /*name*/, uint32_t /*attributes*/) { return 0; }
  virtual int32_t Delete(const char* /*name*/, int32_t /*force*/) { return 0; }

 protected:
  // Copies `name` into a caller's buffer of `capacity` bytes, cut to fit.
  static void CopyNameOut(const std::string& name, char* buffer, size_t capacity);
};

// Mode words of qnFile::Open.
inline constexpr uint32_t kFileModeRead = 0x1;
inline constexpr uint32_t kFileModeWriteMark = 0x2;
inline constexpr uint32_t kFileModeOpenExisting = 0x100;
inline constexpr uint32_t kFileModeCreateNewBit = 0x200;
inline constexpr uint32_t kFileModeOpenAlwaysBit = 0x800;
inline constexpr uint32_t kFileModeReplace = 0x400;
// The words in use: read an existing file; create or overwrite; open for
// writing, creating the file when missing.
inline constexpr uint32_t kFileReadExisting = 0x101;
inline constexpr uint32_t kFileCreateOrReplace = 0x402;
inline constexpr uint32_t kFileOpenAlwaysWrite = 0x802;

// A disk file. The position is tracked by the object (0 after Open, advanced
// by reads and writes, set by Seek); positions and sizes are 32-bit, so a
// file of 2 GiB or more reports no size.
class qnFile : public qnFileBase {
 public:
  qnFile() = default;
  ~qnFile() override;

  int32_t Open(const char* name, uint32_t mode) override;
  int32_t Close() override;
  // 0 at the end of the file.
  int32_t Read(void* buffer, uint32_t count) override;
  int32_t Write(const void* buffer, uint32_t count) override;
  int32_t Tell() override;
  int32_t Seek(uint32_t position) override;
  const char* GetName(char* buffer = nullptr, size_t capacity = 0) override;
  // 0 for a folder or a missing name. Names are taken literally: '*' and '?'
  // match nothing but themselves.
  int32_t SizeOfFile(const char* name) override;
  int32_t GetSize() override;
  intptr_t GetHandle() override;
  // Exists, GetAttributes and SizeOfFile look at the name beneath the folder
  // it is opened beneath (FindEngineFilePlace): a link out of it is missing.
  int32_t Exists(const char* name) override;
  uint32_t GetAttributes(const char* name) override;
  int32_t SetAttributes(const char* name, uint32_t attributes) override;
  // Without force: refuses read-only, hidden and system files and folders.
  // With force: clears the attributes first; folders are still refused.
  int32_t Delete(const char* name, int32_t force) override;

  // Opens with `mode` (Open's words) the file that `below` names beneath
  // `base` (as pf::ResolveConfinedBelow resolved it), through the folders as
  // they stand at the open, never through a link that leads out of the base;
  // `name` is what GetName reports.
  int32_t OpenBeneath(const std::string& base, std::string_view below, const char* name,
                      uint32_t mode = kFileReadExisting);

  bool IsOpen() const { return handle_.IsOpen(); }
  // The open file's last modification, in local time: the date of the very
  // file read, whatever its name leads to by now.
  bool ModificationTime(pf::LocalTime& out) const;
  // Flushes the written data to the disk (used before a save file is renamed into place).
  bool Sync() { return handle_.Sync(); }

 private:
  int32_t mode_ = -1;
  pf::FileHandle handle_;
  std::string name_;
  int32_t position_ = 0;
};

// A game name as a Linux path relative to the current folder, each component
// found without regard to case. False for text that is not a valid name.
bool ResolveEngineFileName(const char* name, std::string& out);

// The folder a name is opened beneath and its path below that folder. A
// relative name (a game's) is confined to the current folder, the game
// folder: no ".." out of it, no link that leads out of it. An absolute one
// (the engine's own: the disc's folder, the save folder it builds names in)
// is opened beneath the folder it names, so its last component never leads
// out through a link either. False for a name that is no valid name or is
// refused.
bool FindEngineFilePlace(const char* name, std::string& base, std::string& below);

// Null-safe calls used all over the engine.
void DeleteFileObject(qnFileBase* file);
int32_t ReadFromFile(qnFileBase* file, uint32_t count, void* buffer);       // -1 for null
int32_t WriteToFile(qnFileBase* file, uint32_t count, const void* buffer);  // 0 for null
int32_t GetFileObjectSize(qnFileBase* file);                                // 0 for null
int32_t SeekFile(qnFileBase* file, uint32_t position);                      // 0 for null
int32_t TellFile(qnFileBase* file);                                         // 0 for null

// 1 when the name is a folder.
int32_t IsFolder(const char* name);
