/*
 * Holds one picture behind a use count and swaps it as a whole. Decoding picks a codec from the
 * bytes, lets a new image of that class decode them, and attaches it only on success, while blank,
 * copied and shared pictures are plain qnImage objects. The held pointer changes only in Attach
 * and DropImage, which release the old image first, so anything taken from that image must be
 * secured before either is called.
 */
#include "graphics/image_handle.h"

#include "core/shared_buffer.h"

void qnImageHandle::Release(qnImageHandle* handle) {
  if (!handle) return;
  // A new handle starts at one use, so a Release without an earlier AddRef already deletes it.
  if (--handle->use_count <= 0) Delete(handle);
}

void qnImageHandle::Delete(qnImageHandle* handle) { delete handle; }

void qnImageHandle::DropImage() {
  if (image) image->Release();
  image = nullptr;
}

// Takes over the caller's use of the fresh image, so the caller must not release it afterwards.
void qnImageHandle::Attach(qnImage* fresh, int32_t kind) {
  DropImage();
  image = fresh;
  codec_kind = kind;
}

// The caller must attach or release the returned image. The kind is written only when a codec was
// found.
qnImage* qnImageHandle::NewCodecImage(const qnSharedBufferRef& source, int32_t* kind) {
  if (!source.data || source.size == 0) return nullptr;
  qnImageCodecKind found = DetectImageCodec(source.data, source.size);
  const qnImageCodec* codec = FindImageCodec(found);
  if (!codec) return nullptr;
  *kind = found;
  return codec->create();
}

uint8_t* qnImageHandle::DecodeMemory(const qnSharedBufferRef& source, int place, uint32_t frame_id) {
  // Dropping the old picture first means that every failure below leaves the handle empty.
  DropImage();
  int32_t kind = 0;
  qnImage* fresh = NewCodecImage(source, &kind);
  if (!fresh) return nullptr;
  if (!fresh->Decode(source, frame_id)) {
    fresh->Release();
    return nullptr;
  }
  Attach(fresh, kind);
  // If the canvas step fails, the decoded picture goes too, so a caller that asked for placing
  // does not receive an unplaced one.
  if (place && !ExpandToCanvas()) {
    DropImage();
    return nullptr;
  }
  return image->pixels;
}

// Works as DecodeMemory but picks the frame by position and has no canvas step. The frame id is
// handed out only on success.
uint8_t* qnImageHandle::DecodeMemoryByIndex(const qnSharedBufferRef& source, uint32_t index, uint32_t* out_frame_id) {
  DropImage();
  int32_t kind = 0;
  qnImage* fresh = NewCodecImage(source, &kind);
  if (!fresh) return nullptr;
  uint32_t id = 0;
  if (!fresh->DecodeByIndex(source, index, &id)) {
    fresh->Release();
    return nullptr;
  }
  if (out_frame_id) *out_frame_id = id;
  Attach(fresh, kind);
  return image->pixels;
}

int qnImageHandle::ExpandToCanvas() {
  if (!image || !image->pixels) return 0;
  // A picture that already has the canvas size is kept without a copy. A 100 x 50 frame on a 640 x
  // 480 canvas goes on and becomes a 640 x 480 picture.
  if (image->EffectiveCanvasWidth() == int32_t(image->width) &&
      image->EffectiveCanvasHeight() == int32_t(image->height)) {
    return 1;
  }
  auto* placed = new qnImage();
  if (!image->ExpandToCanvasInto(*placed)) {
    placed->Release();
    return 0;
  }
  // The placed picture must be complete by now, because Attach releases the one it was made from.
  // The codec kind is carried over although the new object is a plain qnImage.
  Attach(placed, codec_kind);
  return 1;
}

uint8_t* qnImageHandle::CreateBlank(uint32_t w, uint32_t h, uint32_t bytes_per_pixel) {
  // The depth is compared too: a block of another depth has another stride.
  if (image && image->pixels && image->width == w && image->height == h && image->bpp == bytes_per_pixel) {
    return image->pixels;
  }
  DropImage();
  auto* fresh = new qnImage();
  if (!fresh->Allocate(w, h, bytes_per_pixel)) {
    fresh->Release();
    return nullptr;
  }
  Attach(fresh, kCodecBlank);
  return image->pixels;
}

// Leaves an image object without pixels, whereas Clear leaves a null image pointer; the accessors
// answer 0 or null in both cases.
int qnImageHandle::ResetEmpty() {
  Attach(new qnImage(), kCodecBlank);
  return 1;
}

