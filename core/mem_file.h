// A whole file held in memory in a shared buffer. Reads and writes stay
// inside the block (it never grows) and return -1 at its end.
#pragma once

#include <string>

#include "core/file_stream.h"

class qnMemFile : public qnFileBase {
 public:
  qnMemFile() = default;
  ~qnMemFile() override;

  // The object is filled by LoadFrom or ShareFrom, never by a name.
  int32_t Open(const char* /*name*/, uint32_t /*mode*/) override { return 1; }
  // Releases the block unless it is borrowed; the position keeps its value.
  int32_t Close() override;
  int32_t Read(void* buffer, uint32_t count) override;
  int32_t Write(const void* buffer, uint32_t count) override;
  int32_t Tell() override;
  int32_t Seek(uint32_t position) override;
  const char* GetName(char* buffer = nullptr, size_t capacity = 0) override;
  int32_t GetSize() override;
  uint32_t GetAttributes(const char* /*name*/) override { return 0; }

  // Reads the whole of `source` (which stays open) into a new block. Fails
  // (0) for a null source, when this object already holds data, when the
  // source reports no size, and when the source delivers fewer bytes than
  // its size: a short copy never passes for the file.
  int32_t LoadFrom(qnFileBase* source);
  // Reads the same block as `other` without owning it; `other` frees it.
  int32_t ShareFrom(const qnMemFile* other);

  const uint8_t* data() const { return data_; }

 private:
  int32_t mode_ = -1;
  intptr_t handle_ = -1;
  std::string name_;
  uint32_t position_ = 0;
  uint8_t* data_ = nullptr;  // a shared buffer
  uint32_t size_ = 0;
  uint32_t not_owned_ = 0;
};
