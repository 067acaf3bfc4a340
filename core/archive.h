// Archives of game files: a directory of named entries followed by their
// bytes, plain or enciphered (Blowfish data and directory words, scrambled
// names).
//
// File layout (32-bit little-endian numbers): an unused word, the entry count
// N, N directory entries of 40 bytes (name 32 bytes NUL-terminated, offset
// from the start of the file, size), then the entries' bytes. An archive whose
// entry 0 is named "__key__.dat" is enciphered: entry 0's size seeds the data
// key, every later entry stores its offset and size as one enciphered block
// (with the entry index added to the first word) and its name scrambled, and
// its bytes are enciphered in 8-byte blocks from its first byte, a final
// short block stored plain.
//
// Everything read from the file is bounded before use: a directory that does
// not fit the file refuses the archive, and an entry whose bytes lie outside
// the file cannot be opened. One archive serves several threads at once (the
// game thread and the movie read-ahead): its handle table and every read are
// guarded by the archive's lock, and reads are positional.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/cipher_key.h"
#include "platform/os/file_io.h"
#include "platform/os/sync.h"

inline constexpr uint32_t kArchiveHeaderSize = 8;
inline constexpr uint32_t kArchiveEntrySize = 40;
inline constexpr uint32_t kArchiveNameSize = 32;
inline constexpr uint32_t kArchiveHandleCount = 32;
inline constexpr uint32_t kArchiveHandleTag = 0x4E45504F;  // "OPEN" in memory order
inline constexpr char kArchiveKeyEntryName[] = "__key__.dat";

namespace qn {
// Why an archive did not open: a game that misses an archive needs it
// installed; one whose archive is there but does not read needs it copied
// again.
enum class ArchiveOpenError {
  kNone,
  kNotFound,  // no file of that name
  kDamaged,   // the file is there, but cannot be read or its directory does not fit it
};
}  // namespace qn

// One directory entry as restored: name upper-cased (from the first indexed
// entry on), offset and size deciphered.
struct qnArchiveEntry {
  char name[kArchiveNameSize] = {};
  uint32_t offset = 0;
  uint32_t size = 0;
  bool usable = false;  // its bytes lie inside the file
};

struct qnArchiveHandle {
  uint32_t tag = 0;          // kArchiveHandleTag when in use
  uint64_t start = 0;        // offset of the entry in the file
  uint64_t file_offset = 0;  // start + position
  uint32_t position = 0;
  uint32_t size = 0;
  std::string name;  // as passed to OpenEntry, or the directory name
  uint32_t index = 0;
};

class qnArchive {
 public:
  qnArchive() = default;
  ~qnArchive() { Destroy(); }
  qnArchive(const qnArchive&) = delete;
  qnArchive& operator=(const qnArchive&) = delete;

  // Name seed = StringHash(game code); decides how scrambled names are restored.
  void SetNameSeed(const char* text);
  // 1 when the file opened and its directory fits it; 0 otherwise (the
  // archive then stays closed, and open_error() says why).
  int32_t Open(const char* path);
  qn::ArchiveOpenError open_error() const { return open_error_; }
  // The file-name part of the path; null when nothing is open.
  const char* GetName() const;

  // A free handle on the entry of that name (any letter case); null when the
  // archive is not open, has no such entry, the entry lies outside the file
  // or all 32 handles are in use.
  qnArchiveHandle* OpenEntry(const char* name);
  qnArchiveHandle* OpenEntryByIndex(uint32_t index);
  int32_t CloseEntry(qnArchiveHandle* handle);
  int32_t IsOpenHandle(const qnArchiveHandle* handle) const;

  // Bytes delivered into `buffer` (at most count and the rest of the entry);
  // a failed read delivers what it could, never more. 0 for an invalid
  // handle, a count of 0 or the end of the entry.
  int32_t ReadEntry(void* buffer, qnArchiveHandle* handle, uint32_t count);
  // Position, clamped to size - 1 (unsigned); 0 for an invalid handle.
  int32_t SeekEntry(uint32_t position, qnArchiveHandle* handle);
  int32_t TellEntry(qnArchiveHandle* handle);
  int32_t GetEntrySize(qnArchiveHandle* handle);
  // The handle's name (its own copy), also copied into buffer when given.
  const char* GetEntryName(char* buffer, size_t capacity, qnArchiveHandle* handle);
  int32_t HasEntry(const char* name) const;
  // Whether the directory names an entry (any letter case) whose bytes lie
  // past the file's end: the archive was cut short. Such an entry is never
  // found, so a lookup goes on to the next place; this tells the damage
  // from a name the archive never held.
  bool HasCutShortEntry(const char* name) const;

  bool IsOpen() const { return file_.IsOpen(); }
  bool IsEnciphered() const { return enciphered_; }
  uint32_t GetEntryCount() const { return static_cast<uint32_t>(directory_.size()); }
  // Directory entry by index (names upper-cased); null past the end.
  const qnArchiveEntry* GetDirectoryEntry(uint32_t index) const;

  // Closes the file and forgets the directory; open handles become invalid.
  void Destroy();

 private:
  bool ReadDirectory(uint64_t file_size);
  qnArchiveHandle* TakeHandle(uint32_t index, const char* name);
  bool IsOpenHandleLocked(const qnArchiveHandle* handle) const;
  int64_t ReadPlain(uint8_t* out, qnArchiveHandle& h, uint32_t count);
  int64_t ReadEnciphered(uint8_t* out, qnArchiveHandle& h, uint32_t count);
  void Advance(qnArchiveHandle& h, uint32_t n);

  mutable pf::CriticalSection lock_;
  std::vector<qnArchiveEntry> directory_;
  std::map<std::string, uint32_t> index_;  // upper-cased name -> directory index
  std::array<qnArchiveHandle, kArchiveHandleCount> handles_;
  pf::FileHandle file_;
  std::string name_;
  bool enciphered_ = false;
  qn::ArchiveOpenError open_error_ = qn::ArchiveOpenError::kNone;
  qnCipherKey key_;
  uint32_t name_seed_ = kDefaultArchiveNameSeed;
};

namespace qn {
// A copy of a Shift-JIS text with its ASCII letters upper-cased (StrToUpperSjis):
// the key of every archive name. A NUL inside the text ends it.
std::string UpperCaseSjis(std::string_view text);
}  // namespace qn
