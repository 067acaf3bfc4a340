// The handle's two operations on files: loading a picture by name through the
// file manager, and writing one as a BMP file.
#include "core/file_manager.h"
#include "core/file_stream.h"
#include "core/game_file_report.h"
#include "core/shared_buffer.h"
#include "graphics/image_handle.h"
#include "platform/os/fs_whole_file.h"

uint8_t* qnImageHandle::LoadFile(const char* name, int place, uint32_t frame_id) {
  // The old picture goes even when the name is null or the file cannot be read.
  DropImage();
  if (!name) return nullptr;
  qnSharedBufferRef file;
  if (!ReadWholeFileInto(kOpenModeFolderFirst, name, kImageMaxBytes, file)) {
    qn::ReportUnusableGameFile("picture", name, qn::UnreadableFileReason(name));
    return nullptr;
  }
  uint8_t* result = DecodeMemory(file, place, frame_id);
  // The encoded bytes are needed only while decoding, so they are released before the result is
  // looked at.
  file.Release();
  if (!result) qn::ReportUnusableGameFile("picture", name, "damaged, or not a picture format qvr reads");
  return result;
}

int qnImageHandle::SaveBmpFile(const char* path) {
  if (!path) return 0;
  qnSharedBufferRef bytes;
  // The whole BMP is built in memory first, so a failed encoding leaves an existing file
  // untouched.
  int ok = EncodeCopyWith(kCodecBmp, &bytes);
  if (ok) {
    qnFile file;
    // A short write counts as failure, since the returned count must equal the full size.
    ok = file.Open(path, kFileCreateOrReplace) && file.Write(bytes.data, bytes.size) == int32_t(bytes.size);
    file.Close();
  }
  bytes.Release();
  return ok;
}

int qnImageHandle::SaveBmpFileBeneath(const std::string& base, std::string_view below) {
  qnSharedBufferRef bytes;
  int ok = EncodeCopyWith(kCodecBmp, &bytes);
  if (ok) {
    // This view borrows the encoded bytes without copying them, so the release must come after the
    // write.
    const std::string_view file(reinterpret_cast<const char*>(bytes.data), bytes.size);
    ok = pf::WriteWholeFileBeneath(base, below, file, pf::FlushToDisk::kNo) == pf::WholeFileResult::kOk;
  }
  bytes.Release();
  return ok;
}