uint8_t* qnImageHandle::CopyFrom(const qnImageHandle& other) {
  if (&other == this) return GetPixels();
  const qnImage* from = other.image;
  // An empty source gives null but leaves the held picture as it was.
  if (!from || !from->pixels) return nullptr;
  // A held picture of the same size and depth is written over, as CreateBlank
  // would keep it; otherwise a fresh image gets its block from the copy itself,
  // without zero-filling it first (cache hits copy whole screens).
  if (!image || !image->pixels || image->width != from->width || image->height != from->height ||
      image->bpp != from->bpp) {
    Attach(new qnImage(), kCodecBlank);
  }
  if (!image->CopyPixelsFrom(*from)) {
    DropImage();
    return nullptr;
  }
  image->CopyAtsRecords(*from);
  return image->pixels;
}

uint8_t* qnImageHandle::ShareFrom(const qnImageHandle& other) {
  if (&other == this) return GetPixels();
  const qnImage* from = other.image;
  if (!from || !from->pixels) return nullptr;
  auto* shared = new qnImage();
  // The block gains its new use before Attach drops the old picture, so a block that both already
  // share is not freed in between.
  shared->SharePixelsOf(*from);
  shared->base_x = from->base_x;
  shared->base_y = from->base_y;
  shared->cptype = from->cptype;
  shared->CopyAtsRecords(*from);
  Attach(shared, kCodecBlank);
  return image->pixels;
}

uint8_t* qnImageHandle::CopyRegionFrom(const qnImageHandle& other, int32_t x, int32_t y, int32_t w, int32_t h) {
  const qnImage* from = other.image;
  // The handle cannot be its own source, because CreateBlank may release the held picture before
  // the region is copied.
  if (&other == this || !from || !from->pixels) return nullptr;
  if (x < 0 || y < 0 || uint32_t(x) > from->width || uint32_t(y) > from->height || w < 0 || h < 0) return nullptr;
  // Cuts the region at the right edge: x 600 and w 100 on a 640-pixel-wide picture give 40
  // columns. The tests above keep the subtraction from wrapping.
  uint32_t cw = std::min<uint32_t>(uint32_t(w), from->width - uint32_t(x));
  uint32_t ch = std::min<uint32_t>(uint32_t(h), from->height - uint32_t(y));
  if (!CreateBlank(cw, ch, from->bpp)) return nullptr;
  if (!image->CopyRegion(*from, uint32_t(x), uint32_t(y), cw, ch)) return nullptr;
  return image->pixels;
}

int qnImageHandle::EncodeCopyWith(qnImageCodecKind kind, qnSharedBufferRef* dest) const {
  if (!dest || !image || !image->pixels) return 0;
  const qnImageCodec* codec = FindImageCodec(kind);
  if (!codec) return 0;
  // Encoding works on a copy because an encoder may change its own picture, as qnImageHg2::Encode
  // does when it crops.
  qnImage* writer = codec->create();
  int ok = writer->CopyPixelsFrom(*image) && writer->Encode(dest, 0, 0, 0, 1);
  writer->Release();
  return ok;
}

uint32_t qnImageHandle::EncodeHg2(qnSharedBufferRef* dest) { return EncodeCopyWith(kCodecHg2, dest) ? dest->size : 0; }

uint32_t qnImageHandle::GetSize(uint32_t* w, uint32_t* h) const {
  if (!image || !image->pixels) return 0;
  if (w) *w = image->width;
  if (h) *h = image->height;
  return image->byte_size;
}

uint8_t* qnImageHandle::GetPixelAddress(int32_t x, int32_t y) const {
  if (!image || !image->pixels || x < 0 || y < 0) return nullptr;
  if (uint32_t(x) >= image->width || uint32_t(y) >= image->height) return nullptr;
  return image->PixelAddress(uint32_t(x), uint32_t(y));
}

qnImageHandle* CreateBlankImageHandle(uint32_t w, uint32_t h) {
  auto* handle = qnImageHandle::New();
  if (!handle->CreateBlank(w, h, 4)) {
    qnImageHandle::Delete(handle);
    return nullptr;
  }
  return handle;
}

// The frame keeps its own size, since place is 0. The handle's first use passes to the caller.
qnImageHandle* CreateImageHandleFromMemory(const qnSharedBufferRef& source, uint32_t frame_id) {
  auto* handle = qnImageHandle::New();
  if (!handle->DecodeMemory(source, 0, frame_id)) {
    qnImageHandle::Delete(handle);
    return nullptr;
  }
  return handle;
}

qnImageHandle* CreateImageHandleFromMemoryByIndex(const qnSharedBufferRef& source, uint32_t index,
                                                  uint32_t* out_frame_id) {
  auto* handle = qnImageHandle::New();
  if (!handle->DecodeMemoryByIndex(source, index, out_frame_id)) {
    qnImageHandle::Delete(handle);
    return nullptr;
  }
  return handle;
}
