/*
 * Serves a whole file from one memory block through the qnFileBase calls. The block comes from
 * LoadFrom, which copies another file and owns the copy, or from ShareFrom, which borrows another
 * object's block. A non-null data_ marks the object as filled; while it is null, reads, writes and
 * seeks return -1. Close empties the object so that it can be filled again.
 */
#include "core/mem_file.h"

#include <cstring>

#include "core/shared_buffer.h"

qnMemFile::~qnMemFile() { Close(); }

int32_t qnMemFile::Close() {
  if (!data_) return 0;
  if (!not_owned_) qn::ReleaseSharedBuffer(data_);
  data_ = nullptr;
  size_ = 0;
  return 1;
}

int32_t qnMemFile::Read(void* buffer, uint32_t count) {
  // The end check also keeps size_ - position_ from wrapping. With size 10 and position 8, a read
  // of 5 copies 2 bytes and returns 2; the next read returns -1.
  if (!data_ || position_ >= size_ || (!buffer && count)) return -1;
  uint32_t n = count < size_ - position_ ? count : size_ - position_;
  if (n > INT32_MAX) n = INT32_MAX;
  std::memcpy(buffer, data_ + position_, n);
  position_ += n;
  return static_cast<int32_t>(n);
}

int32_t qnMemFile::Write(const void* buffer, uint32_t count) {
  if (!data_ || position_ >= size_ || (!buffer && count)) return -1;
  uint32_t n = count < size_ - position_ ? count : size_ - position_;
  if (n > INT32_MAX) n = INT32_MAX;
  std::memcpy(data_ + position_, buffer, n);
  position_ += n;
  return static_cast<int32_t>(n);
}

int32_t qnMemFile::Tell() { return data_ ? static_cast<int32_t>(position_) : -1; }

int32_t qnMemFile::Seek(uint32_t position) {
  if (!data_) return -1;
  // size - 1 in unsigned arithmetic: an empty block gets the largest
  // position, after which every read fails.
  position_ = position >= size_ ? size_ - 1 : position;
  return static_cast<int32_t>(position_);
}

const char* qnMemFile::GetName(char* buffer, size_t capacity) {
  if (!data_) return nullptr;
  CopyNameOut(name_, buffer, capacity);
  return name_.c_str();
}

int32_t qnMemFile::GetSize() { return data_ ? static_cast<int32_t>(size_) : -1; }

int32_t qnMemFile::LoadFrom(qnFileBase* source) {
  if (!source || data_) return 0;
  int32_t size = source->GetSize();
  if (size < 0) return 0;
  auto* block = static_cast<uint8_t*>(qn::AllocSharedBuffer(static_cast<uint64_t>(size)));
  if (!block) return 0;
  // No Seek comes first: a qnMemFile source at position 4 of 10 delivers 6 bytes, and the load
  // fails.
  if (size > 0 && source->Read(block, static_cast<uint32_t>(size)) != size) {
    qn::ReleaseSharedBuffer(block);
    return 0;
  }
  const char* name = source->GetName();
  name_ = name ? name : "";
  data_ = block;
  size_ = static_cast<uint32_t>(size);
  not_owned_ = 0;
  return 1;
}

// The pointer is valid only while `other` keeps its block. The position is copied once; after that
// the two move separately.
int32_t qnMemFile::ShareFrom(const qnMemFile* other) {
  if (data_ || !other) return 0;
  mode_ = other->mode_;
  handle_ = other->handle_;
  name_ = other->name_;
  position_ = other->position_;
  data_ = other->data_;
  size_ = other->size_;
  not_owned_ = 1;
  return 1;
}
