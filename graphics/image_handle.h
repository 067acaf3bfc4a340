// The reference-counted holder through which everything outside the imaging
// code keeps a picture. It decodes encoded bytes (choosing the codec by
// content), makes blank pictures and copies, and frees its image when the last
// holder lets go.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/image.h"
#include "graphics/image_codec_registry.h"

struct qnSharedBufferRef;

struct qnImageHandle {
  qnImage* image = nullptr;
  int32_t codec_kind = kCodecBlank;
  // Free for the handle's user; the imaging code and the image cache never touch it.
  char name[260] = {};
  int32_t use_count = 1;

  qnImageHandle() = default;
  qnImageHandle(const qnImageHandle&) = delete;
  qnImageHandle& operator=(const qnImageHandle&) = delete;
  ~qnImageHandle() { DropImage(); }

  static qnImageHandle* New() { return new qnImageHandle(); }
  // Drops one use; at 0 or below deletes the handle.
  static void Release(qnImageHandle* handle);
  static void ReleaseIfSet(qnImageHandle* handle) {
    if (handle) Release(handle);
  }
  // Drops the image and frees the handle whatever its use count.
  static void Delete(qnImageHandle* handle);
  void AddRef() { ++use_count; }
  // As Delete, but the handle itself stays (for handles held by value).
  void Clear() { DropImage(); }

  // Reads the named file through the file manager (override folder first) and
  // decodes it as DecodeMemory does; the pixels, or null with the handle left empty.
  uint8_t* LoadFile(const char* name, int place, uint32_t frame_id);
  // Decodes the frame with that id; with place set the picture is laid on its
  // canvas. The pixels, or null with the handle left empty.
  uint8_t* DecodeMemory(const qnSharedBufferRef& source, int place, uint32_t frame_id);
  uint8_t* DecodeMemoryByIndex(const qnSharedBufferRef& source, uint32_t index, uint32_t* out_frame_id);

  // Zero-filled pixels of that size and depth; a held image of exactly that
  // size and depth is kept as it is.
  uint8_t* CreateBlank(uint32_t w, uint32_t h, uint32_t bytes_per_pixel);
  int ResetEmpty();
  uint8_t* CopyFrom(const qnImageHandle& other);
  // Holds a new picture object that shares the other's pixel block (one
  // more use of it) with its geometry, base point, type and ats records: no
  // pixels are copied, and a write through either shows in both. The
  // picture cache hands blocks out this way.
  uint8_t* ShareFrom(const qnImageHandle& other);
  uint8_t* CopyRegionFrom(const qnImageHandle& other, int32_t x, int32_t y, int32_t w, int32_t h);
  // Replaces the held picture by one laid on its canvas; 1/0 (nothing changes on 0).
  int ExpandToCanvas();
  // HG-2 bytes of the held picture in dest; the encoded size, 0 on failure.
  uint32_t EncodeHg2(qnSharedBufferRef* dest);
  // Writes the held picture to a disk file as a BMP; 1/0.
  int SaveBmpFile(const char* path);
  // The same for a name confined below `base` (pf::ResolveConfinedBelow):
  // written in the folder opened beneath the base, replacing the file whole.
  int SaveBmpFileBeneath(const std::string& base, std::string_view below);

  // Accessors: 0 or null for an empty handle.
  uint32_t GetSize(uint32_t* w, uint32_t* h) const;
  uint8_t* GetPixels() const { return image ? image->pixels : nullptr; }
  uint32_t GetStride() const { return image && image->pixels ? image->stride : 0; }
  uint32_t GetBytesPerPixel() const { return image && image->pixels ? image->bpp : 0; }
  uint8_t* GetPixelAddress(int32_t x, int32_t y) const;

 private:
  void DropImage();
  void Attach(qnImage* fresh, int32_t kind);
  qnImage* NewCodecImage(const qnSharedBufferRef& source, int32_t* kind);
  // A deep copy of the held picture encoded by that codec (frame 0, base point
  // 0, 0, clear flag 1) into dest; 1/0.
  int EncodeCopyWith(qnImageCodecKind kind, qnSharedBufferRef* dest) const;
};

// A new handle holding a zero-filled 32-bit picture; null on failure.
qnImageHandle* CreateBlankImageHandle(uint32_t w, uint32_t h);
// A new handle holding the decoded frame; null on failure.
qnImageHandle* CreateImageHandleFromMemory(const qnSharedBufferRef& source, uint32_t frame_id);
qnImageHandle* CreateImageHandleFromMemoryByIndex(const qnSharedBufferRef& source, uint32_t index,
                                                  uint32_t* out_frame_id);
