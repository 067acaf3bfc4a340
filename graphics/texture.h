// qnTexture: one managed-pool device texture of 16 (A4R4G4B4) or 32 bits
// (A8R8G8B8) per pixel, with its rounded size; qnTextureLock: a request to
// lock a rectangle of it. The tiles of the texture tile grid are these.
#pragma once

#include <cstdint>

#include "platform/gfx/resource.h"

// A lock request. A width or height of 0 locks the whole texture; pitch and
// pixels are filled by a successful qnTexture::Lock.
struct qnTextureLock {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  int32_t pitch = 0;          // out: bytes from one row to the next
  uint8_t* pixels = nullptr;  // out: the rectangle's top-left pixel
};

class qnTexture {
 public:
  qnTexture() = default;
  ~qnTexture() { Release(); }
  qnTexture(const qnTexture&) = delete;
  qnTexture& operator=(const qnTexture&) = delete;

  // Creates a cleared texture of at least width x height pixels (each side
  // raised to a power of two and stored). Bits 16 make A4R4G4B4; bits 32 make
  // A8R8G8B8 where the device takes it, else A4R4G4B4, and fail where it takes
  // neither. Any other depth, a zero side or a failed creation returns null
  // and leaves the wrapper without a texture. A texture held before is released.
  pf::Texture8* Create(int bits, uint32_t width, uint32_t height);
  // Releases the texture (null-safe); the wrapper stays usable for Create.
  void Release();
  // The stored size, or 0 x 0 without a texture.
  void GetSize(uint32_t* width, uint32_t* height) const;
  // 16 or 32 (0 for a wrapper never created).
  int GetBitsPerPixel() const { return static_cast<int>(bytes_per_pixel_) * 8; }
  uint32_t BytesPerPixel() const { return bytes_per_pixel_; }
  uint32_t RowBytes() const { return row_bytes_; }
  // Locks the request's rectangle (dirty for the managed pool) and fills its
  // pitch and pixels; 0 without a texture or when the rectangle does not lie
  // inside the texture.
  int Lock(qnTextureLock* request);
  // 1, or 0 without a texture.
  int Unlock();
  // Zeroes every texel; nothing without a texture.
  void Clear();
  // The device texture, to bind it; null when none.
  pf::Texture8* GetTexture() const { return texture_; }

 private:
  pf::Texture8* texture_ = nullptr;
  uint32_t width_ = 0, height_ = 0;
  uint32_t bytes_per_pixel_ = 0;
  uint32_t row_bytes_ = 0;
};
