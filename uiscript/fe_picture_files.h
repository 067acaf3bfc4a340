// The picture files of a UI script's objects: names resolved in the "image"
// category, the bytes kept by the script's PRELOAD block (or read through the
// file manager for one use), the frame descriptions read without decoding,
// and the decoding of an object's picture (a layered-picture name when the
// entry holds a ',').
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "graphics/image_codec_registry.h"

class qnFEScriptContext;
class qnImageCache;
struct qnImageHandle;
struct qnSharedBufferRef;

namespace qn {

// The largest picture file read for an object; a larger one is left unread.
inline constexpr uint64_t kFEMaxPictureFileBytes = 64ull << 20;
// The most bytes a ScopedReads keeps at once: a file beyond them is read for
// its one use, so a pass over many large pictures does not hold them all.
inline constexpr uint64_t kFEMaxScopedReadBytes = 32ull << 20;

}  // namespace qn

class qnFEPictureFiles {
 public:
  // The cache composes layered pictures (not owned; null: layered entries
  // are not found).
  explicit qnFEPictureFiles(qnImageCache* layered = nullptr) : layered_(layered) {}
  ~qnFEPictureFiles();
  qnFEPictureFiles(const qnFEPictureFiles&) = delete;
  qnFEPictureFiles& operator=(const qnFEPictureFiles&) = delete;

  // A holder of the file's bytes with one use for the caller (its
  // holder_count), from the cache or read now; null when the file is missing
  // or empty.
  qnSharedBufferRef* GetPictureFile(const char* name);
  // The description of one frame (the cell) or of the frames united (HG-3
  // and HG-2 files); 0 and zeros when the file or frame is missing.
  int GetPictureFrame(const char* name, int32_t cell, qnImageFrameInfo* info);
  int GetPictureUnionInfo(const char* name, qnImageFrameInfo* info);
  // The frame's offset pair, and its width and height.
  int GetPictureOffset(const char* name, int32_t cell, int32_t* x, int32_t* y);
  int GetPictureSize(const char* name, int32_t cell, int32_t* width, int32_t* height);
  // Decodes the entry at the cell into the holder, as 32 bits per pixel; an
  // entry with ',' is a layered-picture name. 1, or 0 (the holder empty).
  int LoadObjectPicture(const char* entry, qnImageHandle* holder, int32_t cell);
  // Keeps the bytes of every PRELOAD entry of the script, under its
  // resolved path (an entry kept already stays).
  void Preload(const qnFEScriptContext& context);

  size_t cached() const { return cache_.size(); }

  // While one lives, a file read for a use stays read until it goes (up to
  // kFEMaxScopedReadBytes in all): a panel's composition looks its layout
  // file up for every item it shows, and a screen's buttons often share one
  // picture file; a file read once serves them all. An inner one changes
  // nothing.
  class ScopedReads {
   public:
    explicit ScopedReads(qnFEPictureFiles* files);
    ~ScopedReads();
    ScopedReads(const ScopedReads&) = delete;
    ScopedReads& operator=(const ScopedReads&) = delete;

   private:
    qnFEPictureFiles* files_;  // null when another scope already keeps the reads
  };

 private:
  // The resolved path of a name; empty when it does not resolve.
  static std::string Resolve(const char* name);
  // Reads the file of a resolved path whole into a new holder, or null.
  static qnSharedBufferRef* ReadFile(const std::string& path);

  qnImageCache* layered_;
  std::map<std::string, qnSharedBufferRef*> cache_;  // each holds one use
  // The files read while a ScopedReads lives, each holding one use.
  std::map<std::string, qnSharedBufferRef*> scoped_;
  uint64_t scoped_bytes_ = 0;
  bool keeping_reads_ = false;
};

namespace qn::fe {

// Drops one use of a file holder: the last frees it.
void ReleaseFileHolder(qnSharedBufferRef* holder);

}  // namespace qn::fe
