/*
 * Serves a file through a ring of buffers: a worker thread fills them in order and Read drains
 * them in the same order, sleeping when it has caught up. Worker lock 0 guards the buffers, both
 * ring indices and the file between the worker, Read and SetPointer. SetPointer must succeed
 * before Read can deliver, because the position starts at -1.
 */
#include "sound/video_source_mem_stream.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/file_manager.h"
#include "core/file_stream.h"
#include "platform/os/clock.h"

namespace {
constexpr uint32_t kWorkerLock = 0;
}  // namespace

qnVideoSourceFilter_MemStream::qnVideoSourceFilter_MemStream(const char* file_name)
    : file_name_(file_name ? file_name : "") {
  for (Buffer& buffer : buffers_) {
    buffer.data = qnSharedBufferRef::New();
    if (buffer.data) buffer.data->Allocate(kBufferSize);
  }
  for (const Buffer& buffer : buffers_) {
    // Returning here leaves file_ null, so opened() is false and SetPointer and Read refuse.
    if (!buffer.data || !buffer.data->data) return;
  }
  qnFileManager* manager = qnFileManager::Instance();
  if (!manager || !file_name) return;
  file_.reset(manager->OpenFile(kOpenFlags, file_name));
  if (!file_) return;
  const int32_t size = file_->GetSize();
  if (size < 0) {
    file_.reset();
    return;
  }
  size_ = size;
  worker_ = std::make_unique<qnWorkerThread>();
  worker_->AddLock();
  worker_->function = &ReadAheadLoop;
  worker_->user = this;
  if (!worker_->Start()) {
    worker_->Destroy();
    worker_.reset();
    file_.reset();
  }
}

qnVideoSourceFilter_MemStream::~qnVideoSourceFilter_MemStream() {
  // The worker uses the buffers and the file, so it has to end before either is released; the flag
  // is what lets Join return.
  stop_.store(true);
  if (worker_) {
    worker_->Join();
    worker_->Destroy();
  }
  file_.reset();
  for (Buffer& buffer : buffers_) {
    if (!buffer.data) continue;
    buffer.data->Release();
    qnSharedBufferRef::Delete(buffer.data);
  }
}

void qnVideoSourceFilter_MemStream::ReadAheadLoop(qnWorkerThread* worker, void* self) {
  auto* stream = static_cast<qnVideoSourceFilter_MemStream*>(self);
  while (!stream->stop_.load()) {
    worker->Lock(kWorkerLock);
    stream->FillNextLocked();
    worker->Unlock(kWorkerLock);
    pf::SleepMs(1);
  }
}

void qnVideoSourceFilter_MemStream::FillNextLocked() {
  Buffer& buffer = buffers_[fill_index_];
  // A filled buffer here means the whole ring is full, since buffers are emptied in the order they
  // were filled.
  if (buffer.filled || file_ended_) return;
  const int32_t n = file_->Read(buffer.data->data, kBufferSize);
  if (n <= 0) {
    // Nothing more will come from here on: at the reported size that is the
    // end, before it a short entry or a failed read.
    file_ended_ = true;
    // With a size of 5,000,000, two full buffers and one of 805,696 bytes reach the size, so the
    // next empty read is a plain end; ending after 4,194,304 is a failure.
    file_failed_ = file_position_ < size_;
    return;
  }
  buffer.held = static_cast<uint32_t>(std::min<int32_t>(n, static_cast<int32_t>(kBufferSize)));
  buffer.read_offset = 0;
  buffer.filled = true;
  file_position_ += buffer.held;
  fill_index_ = (fill_index_ + 1) % kBufferCount;
  fills_.fetch_add(1);
}

int64_t qnVideoSourceFilter_MemStream::Size() { return file_ ? size_ : 0; }

bool qnVideoSourceFilter_MemStream::SetPointer(int64_t position) {
  if (!file_ || !worker_ || position < 0 || position > size_) return false;
  if (position == position_) return true;
  worker_->Lock(kWorkerLock);
  bool moved = true;
  // What was read ahead belongs to the old position. Both indices restart at 0 so that filling and
  // reading meet at the same buffer.
  for (Buffer& buffer : buffers_) {
    buffer.filled = false;
    buffer.held = 0;
    buffer.read_offset = 0;
  }
  fill_index_ = 0;
  read_index_ = 0;
  file_ended_ = false;
  file_failed_ = false;
  if (position == size_) {
    // At the end there is nothing to read ahead (a seek there would land on
    // the last byte).
    position_ = size_;
    file_position_ = size_;
    file_ended_ = true;
  } else {
    const int32_t at = file_->Seek(static_cast<uint32_t>(position));
    if (at < 0) {
      moved = false;
    } else {
      position_ = at;
      file_position_ = at;
      // Fills the ring on the calling thread, so the next Read need not wait for the worker; calls
      // after the file has ended return at once.
      for (int i = 0; i < kBufferCount; ++i) FillNextLocked();
    }
  }
  worker_->Unlock(kWorkerLock);
  return moved;
}

int32_t qnVideoSourceFilter_MemStream::Read(void* destination, int32_t count) {
  std::lock_guard<pf::CriticalSection> lock(stream_lock_);
  if (!file_ || !worker_ || count <= 0 || position_ < 0) return count == 0 ? 0 : -1;
  const int64_t wanted = std::min<int64_t>(count, size_ - position_);
  auto* out = static_cast<uint8_t*>(destination);
  int64_t copied = 0;
  bool failed = false;
  while (copied < wanted && !stop_.load()) {
    bool waiting = false;
    worker_->Lock(kWorkerLock);
    Buffer* buffer = &buffers_[read_index_];
    // A drained buffer goes back to the worker only on the next pass: a 3 MiB read from a full
    // ring takes 2 MiB, then frees that buffer and takes 1 MiB from the next.
    if (buffer->filled && buffer->read_offset >= buffer->held) {
      buffer->filled = false;
      read_index_ = (read_index_ + 1) % kBufferCount;
      buffer = &buffers_[read_index_];
    }
    if (buffer->filled) {
      const auto n = static_cast<uint32_t>(std::min<int64_t>(wanted - copied, buffer->held - buffer->read_offset));
      std::memcpy(out + copied, buffer->data->data + buffer->read_offset, n);
      buffer->read_offset += n;
      copied += n;
      position_ += n;
    } else if (file_ended_) {
      // The worker will fill nothing more.
      failed = file_failed_;
      worker_->Unlock(kWorkerLock);
      break;
    } else {
      waiting = true;
    }
    worker_->Unlock(kWorkerLock);
    if (waiting) pf::SleepMs(1);
  }
  // Bytes copied before a failure are returned first; the following Read, finding none, gives -1.
  if (copied == 0 && failed) return -1;
  return static_cast<int32_t>(copied);
}
