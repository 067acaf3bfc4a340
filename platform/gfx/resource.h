// Objects of the software device: reference-counted resources in memory.
//
// Surfaces keep their pixels in their own format. A 16-bit colour surface also
// keeps a 32-bit copy that follows every write (unlock, copy, clear), so the
// rasteriser always samples 32-bit texels; 32-bit surfaces are sampled in place.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/d3d_types.h"

namespace pf {

// Reference counting in the shape the engine uses: the creator holds one
// reference; Release at zero destroys the object.
class Unknown {
 public:
  Unknown() = default;
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;
  virtual uint32_t AddRef();
  virtual uint32_t Release();

 protected:
  virtual ~Unknown() = default;

 private:
  std::atomic<uint32_t> refs_{1};
};

// Draws a device has taken but not yet run (it runs a scene's draws together,
// band by band). Anything that reads or writes pixels outside the device has
// them run first.
class PendingDraws {
 public:
  virtual void RunPendingDraws() = 0;

 protected:
  ~PendingDraws() = default;
};

// Bytes of live resources and the number of default-pool resources, shared by
// a device and everything it made (a resource may outlive its device); and
// the device's pending draws while it has any.
struct ResourceLedger {
  std::atomic<int64_t> bytes{0};
  std::atomic<int32_t> default_pool_objects{0};
  std::atomic<PendingDraws*> pending{nullptr};
};

class Resource : public Unknown {
 public:
  uint32_t Pool() const { return pool_; }
  uint32_t UsageFlags() const { return usage_; }
  uint64_t Bytes() const { return bytes_; }

 protected:
  // Runs the device's pending draws before pixels are handed out.
  void RunPendingDraws() const;

  Resource(std::shared_ptr<ResourceLedger> ledger, uint32_t pool, uint32_t usage, uint64_t bytes,
           bool counts_as_default_pool);
  ~Resource() override;

 private:
  std::shared_ptr<ResourceLedger> ledger_;
  uint32_t pool_;
  uint32_t usage_;
  uint64_t bytes_;
  bool counted_default_;
};

// What the rasteriser needs of a surface it samples from: 32-bit texels.
struct TexelSource {
  const uint32_t* texels = nullptr;
  int32_t pitch = 0;  // in texels
  int32_t width = 0;
  int32_t height = 0;
  uint32_t alpha_or = 0;  // 0xFF000000 for formats without alpha
};

class Texture8;

class Surface8 : public Resource {
 public:
  // Creation through the device; nullptr when the allocation fails.
  static Surface8* Create(std::shared_ptr<ResourceLedger> ledger, uint32_t width, uint32_t height, uint32_t format,
                          uint32_t pool, uint32_t usage, bool lockable, bool counts_as_default_pool);

  uint32_t AddRef() override;
  uint32_t Release() override;

  HResult GetDesc(SurfaceDesc* desc) const;
  // rect null = the whole surface. A surface can be locked once at a time.
  HResult LockRect(LockedRect* out, const RECT* rect, uint32_t flags);
  HResult UnlockRect();

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  uint32_t Format() const { return format_; }
  bool Lockable() const { return lockable_; }
  bool IsLocked() const { return locked_; }
  int32_t Pitch() const { return pitch_; }
  uint8_t* Data() { return data_.data(); }
  const uint8_t* Data() const { return data_.data(); }
  uint8_t* Row(uint32_t y) { return data_.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch_); }
  Texture8* Container() const { return container_; }

  // 32-bit view for sampling and drawing. Drawing targets are always 32-bit.
  TexelSource Texels() const;
  uint32_t* Pixels32() { return reinterpret_cast<uint32_t*>(data_.data()); }
  // Brings the 32-bit copy of a 16-bit surface up to date over a rectangle
  // (already clipped to the surface).
  void RefreshShadow(const RECT& rect);

 private:
  friend class Texture8;
  Surface8(std::shared_ptr<ResourceLedger> ledger, uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
           uint32_t usage, bool lockable, bool counts_as_default_pool, uint64_t bytes);

  uint32_t width_;
  uint32_t height_;
  uint32_t format_;
  bool lockable_;
  int32_t pitch_;
  std::vector<uint8_t> data_;
  std::vector<uint32_t> shadow_;  // 16-bit colour formats only
  bool locked_ = false;
  uint32_t lock_flags_ = 0;
  RECT lock_rect_{};
  Texture8* container_ = nullptr;  // set for a texture's level: references go to the texture
};

class Texture8 : public Resource {
 public:
  static Texture8* Create(std::shared_ptr<ResourceLedger> ledger, uint32_t width, uint32_t height, uint32_t format,
                          uint32_t pool, uint32_t usage);

  uint32_t GetLevelCount() const { return 1; }
  HResult GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
  // Adds a reference to the texture on behalf of the surface.
  HResult GetSurfaceLevel(uint32_t level, Surface8** out);
  HResult LockRect(uint32_t level, LockedRect* out, const RECT* rect, uint32_t flags);
  HResult UnlockRect(uint32_t level);
  // Uploads are immediate here; the call only validates its rectangle.
  HResult AddDirtyRect(const RECT* rect);

  Surface8* Level0() { return level0_; }
  const Surface8* Level0() const { return level0_; }

 private:
  Texture8(std::shared_ptr<ResourceLedger> ledger, uint32_t pool, uint32_t usage, Surface8* level0);
  ~Texture8() override;
  Surface8* level0_;
};

// Vertex and index buffers: plain memory blocks (the 3D pipeline draws from them).
class Buffer8 : public Resource {
 public:
  HResult Lock(uint32_t offset, uint32_t size, uint8_t** out, uint32_t flags);
  HResult Unlock();
  uint32_t Size() const { return static_cast<uint32_t>(data_.size()); }
  const uint8_t* Data() const { return data_.data(); }

 protected:
  Buffer8(std::shared_ptr<ResourceLedger> ledger, uint32_t pool, uint32_t usage, std::vector<uint8_t> data);
  std::vector<uint8_t> data_;
  bool locked_ = false;
};

class VertexBuffer8 : public Buffer8 {
 public:
  static VertexBuffer8* Create(std::shared_ptr<ResourceLedger> ledger, uint32_t bytes, uint32_t usage, uint32_t fvf,
                               uint32_t pool);
  HResult GetDesc(VertexBufferDesc* desc) const;
  uint32_t Fvf() const { return fvf_; }

 private:
  VertexBuffer8(std::shared_ptr<ResourceLedger> ledger, uint32_t pool, uint32_t usage, uint32_t fvf,
                std::vector<uint8_t> data)
      : Buffer8(std::move(ledger), pool, usage, std::move(data)), fvf_(fvf) {}
  uint32_t fvf_;
};

class IndexBuffer8 : public Buffer8 {
 public:
  static IndexBuffer8* Create(std::shared_ptr<ResourceLedger> ledger, uint32_t bytes, uint32_t usage, uint32_t format,
                              uint32_t pool);
  HResult GetDesc(IndexBufferDesc* desc) const;
  uint32_t Format() const { return format_; }

 private:
  IndexBuffer8(std::shared_ptr<ResourceLedger> ledger, uint32_t pool, uint32_t usage, uint32_t format,
               std::vector<uint8_t> data)
      : Buffer8(std::move(ledger), pool, usage, std::move(data)), format_(format) {}
  uint32_t format_;
};

// Clips `r` to a width x height area; false when nothing is left.
bool ClipRect(RECT& r, int32_t width, int32_t height);

}  // namespace pf
