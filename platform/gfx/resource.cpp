/*
 * Implements reference-counted pixel surfaces, single-level textures, and vertex and index buffers
 * held in ordinary memory. The factories check sizes and formats and return null on failure;
 * construction adds an object's bytes to the shared ledger and destruction takes them off. A
 * texture owns one surface and forwards locking to it, while that surface forwards its reference
 * counting back to the texture, so the two share one lifetime. Pixel access goes lock, write,
 * unlock: locking first runs pending draws, and unlocking widens the written rectangle into the
 * 32-bit copy when the format has one.
 */
#include "platform/gfx/resource.h"

#include <algorithm>
#include <new>

#include "platform/gfx/pixel_format.h"

namespace pf {

// Relaxed order is enough because the caller already holds a reference, so the count cannot reach
// zero meanwhile.
uint32_t Unknown::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t Unknown::Release() {
  // The release half publishes this thread's writes; the acquire half lets whichever thread drops
  // the last reference see them before it deletes.
  uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  // Returns the local copy, since the object may be gone by now.
  return left;
}

Resource::Resource(std::shared_ptr<ResourceLedger> ledger, uint32_t pool, uint32_t usage, uint64_t bytes,
                   bool counts_as_default_pool)
    : ledger_(std::move(ledger)), pool_(pool), usage_(usage), bytes_(bytes), counted_default_(counts_as_default_pool) {
  // A null ledger means nothing is accounted. The destructor must subtract exactly what is added
  // here, so both work from members fixed at construction.
  if (ledger_) {
    ledger_->bytes += static_cast<int64_t>(bytes_);
    if (counted_default_) ++ledger_->default_pool_objects;
  }
}

Resource::~Resource() {
  if (ledger_) {
    ledger_->bytes -= static_cast<int64_t>(bytes_);
    if (counted_default_) --ledger_->default_pool_objects;
  }
}

void Resource::RunPendingDraws() const {
  if (!ledger_) return;
  if (PendingDraws* p = ledger_->pending.load(std::memory_order_acquire)) p->RunPendingDraws();
}

// Updates r even when it returns false. In an 8 x 8 area, {-5, 2, 10, 20} becomes {0, 2, 8, 8} and
// passes, while a left edge of 9 meets a right edge clipped to 8 and fails.
bool ClipRect(RECT& r, int32_t width, int32_t height) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, width);
  r.bottom = std::min(r.bottom, height);
  return r.left < r.right && r.top < r.bottom;
}

// ---- surfaces

namespace {
// Largest side the device accepts (the capability record says the same).
constexpr uint32_t kMaxSide = 8192;

// Rows are packed: the pitch is the row's bytes.
uint32_t RowPitch(uint32_t width, uint32_t format) { return width * FormatBytesPerPixel(format); }
}  // namespace

Surface8::Surface8(std::shared_ptr<ResourceLedger> ledger, uint32_t width, uint32_t height, uint32_t format,
                   uint32_t pool, uint32_t usage, bool lockable, bool counts_as_default_pool, uint64_t bytes)
    : Resource(std::move(ledger), pool, usage, bytes, counts_as_default_pool),
      width_(width),
      height_(height),
      format_(format),
      lockable_(lockable),
      pitch_(static_cast<int32_t>(RowPitch(width, format))) {}

