/*
 * Manages the surfaces drawn to besides the back buffer. The pool is created on demand, counted by
 * its users, and bound through SelectRenderTarget, which also switches back to the back buffer. A
 * render-target set is separate: create it, begin, draw, end, then read its pixels through a
 * locked copy, unlock and free it. The target that was active before a set began is kept in the
 * single member saved_target_, so begin and end must be paired and cannot be nested.
 */
#include "graphics/render_target.h"

#include "graphics/d3d_device.h"

// Dropping a pool through its unique_ptr, including a half-built one, releases its Direct3D
// objects here.
qnRenderTargetPool::~qnRenderTargetPool() { ReleaseObjects(); }

// Leaves the list empty and depth null, so the destructor can run after an explicit call without
// releasing anything twice.
void qnRenderTargetPool::ReleaseObjects() {
  for (pf::Texture8*& t : textures) {
    ReleaseInterface(t);
    t = nullptr;
  }
  textures.clear();
  ReleaseInterface(depth);
  depth = nullptr;
}

// A pool whose recorded count is large enough satisfies the request as it is. Otherwise the old
// pool is dropped before the new one is built, so a failure from then on leaves no pool at all.
int qnD3DDevice::CreateRenderTargetPool(int count) {
  if (!device_ || lost_ || !settings_.backbuffer || settings_.max_rendertargets < 1 || count < 1 ||
      count > settings_.max_rendertargets)
    return 0;
  if (pool_ && pool_->count >= count) return 1;

  pool_.reset();
  pf::RECT client = ClientRect();
  // The lower bound of 1 covers an empty client area, such as that of a minimised window.
  uint32_t width = qnNextPowerOfTwo(static_cast<uint32_t>(std::max(client.right, 1)));
  uint32_t height = qnNextPowerOfTwo(static_cast<uint32_t>(std::max(client.bottom, 1)));
  int32_t max_size = settings_.backbuffer_max_size;
  if (max_size > 0 && (width > static_cast<uint32_t>(max_size) || height > static_cast<uint32_t>(max_size))) return 0;

  // 32-bit displays use rt_format_, 16-bit ones low_rt_format_, and any other display format is
  // used for the textures directly.
  uint32_t format;
  switch (display_format_) {
    case qnD3DFormat::A8R8G8B8:
    case qnD3DFormat::X8R8G8B8: format = rt_format_; break;
    case qnD3DFormat::R5G6B5:
    case qnD3DFormat::X1R5G5B5:
    case qnD3DFormat::A1R5G5B5:
    case qnD3DFormat::A4R4G4B4: format = low_rt_format_; break;
    default: format = display_format_; break;
  }
  if (!pf::Succeeded(d3d_->CheckDeviceFormat(0, pf::DeviceType::Hal, display_format_, pf::Usage::RenderTarget,
                                             pf::ResourceType::Texture, format)))
    return 0;

  auto pool = std::make_unique<qnRenderTargetPool>();
  pool->width = width;
  pool->height = height;
  pool->format = format;
  pool->count = count;
  for (int i = 0; i < count; ++i) {
    pf::Texture8* t = nullptr;
    if (!pf::Succeeded(
            device_->CreateTexture(width, height, 1, pf::Usage::RenderTarget, format, pf::Pool::Default, &t)))
      return 0;  // the pool built so far goes with `pool`
    pool->textures.push_back(t);
  }
  if (depth_buffer_) {
    // Without a depth surface the pool still stands.
    device_->CreateDepthStencilSurface(width, height, depth32_ ? qnD3DFormat::D32 : qnD3DFormat::D16, 0, &pool->depth);
  }
  pool_ = std::move(pool);
  SelectRenderTarget(0);
  return 1;
}

// Forgets all users at once. A later release by one of them finds the count at zero and has
// nothing left to destroy.
void qnD3DDevice::DestroyRenderTargetPool() {
  pool_.reset();
  pool_users_ = 0;
}

// A user is counted only on success, and each success needs one ReleaseRenderTargetPool. Asking
// for more textures than the pool has rebuilds it, so texture pointers fetched earlier must be
// fetched again.
int qnD3DDevice::AcquireRenderTargetPool(int count) {
  if (!CreateRenderTargetPool(count)) return 0;
  ++pool_users_;
  return 1;
}

// With two users the first call lowers the count to 1 and returns, and the second reaches 0 and
// destroys the pool.
void qnD3DDevice::ReleaseRenderTargetPool() {
  if (pool_users_ > 0 && --pool_users_ > 0) return;
  DestroyRenderTargetPool();
}

// The pointer is borrowed: no reference is added, and it dies with the pool.
pf::Texture8* qnD3DDevice::GetFirstRenderTargetTexture() const {
  return pool_ && !pool_->textures.empty() ? pool_->textures[0] : nullptr;
}

