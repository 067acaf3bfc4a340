// A read-only stream on one entry of an archive. The archive is not owned and
// must outlive the stream.
#pragma once

#include "core/archive.h"
#include "core/file_stream.h"

class qnBigFile : public qnFileBase {
 public:
  explicit qnBigFile(qnArchive* archive) : archive_(archive) {}
  ~qnBigFile() override;

  // 0 unless mode bit 0 (read) is set; opens the entry of that name.
  int32_t Open(const char* name, uint32_t mode) override;
  int32_t Close() override;
  // -1 when closed, for a count of 0 and at the end of the entry.
  int32_t Read(void* buffer, uint32_t count) override;
  int32_t Tell() override;
  int32_t Seek(uint32_t position) override;
  const char* GetName(char* buffer = nullptr, size_t capacity = 0) override;
  int32_t GetSize() override;
  int32_t Exists(const char* name) override;
  uint32_t GetAttributes(const char* /*name*/) override { return 0x80; }

 private:
  qnArchive* archive_;
  qnArchiveHandle* entry_ = nullptr;
};
