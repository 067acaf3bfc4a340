// Save data in memory: a growing area of tagged chunks ({tag, n, n bytes}),
// written as one save file: "QVZ\0", the compressed size, the used size and
// the user value (32-bit little-endian), then the area as one zlib stream.
//
// Save files are outside input: every size in them is checked before it sizes
// anything, and a file that fails a check leaves the container as it was.
// Writing goes through a temporary file renamed over the old save, so a
// failed write (full disk, I/O error) keeps the player's previous save.
#pragma once

#include <cstdint>

#include "platform/os/fs_info.h"

inline constexpr uint32_t kSaveAreaStep = 512 * 1024;
// The largest used size a save area may reach, in memory or in a file.
inline constexpr uint32_t kSaveAreaMaxUsed = 256u * 1024 * 1024;
inline constexpr uint32_t kSaveFileHeaderSize = 16;
inline constexpr uint32_t kSaveImageHeaderSize = 16;
inline constexpr uint32_t kSaveFileMagic = 0x005A5651;  // "QVZ\0" in memory order

class qnSaveContainer {
 public:
  struct Area {
    uint8_t* data = nullptr;  // a shared buffer of `capacity` bytes
    uint32_t capacity = 0;
    uint32_t used = 0;
    uint32_t user_value = 0;
  };

  explicit qnSaveContainer(uint32_t user_value = 0);
  ~qnSaveContainer() { Destroy(); }
  qnSaveContainer(const qnSaveContainer&) = delete;
  qnSaveContainer& operator=(const qnSaveContainer&) = delete;

  void Destroy();
  // A fresh empty area of one step; the user value stays.
  void Clear();
  // The new used size; -1 (nothing changed) when the area would pass
  // kSaveAreaMaxUsed or memory is refused.
  int64_t AppendBytes(const void* bytes, uint32_t n);
  // 1; 0 when refused as AppendBytes refuses.
  int32_t AppendChunk(uint32_t tag, const void* data, uint32_t n);
  // The data of the first chunk with that tag and its size; null when there
  // is none before a chunk whose recorded size runs past the used bytes.
  const uint8_t* FindChunk(uint32_t tag, uint32_t* out_size) const;
  // True when the used bytes are whole chunks, each inside the area: what a
  // save written by AppendChunk always holds.
  bool ChunksAreWhole() const;
  // Removes the first chunk with that tag; later chunks move down.
  void RemoveChunk(uint32_t tag);

  // The memory image (a 16-byte header: unused, capacity, used, user value;
  // then the used bytes) into buffer when given; its size either way.
  uint64_t SaveImage(void* buffer) const;
  // Takes an image of `length` bytes; null gives the current used size. The
  // used size of the image, or -1 (container unchanged) when its header lies
  // about the bytes behind it.
  int64_t LoadImage(const void* image, uint64_t length);
  int32_t CopyFrom(const qnSaveContainer* other);
  uint32_t GetUserValue() const { return area_ ? area_->user_value : 0; }
  const Area* GetArea() const { return area_; }

  // 1 when the whole file was written into `folder` (made when missing) and
  // renamed over `file_name`; 0 with the previous file untouched otherwise.
  int32_t WriteFile(const char* folder, const char* file_name);
  // 1 when a save file was read; 0 with the container unchanged otherwise.
  int32_t ReadFile(const char* folder, const char* file_name);

 private:
  bool Grow(uint64_t needed_used);
  Area* area_ = nullptr;
};

// The last-write time of a save file in local time; 1 when the file exists,
// reads whole and starts with the magic.
int32_t GetSaveFileTime(const char* folder, const char* file_name, int32_t* year, int32_t* month, int32_t* day,
                        int32_t* hour, int32_t* minute);

// Test hook: replaces the free-space query on the save folder (null restores it).
using qnDiskSpaceQuery = bool (*)(const std::string& folder, pf::DiskSpace& out);
void SetSaveDiskSpaceQueryForTests(qnDiskSpaceQuery query);
