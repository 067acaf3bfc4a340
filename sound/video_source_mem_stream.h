// The movie's bytes as the player reads them: a file from the game data,
// opened through the file manager, read ahead on a worker thread into a ring
// of three 2 MiB buffers, so that the file manager (which may read from an
// archive) is called on the player's thread only on a seek.
//
// Reads never wait for bytes that cannot come: when the file ends before the
// size it reported (an archive entry shorter than its record) or a read
// fails, the worker says so, and Read hands over what there is and then
// reports the failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/shared_buffer.h"
#include "core/worker_thread.h"
#include "platform/movie/movie_types.h"
#include "platform/os/sync.h"

class qnFileBase;

class qnVideoSourceFilter_MemStream : public pf::MovieSource {
 public:
  static constexpr uint32_t kBufferSize = 2 * 1024 * 1024;
  static constexpr int kBufferCount = 3;
  // How the file is looked up: the category's folder first, then the
  // archives, read from a copy in memory.
  static constexpr uint32_t kOpenFlags = 19;

  // Opens the file; opened() tells whether it was found.
  explicit qnVideoSourceFilter_MemStream(const char* file_name);
  ~qnVideoSourceFilter_MemStream() override;
  qnVideoSourceFilter_MemStream(const qnVideoSourceFilter_MemStream&) = delete;
  qnVideoSourceFilter_MemStream& operator=(const qnVideoSourceFilter_MemStream&) = delete;

  bool opened() const { return file_ != nullptr; }

  int64_t Size() override;
  bool SetPointer(int64_t position) override;
  int32_t Read(void* destination, int32_t count) override;
  void Lock() override { stream_lock_.Enter(); }
  void Unlock() override { stream_lock_.Leave(); }

  // For tests: the read position, and the buffer Read takes from next.
  int64_t position() const { return position_; }
  int read_index() const { return read_index_; }
  // How many times a buffer was filled from the file.
  uint64_t fills() const { return fills_.load(); }

 private:
  struct Buffer {
    qnSharedBufferRef* data = nullptr;
    uint32_t held = 0;
    bool filled = false;
    uint32_t read_offset = 0;
  };

  static void ReadAheadLoop(qnWorkerThread* worker, void* self);
  // Fills the buffer at the fill index when it is empty; under lock 0.
  void FillNextLocked();

  pf::CriticalSection stream_lock_;
  int64_t size_ = 0;
  int64_t position_ = -1;
  std::string file_name_;
  std::unique_ptr<qnFileBase> file_;
  Buffer buffers_[kBufferCount];
  std::atomic<bool> stop_{false};
  int fill_index_ = 0;
  int read_index_ = 0;
  // The file gave no more bytes: the position where it ended, and whether
  // that was a failure (before the size it reported).
  bool file_ended_ = false;
  bool file_failed_ = false;
  int64_t file_position_ = 0;
  std::atomic<uint64_t> fills_{0};
  std::unique_ptr<qnWorkerThread> worker_;
};
