/*
 * Hands out the bytes of picture files in counted holders and answers size, offset and decoding
 * requests from them. A name is resolved to a path, then looked for among the preloaded files,
 * then among those a live ScopedReads keeps, and read last. Each map owns one use of a holder and
 * each caller gets another, so the bytes live until the last of them lets go. The query and
 * decoding methods take a use and release it before they return.
 */
#include "uiscript/fe_picture_files.h"

#include <cstring>

#include "core/file_manager.h"
#include "core/game_file_report.h"
#include "core/shared_buffer.h"
#include "graphics/image_handle.h"
#include "graphics/image_hg2.h"
#include "graphics/image_hg3.h"
#include "graphics/layered_image.h"
#include "script/natives_resource_path.h"
#include "uiscript/fe_script_context.h"

namespace qn::fe {

void ReleaseFileHolder(qnSharedBufferRef* holder) {
  if (holder && --holder->holder_count == 0) qnSharedBufferRef::Delete(holder);
}

}  // namespace qn::fe

// Releases the preloaded files only. The scoped ones belong to a ScopedReads, whose destructor
// works on this object, so the scope must end first.
qnFEPictureFiles::~qnFEPictureFiles() {
  for (auto& [path, holder] : cache_) qn::fe::ReleaseFileHolder(holder);
}

std::string qnFEPictureFiles::Resolve(const char* name) {
  char path[260];
  if (!name || !*name || !qn::ResolveScriptResourcePath(name, "image", path, sizeof path)) return {};
  return path;
}

qnSharedBufferRef* qnFEPictureFiles::ReadFile(const std::string& path) {
  qnSharedBufferRef* holder = qnSharedBufferRef::New();
  if (!holder) return nullptr;
  if (!ReadWholeFileInto(kOpenModeFolderFirst, path.c_str(), qn::kFEMaxPictureFileBytes, *holder)) {
    qn::ReportUnusableGameFile("picture", path.c_str(), qn::UnreadableFileReason(path.c_str()));
    qnSharedBufferRef::Delete(holder);
    return nullptr;
  }
  return holder;
}

qnSharedBufferRef* qnFEPictureFiles::GetPictureFile(const char* name) {
  const std::string path = Resolve(name);
  if (path.empty()) return nullptr;
  const auto cached = cache_.find(path);
  if (cached != cache_.end()) {
    ++cached->second->holder_count;
    return cached->second;
  }
  // Outside a scope the caller's use is the only one, and its release frees the bytes.
  if (!keeping_reads_) return ReadFile(path);
  const auto kept = scoped_.find(path);
  if (kept != scoped_.end()) {
    ++kept->second->holder_count;
    return kept->second;
  }
  qnSharedBufferRef* holder = ReadFile(path);
  // scoped_bytes_ never passes the limit, so the subtraction cannot wrap. With 30 MiB kept, a 3
  // MiB file exceeds the 2 MiB left and goes to the caller alone; a file that fits gets a second
  // use for the map.
  if (holder && holder->size <= qn::kFEMaxScopedReadBytes - scoped_bytes_) {
    ++holder->holder_count;
    scoped_bytes_ += holder->size;
    scoped_.emplace(path, holder);
  }
  return holder;
}

qnFEPictureFiles::ScopedReads::ScopedReads(qnFEPictureFiles* files)
    : files_(files && !files->keeping_reads_ ? files : nullptr) {
  if (files_) files_->keeping_reads_ = true;
}

qnFEPictureFiles::ScopedReads::~ScopedReads() {
  // An inner scope has a null files_ and must not clear what the outer one still keeps.
  if (!files_) return;
  for (auto& [path, holder] : files_->scoped_) qn::fe::ReleaseFileHolder(holder);
  files_->scoped_.clear();
  files_->scoped_bytes_ = 0;
  files_->keeping_reads_ = false;
}

int qnFEPictureFiles::GetPictureFrame(const char* name, int32_t cell, qnImageFrameInfo* info) {
  *info = {};
  qnSharedBufferRef* file = GetPictureFile(name);
  if (!file) return 0;
  const int found = QueryImageFrameInfo(info, *file, static_cast<uint32_t>(cell));
  qn::fe::ReleaseFileHolder(file);
  if (!found) *info = {};
  return found ? 1 : 0;
}

int qnFEPictureFiles::GetPictureUnionInfo(const char* name, qnImageFrameInfo* info) {
  *info = {};
  qnSharedBufferRef* file = GetPictureFile(name);
  if (!file) return 0;
  int found = QueryHg3UnionInfo(info, *file);
  if (!found) found = QueryHg2UnionInfo(info, *file);
  qn::fe::ReleaseFileHolder(file);
  if (!found) *info = {};
  return found ? 1 : 0;
}

int qnFEPictureFiles::GetPictureOffset(const char* name, int32_t cell, int32_t* x, int32_t* y) {
  qnImageFrameInfo info;
  const int found = GetPictureFrame(name, cell, &info);
  // On failure GetPictureFrame has zeroed info, so the outputs become 0 and not leftovers.
  if (x) *x = info.offset_x;
  if (y) *y = info.offset_y;
  return found;
}

int qnFEPictureFiles::GetPictureSize(const char* name, int32_t cell, int32_t* width, int32_t* height) {
  qnImageFrameInfo info;
  const int found = GetPictureFrame(name, cell, &info);
  if (width) *width = info.width;
  if (height) *height = info.height;
  return found;
}

int qnFEPictureFiles::LoadObjectPicture(const char* entry, qnImageHandle* holder, int32_t cell) {
  if (!entry || !holder) return 0;
  holder->ResetEmpty();
  if (std::strchr(entry, ',')) {
    if (!layered_) return 0;
    qnImageHandle* layered = LoadLayeredImage(*layered_, entry);
    if (!layered) return 0;
    const bool copied = holder->CopyFrom(*layered) != nullptr;
    qnImageHandle::Release(layered);
    return copied ? 1 : 0;
  }
  qnSharedBufferRef* file = GetPictureFile(entry);
  if (!file) return 0;
  const bool decoded = holder->DecodeMemory(*file, 0, static_cast<uint32_t>(cell)) != nullptr;
  // Released before the result is tested, so a failed decode gives its use back too.
  qn::fe::ReleaseFileHolder(file);
  if (!decoded) return 0;
  if (holder->GetBytesPerPixel() != 4 && !holder->image->ConvertTo32()) {
    // Without this a failed conversion would leave the holder with a picture that is not 32 bits
    // per pixel.
    holder->ResetEmpty();
    return 0;
  }
  return 1;
}

void qnFEPictureFiles::Preload(const qnFEScriptContext& context) {
  char entry[qn::kFEWordSize];
  // The entries are the lines of one block, so the walk ends with the block.
  for (int32_t n = 0; context.GetPreloadEntry(n, entry, sizeof entry); ++n) {
    const std::string path = Resolve(entry);
    // Entries that resolve to a path already kept are skipped: emplace would not store a second
    // holder, and its use would never be released.
    if (path.empty() || cache_.count(path)) continue;
    if (qnSharedBufferRef* holder = ReadFile(path)) cache_.emplace(path, holder);
  }
}
