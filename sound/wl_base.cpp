/*
 * Holds what the decoders share: the open file and a loop end, given in frames and applied in
 * bytes. A decoder asks AllowedByLoopEnd before it copies and calls Delivered afterwards, which
 * advances the position and ends the stream at the limit. The byte limit depends on the format, so
 * it must be recomputed whenever the format changes.
 */
#include "sound/wl_base.h"

#include <algorithm>
#include <limits>

#include "core/file_manager.h"

qnWLBase::~qnWLBase() { CloseFile(); }

int32_t qnWLBase::Read(void*, int32_t) { return 0; }
int32_t qnWLBase::Rewind() { return 0; }
int32_t qnWLBase::GetLength() { return length; }
int32_t qnWLBase::Seek(int64_t) { return 0; }
int32_t qnWLBase::GetLengthMs() { return 0; }

void qnWLBase::SetLoopEnd(int64_t frame) {
  loopEnd = frame < 0 ? -1 : frame;
  RecomputeLoopEndBytes();
}

void qnWLBase::RecomputeLoopEndBytes() {
  const int64_t frame_bytes = int64_t{format.channels} * (format.bits_per_sample / 8);
  if (loopEnd < 0 || frame_bytes == 0) {
    loopEndBytes = -1;
    return;
  }
  // A loop end past any file only means "no end before the data's own".
  const int64_t most = std::numeric_limits<int64_t>::max() / 16;
  // For 16-bit stereo a frame is 4 bytes, so loop end 1000 becomes 4000.
  loopEndBytes = loopEnd > most ? most : loopEnd * frame_bytes;
}

qnFileBase* qnWLBase::OpenGameFile(const char* name) {
  qnFileManager* manager = qnFileManager::Instance();
  if (!manager || !name) return nullptr;
  return manager->OpenFile(kOpenModeFolderFirst, name);
}

void qnWLBase::CloseFile() {
  DeleteFileObject(file);
  // Cleared so that the destructor does not delete the same file again.
  file = nullptr;
}

int64_t qnWLBase::AllowedByLoopEnd(int64_t count) const {
  if (loopEndBytes < 0) return count;
  const int64_t done = static_cast<int64_t>(std::min<uint64_t>(position, uint64_t{1} << 62));
  return done >= loopEndBytes ? 0 : std::min(count, loopEndBytes - done);
}

void qnWLBase::Delivered(int64_t bytes) {
  position += static_cast<uint64_t>(bytes);
  if (loopEndBytes >= 0 && position >= static_cast<uint64_t>(loopEndBytes)) state = kStateAtEnd;
}