Surface8* Surface8::Create(std::shared_ptr<ResourceLedger> ledger, uint32_t width, uint32_t height, uint32_t format,
                           uint32_t pool, uint32_t usage, bool lockable, bool counts_as_default_pool) {
  uint32_t bpp = FormatBytesPerPixel(format);
  // Also refuses formats without a byte size. The side limit keeps the pitch small: at 4 bytes per
  // pixel the widest row is 8192 * 4 = 32768 bytes.
  if (bpp == 0 || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  uint64_t bytes = static_cast<uint64_t>(RowPitch(width, format)) * height;
  bool shadowed = IsColorFormat(format) && !IsDirect32(format);
  Surface8* s = nullptr;
  try {
    // The ledger is charged for both copies: a 640 x 480 16-bit colour surface counts 614400 +
    // 1228800 = 1843200 bytes.
    s = new Surface8(std::move(ledger), width, height, format, pool, usage, lockable, counts_as_default_pool,
                     bytes + (shadowed ? static_cast<uint64_t>(width) * height * 4 : 0));
    s->data_.assign(bytes, 0);
    if (shadowed) {
      // Zero pixels of every 16-bit format widen to this value.
      uint32_t zero = DecodePixel(format, s->data_.data());
      s->shadow_.assign(static_cast<size_t>(width) * height, zero);
    }
  } catch (const std::bad_alloc&) {
    // The pixel vectors can throw after the object exists. Dropping its only reference runs the
    // destructor, which takes the bytes off the ledger again.
    if (s) s->Release();
    return nullptr;
  }
  return s;
}

// While a texture owns this surface the count used is the texture's, so holding just the level
// keeps the whole texture alive. A standalone surface counts for itself.
uint32_t Surface8::AddRef() { return container_ ? container_->AddRef() : Unknown::AddRef(); }
uint32_t Surface8::Release() { return container_ ? container_->Release() : Unknown::Release(); }

HResult Surface8::GetDesc(SurfaceDesc* desc) const {
  if (!desc) return Hr::InvalidCall;
  desc->Format = format_;
  desc->Type = ResourceType::Surface;
  desc->Usage = UsageFlags();
  desc->Pool = Pool();
  // Counts the pixels in their own format only; the 32-bit copy shows up in Bytes() but not here.
  desc->Size = static_cast<uint32_t>(data_.size());
  desc->MultiSampleType = 0;
  desc->Width = width_;
  desc->Height = height_;
  return Hr::Ok;
}

HResult Surface8::LockRect(LockedRect* out, const RECT* rect, uint32_t flags) {
  if (!out || locked_ || !lockable_) return Hr::InvalidCall;
  // The caller may read what pending draws write, or change what they read.
  RunPendingDraws();
  RECT r = rect ? *rect : RECT{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
  // A rectangle that is empty or out of range is refused, not clipped, and before the lock state
  // changes, so a failed call leaves nothing to unlock.
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > static_cast<int32_t>(width_) ||
      r.bottom > static_cast<int32_t>(height_))
    return Hr::InvalidCall;
  locked_ = true;
  lock_flags_ = flags;
  // Kept because UnlockRect receives no rectangle and must know which pixels to widen.
  lock_rect_ = r;
  out->Pitch = pitch_;
  // Points at the rectangle's first pixel, while the pitch stays that of a full row. At 640 pixels
  // of 16 bits, left 10 and top 2 give 2 * 1280 + 10 * 2 = 2580 bytes.
  out->Bits = data_.data() + static_cast<size_t>(r.top) * static_cast<size_t>(pitch_) +
              static_cast<size_t>(r.left) * FormatBytesPerPixel(format_);
  return Hr::Ok;
}

HResult Surface8::UnlockRect() {
  if (!locked_) return Hr::InvalidCall;
  locked_ = false;
  // A read-only lock skips the refresh, so anything written under one would not reach the 32-bit
  // copy.
  if (!(lock_flags_ & Lock::ReadOnly)) RefreshShadow(lock_rect_);
  return Hr::Ok;
}

// Returns a borrowed view that must not outlive the surface. Its pitch is in texels, hence the
// division by 4 for in-place pixels and the plain width for the packed copy.
TexelSource Surface8::Texels() const {
  TexelSource t;
  t.width = static_cast<int32_t>(width_);
  t.height = static_cast<int32_t>(height_);
  if (IsDirect32(format_)) {
    t.texels = reinterpret_cast<const uint32_t*>(data_.data());
    t.alpha_or = format_ == Fmt::X8R8G8B8 ? 0xFF000000u : 0;
    t.pitch = pitch_ / 4;
  } else {
    t.texels = shadow_.data();
    t.pitch = static_cast<int32_t>(width_);
  }
  return t;
}

void Surface8::RefreshShadow(const RECT& rect) {
  if (shadow_.empty()) return;
  uint32_t bpp = FormatBytesPerPixel(format_);
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    // Source rows advance by the byte pitch and destination rows by width_ texels, so each offset
    // needs its own units.
    DecodeRow(format_, Row(static_cast<uint32_t>(y)) + static_cast<size_t>(rect.left) * bpp,
              shadow_.data() + static_cast<size_t>(y) * width_ + rect.left, rect.right - rect.left);
  }
}

// ---- textures

Texture8::Texture8(std::shared_ptr<ResourceLedger> ledger, uint32_t pool, uint32_t usage, Surface8* level0)
    : Resource(std::move(ledger), pool, usage, 0, false), level0_(level0) {
  // Takes over the level's creation reference; from here on the level's AddRef and Release act on
  // the texture. The texture itself records 0 bytes because the level is already charged for the
  // pixels.
  level0_->container_ = this;
}

Texture8::~Texture8() {
  // Must be cleared before the Release below, which would otherwise go back to this dying texture
  // and leave the level undeleted.
  level0_->container_ = nullptr;
  level0_->Release();
}