// Number 0 is the back buffer, and 1 and 2 are the first two pool textures. Other numbers fail and
// leave the current target bound.
int qnD3DDevice::SelectRenderTarget(int number) {
  if (!device_) return 0;
  pf::HResult hr;
  if (number == 0) {
    hr = device_->SetRenderTarget(back_buffer_, depth_surface_);
  } else if (number == 1 || number == 2) {
    size_t index = static_cast<size_t>(number - 1);
    if (!pool_ || index >= pool_->textures.size() || !pool_->textures[index]) return 0;
    pf::Surface8* level = nullptr;
    pool_->textures[index]->GetSurfaceLevel(0, &level);
    hr = device_->SetRenderTarget(level, pool_->depth);
    // GetSurfaceLevel added a reference for this function. The device holds its own while the
    // surface is bound, so this one must go or the texture would leak.
    ReleaseInterface(level);
  } else {
    return 0;
  }
  if (!pf::Succeeded(hr)) return 0;
  return pf::Succeeded(SetViewport(0, 0, 0, 0, 0.0f, 1.0f)) ? 1 : 0;
}

int qnD3DDevice::QueryTextureFormat() {
  if (!d3d_) return 0;
  auto accepts = [&](uint32_t f) {
    return pf::Succeeded(
        d3d_->CheckDeviceFormat(0, pf::DeviceType::Hal, display_format_, 0, pf::ResourceType::Texture, f));
  };
  if (accepts(qnD3DFormat::A8R8G8B8)) return 1;
  if (accepts(qnD3DFormat::A4R4G4B4)) return 2;
  return 0;
}

// The caller owns the result and hands it to FreeRenderTargetSet. Image and target share size and
// format because CopyRects neither stretches nor converts.
qnRenderTargetSet* qnD3DDevice::CreateRenderTargetSet(uint32_t width, uint32_t height) {
  if (!device_) return nullptr;
  int32_t max_size = settings_.backbuffer_max_size;
  if (max_size > 0 && (width > static_cast<uint32_t>(max_size) || height > static_cast<uint32_t>(max_size)))
    return nullptr;
  int kind = QueryTextureFormat();
  if (kind == 0) return nullptr;
  uint32_t format = kind == 1 ? qnD3DFormat::A8R8G8B8 : qnD3DFormat::A4R4G4B4;
  auto set = new qnRenderTargetSet;
  device_->CreateImageSurface(width, height, format, &set->image);
  device_->CreateRenderTarget(width, height, format, 0, 1, &set->target);
  if (depth_buffer_)
    device_->CreateDepthStencilSurface(width, height, depth32_ ? qnD3DFormat::D32 : qnD3DFormat::D16, 0, &set->depth);
  // Success is judged by the pointers, which start out null. Depth is not checked, so a set may
  // exist without it.
  if (!set->image || !set->target) {
    FreeRenderTargetSet(set);
    return nullptr;
  }
  return set;
}

void qnD3DDevice::FreeRenderTargetSet(qnRenderTargetSet* set) {
  if (!set) return;
  ReleaseInterface(set->target);
  ReleaseInterface(set->image);
  ReleaseInterface(set->depth);
  delete set;
}

// Must be called outside a scene, because it opens one that EndRenderTargetSet closes.
int qnD3DDevice::BeginRenderTargetSet(qnRenderTargetSet* set) {
  if (!device_ || !set) return 0;
  ReleaseInterface(saved_target_);
  saved_target_ = nullptr;
  // GetRenderTarget adds a reference, which saved_target_ holds until EndRenderTargetSet gives it
  // up.
  device_->GetRenderTarget(&saved_target_);
  device_->SetRenderTarget(set->target, set->depth);
  pf::Viewport8 vp{0, 0, set->target->Width(), set->target->Height(), 0.0f, 1.0f};
  device_->SetViewport(&vp);
  device_->BeginScene();
  // Clears to opaque black. The depth flag is passed only when a depth surface is bound, since
  // Direct3D rejects it otherwise.
  device_->Clear(0, nullptr, pf::Clear::Target | (set->depth ? pf::Clear::ZBuffer : 0u), 0xFF000000u, 1.0f, 0);
  return 1;
}

int qnD3DDevice::EndRenderTargetSet() {
  if (!device_) return 0;
  device_->EndScene();
  pf::HResult hr = device_->SetRenderTarget(saved_target_, depth_surface_);
  ReleaseInterface(saved_target_);
  saved_target_ = nullptr;
  return pf::Succeeded(hr) ? 1 : 0;
}

// Copies the whole target into the system-memory image and locks that for reading. The pointer
// stays valid until UnlockRenderTargetSet, which must follow each successful call. Rows are pitch
// bytes apart, which can be more than the pixels need.
const uint8_t* qnD3DDevice::ReadRenderTargetSet(qnRenderTargetSet* set, int32_t* pitch) {
  if (!device_ || !set) return nullptr;
  device_->CopyRects(set->target, nullptr, 0, set->image, nullptr);
  pf::LockedRect lr{};
  if (!pf::Succeeded(set->image->LockRect(&lr, nullptr, pf::Lock::ReadOnly | pf::Lock::NoDirtyUpdate))) return nullptr;
  if (pitch) *pitch = lr.Pitch;
  return static_cast<const uint8_t*>(lr.Bits);
}

void qnD3DDevice::UnlockRenderTargetSet(qnRenderTargetSet* set) {
  if (set && set->image) set->image->UnlockRect();
}
