/*
 * Owns one device texture and gives access to its pixels. Create drops the old texture, stores the
 * size and depth actually obtained and zeroes the pixels through Clear, which itself uses Lock and
 * Unlock. A Lock that returns 1 must be paired with Unlock.
 */
#include "graphics/texture.h"

#include <cstring>

#include "graphics/d3d_device.h"

pf::Texture8* qnTexture::Create(int bits, uint32_t width, uint32_t height) {
  Release();
  qnD3DDevice* device = qnD3DDevice::Instance();
  if (!device || width == 0 || height == 0) return nullptr;
  uint32_t bytes_per_pixel;
  if (bits == 16) {
    bytes_per_pixel = 2;
  } else if (bits == 32) {
    // A device without 32-bit textures still gets a picture, in 16 bits.
    int kind = device->QueryTextureFormat();
    if (kind == 0) return nullptr;
    bytes_per_pixel = kind == 1 ? 4 : 2;
  } else {
    return nullptr;
  }
  uint32_t w = width, h = height;
  pf::Texture8* texture = device->CreateManagedTexture(bytes_per_pixel == 2 ? 16 : 32, &w, &h);
  if (!texture) return nullptr;
  texture_ = texture;
  width_ = w;
  height_ = h;
  bytes_per_pixel_ = bytes_per_pixel;
  // Counts the width the device call handed back: 100 pixels raised to 128 make 512 bytes at 32
  // bits.
  row_bytes_ = w * bytes_per_pixel;
  Clear();
  return texture_;
}

void qnTexture::Release() {
  ReleaseTexture(texture_);
  texture_ = nullptr;
}

void qnTexture::GetSize(uint32_t* width, uint32_t* height) const {
  // Release leaves width_ and height_ as they were, so texture_ decides whether they still count.
  if (width) *width = texture_ ? width_ : 0;
  if (height) *height = texture_ ? height_ : 0;
}

int qnTexture::Lock(qnTextureLock* request) {
  if (!texture_ || !request) return 0;
  pf::RECT rect;
  const pf::RECT* area = nullptr;
  if (request->width != 0 && request->height != 0) {
    // In 32 bits, x 0xFFFFFFFF plus width 2 would wrap to 1 and pass the bounds check.
    uint64_t right = uint64_t(request->x) + request->width, bottom = uint64_t(request->y) + request->height;
    if (right > width_ || bottom > height_) return 0;
    rect = pf::RECT{int32_t(request->x), int32_t(request->y), int32_t(right), int32_t(bottom)};
    area = &rect;
  }
  int32_t pitch = 0;
  uint8_t* pixels = LockTexture(texture_, area, &pitch);
  if (!pixels) return 0;
  request->pitch = pitch;
  request->pixels = pixels;
  return 1;
}

int qnTexture::Unlock() {
  if (!texture_) return 0;
  UnlockTexture(texture_);
  return 1;
}

void qnTexture::Clear() {
  qnTextureLock whole;
  if (!Lock(&whole)) return;
  // Steps by pitch, which can be larger than row_bytes_.
  for (uint32_t y = 0; y < height_; ++y) std::memset(whole.pixels + int64_t(y) * whole.pitch, 0, row_bytes_);
  Unlock();
}