Texture8* Texture8::Create(std::shared_ptr<ResourceLedger> ledger, uint32_t width, uint32_t height, uint32_t format,
                           uint32_t pool, uint32_t usage) {
  if (!IsColorFormat(format)) return nullptr;
  // Default-pool textures count as device-dependent: a reset needs them gone.
  Surface8* level = Surface8::Create(ledger, width, height, format, pool, usage, true, pool == Pool::Default);
  if (!level) return nullptr;
  try {
    return new Texture8(std::move(ledger), pool, usage, level);
  } catch (const std::bad_alloc&) {
    // The texture was never built, so the level still counts for itself and this frees it.
    level->Release();
    return nullptr;
  }
}

HResult Texture8::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
  if (level != 0) return Hr::InvalidCall;
  HResult hr = level0_->GetDesc(desc);
  return hr;
}

HResult Texture8::GetSurfaceLevel(uint32_t level, Surface8** out) {
  if (!out || level != 0) return Hr::InvalidCall;
  AddRef();
  *out = level0_;
  return Hr::Ok;
}

HResult Texture8::LockRect(uint32_t level, LockedRect* out, const RECT* rect, uint32_t flags) {
  if (level != 0) return Hr::InvalidCall;
  return level0_->LockRect(out, rect, flags);
}

HResult Texture8::UnlockRect(uint32_t level) {
  if (level != 0) return Hr::InvalidCall;
  return level0_->UnlockRect();
}

// Null and empty rectangles pass; negative origins and inverted edges fail.
HResult Texture8::AddDirtyRect(const RECT* rect) {
  if (rect && (rect->left < 0 || rect->top < 0 || rect->left > rect->right || rect->top > rect->bottom))
    return Hr::InvalidCall;
  return Hr::Ok;
}

// ---- buffers

Buffer8::Buffer8(std::shared_ptr<ResourceLedger> ledger, uint32_t pool, uint32_t usage, std::vector<uint8_t> data)
    : Resource(std::move(ledger), pool, usage, data.size(), pool == Pool::Default), data_(std::move(data)) {}

HResult Buffer8::Lock(uint32_t offset, uint32_t size, uint8_t** out, uint32_t) {
  if (!out || locked_) return Hr::InvalidCall;
  // Offset and size 0 lock everything.
  uint64_t end = size == 0 ? data_.size() : static_cast<uint64_t>(offset) + size;
  // The sum is 64-bit so that it cannot wrap: offset 0xFFFFFFF0 plus size 0x20 would be 0x10 in 32
  // bits and pass. The separate offset test matters for size 0, where end is the buffer size
  // whatever the offset.
  if (offset > data_.size() || end > data_.size()) return Hr::InvalidCall;
  locked_ = true;
  *out = data_.data() + offset;
  return Hr::Ok;
}

HResult Buffer8::Unlock() {
  if (!locked_) return Hr::InvalidCall;
  locked_ = false;
  return Hr::Ok;
}

namespace {
// A buffer larger than this is refused rather than attempted.
constexpr uint32_t kMaxBufferBytes = 256u << 20;

// Turns an allocation failure into false, so the factories can return null instead of throwing.
bool MakeBlock(uint32_t bytes, std::vector<uint8_t>& out) {
  if (bytes == 0 || bytes > kMaxBufferBytes) return false;
  try {
    out.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
}  // namespace

VertexBuffer8* VertexBuffer8::Create(std::shared_ptr<ResourceLedger> ledger, uint32_t bytes, uint32_t usage,
                                     uint32_t fvf, uint32_t pool) {
  std::vector<uint8_t> block;
  if (!MakeBlock(bytes, block)) return nullptr;
  // The block is obtained first, so failing there or here leaves the ledger untouched.
  return new (std::nothrow) VertexBuffer8(std::move(ledger), pool, usage, fvf, std::move(block));
}

HResult VertexBuffer8::GetDesc(VertexBufferDesc* desc) const {
  if (!desc) return Hr::InvalidCall;
  *desc = VertexBufferDesc{Fmt::VertexData, ResourceType::VertexBuffer, UsageFlags(), Pool(), Size(), fvf_};
  return Hr::Ok;
}

IndexBuffer8* IndexBuffer8::Create(std::shared_ptr<ResourceLedger> ledger, uint32_t bytes, uint32_t usage,
                                   uint32_t format, uint32_t pool) {
  // The format is checked before any memory is taken.
  if (format != Fmt::Index16 && format != Fmt::Index32) return nullptr;
  std::vector<uint8_t> block;
  if (!MakeBlock(bytes, block)) return nullptr;
  return new (std::nothrow) IndexBuffer8(std::move(ledger), pool, usage, format, std::move(block));
}

HResult IndexBuffer8::GetDesc(IndexBufferDesc* desc) const {
  if (!desc) return Hr::InvalidCall;
  *desc = IndexBufferDesc{format_, ResourceType::IndexBuffer, UsageFlags(), Pool(), Size()};
  return Hr::Ok;
}

}  // namespace pf
