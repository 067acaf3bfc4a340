// The decoder interface every sound is read through: a file turned into PCM
// on demand, stopping at a loop end the channel sets. A decoder reads its
// file through the file manager, folder first, then the archives.
#pragma once

#include <cstdint>

#include "core/file_stream.h"
#include "platform/audio/sound_types.h"

class qnWLBase {
 public:
  // What `state` holds.
  static constexpr int32_t kStateClosed = 0;
  static constexpr int32_t kStateDelivering = 1;
  static constexpr int32_t kStateAtEnd = 2;

  qnWLBase() = default;
  qnWLBase(const qnWLBase&) = delete;
  qnWLBase& operator=(const qnWLBase&) = delete;
  // Closes the file.
  virtual ~qnWLBase();

  // 1 when the file is a sound this decoder reads, else 0 with nothing open.
  virtual int32_t Open(const char* name) = 0;
  // Bytes delivered into `destination`, at most `count`.
  virtual int32_t Read(void* destination, int32_t count);
  // Back to the first sample; 1/0.
  virtual int32_t Rewind();
  virtual int32_t GetFormat(pf::WaveFormat* destination) = 0;
  // The PCM length in bytes.
  virtual int32_t GetLength();
  // To a sample frame; 1/0.
  virtual int32_t Seek(int64_t frame);
  virtual int32_t GetLengthMs();

  // The sample frame where delivery ends; -1 (or any negative) for none.
  void SetLoopEnd(int64_t frame);

  pf::WaveFormat format;
  int32_t state = kStateClosed;
  qnFileBase* file = nullptr;  // owned
  int32_t dataStart = 0;
  int32_t length = 0;
  uint64_t position = 0;  // PCM bytes delivered since the start or the last seek
  int64_t loopEnd = -1;
  int64_t loopEndBytes = -1;

 protected:
  // Opens a game file: folder first, then the archives. Null when not found.
  static qnFileBase* OpenGameFile(const char* name);
  void CloseFile();
  // How many of `count` bytes a read may deliver before the loop end.
  int64_t AllowedByLoopEnd(int64_t count) const;
  // Counts delivered bytes; at the loop end the state becomes "at end".
  void Delivered(int64_t bytes);
  void RecomputeLoopEndBytes();
};
