/*
 * Presents one archive entry as a stream by holding a handle and forwarding each call to the
 * archive. Without an open entry, calls return fixed failure values instead of reaching it.
 */
#include "core/big_file.h"

qnBigFile::~qnBigFile() { Close(); }

int32_t qnBigFile::Open(const char* name, uint32_t mode) {
  // An open stream refuses a second Open, so its handle is not overwritten and lost.
  if (!(mode & kFileModeRead) || !archive_ || entry_) return 0;
  entry_ = archive_->OpenEntry(name);
  return entry_ ? 1 : 0;
}

int32_t qnBigFile::Close() {
  if (!entry_) return 0;
  archive_->CloseEntry(entry_);
  entry_ = nullptr;
  return 1;
}

int32_t qnBigFile::Read(void* buffer, uint32_t count) {
  if (!entry_) return -1;
  int32_t n = archive_->ReadEntry(buffer, entry_, count);
  // The archive's 0 becomes -1.
  return n > 0 ? n : -1;
}

int32_t qnBigFile::Tell() { return entry_ ? archive_->TellEntry(entry_) : 0; }

int32_t qnBigFile::Seek(uint32_t position) { return entry_ ? archive_->SeekEntry(position, entry_) : 0; }

const char* qnBigFile::GetName(char* buffer, size_t capacity) {
  return entry_ ? archive_->GetEntryName(buffer, capacity, entry_) : nullptr;
}

int32_t qnBigFile::GetSize() { return entry_ ? archive_->GetEntrySize(entry_) : -1; }

int32_t qnBigFile::Exists(const char* name) { return archive_ && archive_->HasEntry(name) ? 1 : 0; }
