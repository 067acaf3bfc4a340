/*
 * Implements a Direct3D 8 style device that rasterises on the CPU and accepts vertices that are
 * already transformed. Inside a scene, clears and triangle draws are queued with a snapshot of
 * their state and vertices, and RunPendingDraws later plays the queue in bands of rows. Methods
 * that return bound surfaces, change the target, copy or present run the queue first, so that
 * pixels are complete and the raw pointers in the queue stay valid. RunPendingDraws locks mutex_
 * while its callers already hold it, so the mutex has to be recursive. Bindings are counted
 * references, exchanged through Hold.
 */
#include "platform/gfx/device.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/gfx/direct3d.h"
#include "platform/gfx/fvf.h"
#include "platform/gfx/pixel_format.h"
#include "platform/gfx/present_window.h"
#include "platform/gfx/vs_tokens.h"

namespace pf {

namespace {

// Draws covering fewer pixels than this stay on the caller's thread.
constexpr int64_t kBandMinPixels = 128 * 1024;
// Rows of a target that pending draws run through together: with the layers'
// rows that is well inside a second-level cache for a full-screen target.
constexpr int32_t kPendingBandRows = 32;

// Float-valued states share one uint32_t table with the integer ones, so they are stored by bit
// pattern: 1.0f becomes 0x3F800000.
uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

// Rebinds a counted slot; null on either side is allowed. The new value is referenced before the
// old one is released, so binding the same object again cannot drop its last reference in between.
template <typename T>
void Hold(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

bool ValidPool(uint32_t pool) { return pool <= Pool::SystemMem; }

}  // namespace

// The owner is kept alive by a reference, which the destructor gives back. The window is only a
// stored pointer that is never released here, so it must outlive the device's use of it.
Device8::Device8(Direct3D8* owner, PresentWindow* window, uint32_t behavior)
    : owner_(owner), window_(window), behavior_(behavior), ledger_(std::make_shared<ResourceLedger>()) {
  owner_->AddRef();
  // Four floats per register: register n starts at element n * 4, and the constant setters and
  // getters rely on this full size.
  shader_constants_.assign(kMaxShaderConstantCount * 4, 0.0f);
}

Device8::~Device8() {
  // Has to come before any release: queued operations point into target memory, own texture
  // references and have registered this device in the ledger.
  RunPendingDraws();
  for (Texture8*& t : textures_) Hold<Texture8>(t, nullptr);
  Hold<VertexBuffer8>(stream_, nullptr);
  Hold<IndexBuffer8>(indices_, nullptr);
  ReleaseTargets();
  owner_->Release();
}

HResult Device8::Create(Direct3D8* owner, PresentWindow* window, uint32_t behavior, PresentParameters* params,
                        Device8** out) {
  Device8* d = new Device8(owner, window, behavior);
  HResult hr = d->BuildTargets(params);
  if (!Succeeded(hr)) {
    d->Release();
    return hr;
  }
  // Must follow BuildTargets, because the defaults read the size of the target and whether an
  // automatic depth surface was asked for.
  d->DefaultStates();
  *out = d;
  return Hr::Ok;
}

// `params` is also an output: an unknown format, a zero size and a zero buffer count are replaced
// by the values actually used.
HResult Device8::BuildTargets(PresentParameters* params) {
  if (params->BackBufferCount > 1 || params->MultiSampleType != 0) return Hr::InvalidCall;
  if (params->BackBufferFormat == Fmt::Unknown) params->BackBufferFormat = Fmt::X8R8G8B8;
  if (!IsDirect32(params->BackBufferFormat)) return Hr::NotAvailable;
  if (params->EnableAutoDepthStencil && !IsDepthFormat(params->AutoDepthStencilFormat)) return Hr::InvalidCall;
  // A size of 0 takes the window's client area.
  RECT client = window_->ClientRect();
  // At least 1, so that a window with an empty client area still gets a back buffer.
  if (params->BackBufferWidth == 0) params->BackBufferWidth = static_cast<uint32_t>(std::max(client.right, 1));
  if (params->BackBufferHeight == 0) params->BackBufferHeight = static_cast<uint32_t>(std::max(client.bottom, 1));
  if (params->BackBufferCount == 0) params->BackBufferCount = 1;
  Surface8* back = Surface8::Create(ledger_, params->BackBufferWidth, params->BackBufferHeight,
                                    params->BackBufferFormat, Pool::Default, Usage::RenderTarget,
                                    (params->Flags & PresentFlag::LockableBackBuffer) != 0, false);
  if (!back) return Hr::OutOfVideoMemory;
  // Members change only once the surface exists. A failure above therefore leaves params_ as it
  // was, and Reset depends on that to go back to the old parameters.
  params_ = *params;
  back_buffer_ = back;
  // The automatic depth surface is made when something first needs it.
  auto_depth_wanted_ = params->EnableAutoDepthStencil != 0;
  depth_is_auto_ = auto_depth_wanted_;
  auto_depth_cleared_ = false;
  // back_buffer_ keeps the reference from creation and target_ takes one of its own;
  // ReleaseTargets gives back both.
  Hold(target_, back_buffer_);
  return Hr::Ok;
}

// Returns the depth surface in force and makes the automatic one on first use. After
// SetRenderTarget the automatic surface is out of play, so depth_ is returned as it stands, null
// included.
Surface8* Device8::BoundDepth() {
  if (depth_ || !depth_is_auto_) return depth_;
  if (!auto_depth_) {
    // Without the memory the draws go on without depth, as with no surface.
    auto_depth_ = Surface8::Create(ledger_, params_.BackBufferWidth, params_.BackBufferHeight,
                                   params_.AutoDepthStencilFormat, Pool::Default, Usage::DepthStencil, false, false);
    if (!auto_depth_) return nullptr;
    // A clear of the whole surface may have been asked for before the surface existed; it is
    // carried out here with the remembered depth.
    if (auto_depth_cleared_) {
      RasterTarget t;
      t.depth = auto_depth_->Data();
      t.depth_pitch = auto_depth_->Pitch();
      t.depth_format = auto_depth_->Format();
      FillDepth(t, RECT{0, 0, static_cast<int32_t>(auto_depth_->Width()), static_cast<int32_t>(auto_depth_->Height())},
                auto_depth_clear_z_);
    }
  }
  Hold(depth_, auto_depth_);
  return depth_;
}

// Two slots may name the same surface, but each owns its own reference, so each is released once.
// Afterwards target_ is null until BuildTargets succeeds.
void Device8::ReleaseTargets() {
  Hold<Surface8>(target_, nullptr);
  Hold<Surface8>(depth_, nullptr);
  Hold<Surface8>(back_buffer_, nullptr);
  Hold<Surface8>(auto_depth_, nullptr);
}

// Puts back render states, stage states, textures, the vertex shader and the viewport. The vertex
// stream, the indices and the shader constants are left alone. target_ must be set, as the
// viewport takes its size.
void Device8::DefaultStates() {
  auto& r = render_states_;
  // States that are not listed below start at 0.
  r.fill(0);
  r[Rs::ZEnable] = auto_depth_wanted_ ? 1 : 0;
  r[Rs::FillMode] = FillMode::Solid;
  r[Rs::ShadeMode] = ShadeMode::Gouraud;
  r[Rs::ZWriteEnable] = 1;
  r[Rs::LastPixel] = 1;
  r[Rs::SrcBlend] = Blend::One;
  r[Rs::DestBlend] = Blend::Zero;
  r[Rs::CullMode] = Cull::Ccw;
  r[Rs::ZFunc] = Cmp::LessEqual;
  r[Rs::AlphaFunc] = Cmp::Always;
  r[Rs::FogEnd] = FloatBits(1.0f);
  r[Rs::FogDensity] = FloatBits(1.0f);
  r[Rs::StencilFail] = 1;  // keep
  r[Rs::StencilZFail] = 1;
  r[Rs::StencilPass] = 1;
  r[Rs::StencilFunc] = Cmp::Always;
  r[Rs::StencilMask] = 0xFFFFFFFF;
  r[Rs::StencilWriteMask] = 0xFFFFFFFF;
  r[Rs::TextureFactor] = 0xFFFFFFFF;
  r[Rs::Clipping] = 1;
  r[Rs::Lighting] = 1;
  r[Rs::ColorVertex] = 1;
  r[Rs::LocalViewer] = 1;
  r[Rs::DiffuseMaterialSource] = MaterialSource::Color1;
  r[Rs::SpecularMaterialSource] = MaterialSource::Color2;
  r[Rs::AmbientMaterialSource] = MaterialSource::Material;
  r[Rs::EmissiveMaterialSource] = MaterialSource::Material;
  r[Rs::SoftwareVertexProcessing] = HardwareVertexProcessing() ? 0 : 1;
  r[Rs::PointSize] = FloatBits(1.0f);
  r[Rs::PointSizeMin] = FloatBits(0.0f);
  r[Rs::PointScaleA] = FloatBits(1.0f);
  r[Rs::MultisampleAntialias] = 1;
  r[Rs::MultisampleMask] = 0xFFFFFFFF;
  r[Rs::PatchSegments] = FloatBits(1.0f);
  r[Rs::PointSizeMax] = FloatBits(64.0f);
  r[Rs::ColorWriteEnable] = 0xF;
  r[Rs::BlendOp] = BlendOp::Add;
  r[Rs::PositionOrder] = 3;
  r[Rs::NormalOrder] = 1;
  for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
    auto& t = stage_states_[s];
    t.fill(0);
    // Only stage 0 is active at first: it multiplies the texture with the current colour, which
    // Direct3D takes as the diffuse colour at the first stage.
    t[Tss::ColorOp] = s == 0 ? TexOp::Modulate : TexOp::Disable;
    t[Tss::ColorArg1] = TexArg::Texture;
    t[Tss::ColorArg2] = TexArg::Current;
    t[Tss::AlphaOp] = s == 0 ? TexOp::SelectArg1 : TexOp::Disable;
    t[Tss::AlphaArg1] = TexArg::Texture;
    t[Tss::AlphaArg2] = TexArg::Current;
    t[Tss::TexCoordIndex] = s;
    t[Tss::AddressU] = Address::Wrap;
    t[Tss::AddressV] = Address::Wrap;
    t[Tss::AddressW] = Address::Wrap;
    t[Tss::MagFilter] = Filter::Point;
    t[Tss::MinFilter] = Filter::Point;
    t[Tss::MipFilter] = Filter::None;
    t[Tss::MaxAnisotropy] = 1;
    t[Tss::ColorArg0] = TexArg::Current;
    t[Tss::AlphaArg0] = TexArg::Current;
    t[Tss::ResultArg] = TexArg::Current;
  }
  for (Texture8*& t : textures_) Hold<Texture8>(t, nullptr);
  vertex_shader_ = 0;
  viewport_ = Viewport8{0, 0, target_->Width(), target_->Height(), 0.0f, 1.0f};
}

// ---- life and frame

HResult Device8::TestCooperativeLevel() {
  std::lock_guard lock(mutex_);
  // A configured callback gives the whole answer, and the size comparison below is then not made.
  if (owner_->Config().cooperative_level) return owner_->Config().cooperative_level();
  // A window whose client area changed needs a reset to bring the back buffer
  // to the new size; a minimised window has no size to follow.
  if (!window_->IsMinimized()) {
    RECT c = window_->ClientRect();
    if (c.right > 0 && c.bottom > 0 &&
        (static_cast<uint32_t>(c.right) != back_buffer_->Width() ||
         static_cast<uint32_t>(c.bottom) != back_buffer_->Height()))
      return Hr::DeviceNotReset;
  }
  return Hr::Ok;
}

HResult Device8::Reset(PresentParameters* params) {
  std::lock_guard lock(mutex_);
  if (!params) return Hr::InvalidCall;
  // Queued operations draw into the surfaces released further down, so they have to finish first.
  RunPendingDraws();
  // The device's own references go first (a reset returns every binding to
  // its default); what the caller still holds in the default pool refuses it.
  for (Texture8*& t : textures_) Hold<Texture8>(t, nullptr);
  Hold<VertexBuffer8>(stream_, nullptr);
  Hold<IndexBuffer8>(indices_, nullptr);
  // Bound to the device's own surfaces and not to null, so that a refused reset still leaves a
  // target to draw on.
  Hold(target_, back_buffer_);
  Hold(depth_, auto_depth_);
  depth_is_auto_ = auto_depth_wanted_;
  if (ledger_->default_pool_objects.load() != 0) {
    DefaultStates();
    return Hr::InvalidCall;
  }
  // Asked while the old targets still exist, so a failing callback returns with the back buffer in
  // place, though the caller's bindings are already gone.
  if (owner_->Config().reset) {
    HResult hr = owner_->Config().reset(*params);
    if (!Succeeded(hr)) return hr;
  }
  // The old surfaces go before the new ones are made, so their memory does not have to be there
  // twice.
  ReleaseTargets();
  HResult hr = BuildTargets(params);
  if (!Succeeded(hr)) {
    // Keep a drawable device: the old parameters come back.
    PresentParameters old = params_;
    // params_ still holds the old values, since BuildTargets stores new ones only on success. A
    // copy is passed because the function also writes through its argument.
    if (!Succeeded(BuildTargets(&old))) return Hr::DeviceLost;
    DefaultStates();
    return hr;
  }
  // A successful reset also ends an open scene and drops the damage clip; the caller has to begin
  // the scene and set the clip again.
  in_scene_ = false;
  has_damage_clip_ = false;
  DefaultStates();
  return Hr::Ok;
}

uint32_t Device8::GetAvailableTextureMem() {
  std::lock_guard lock(mutex_);
  // Signed, so that use above the budget clamps to 0 and does not wrap: a budget of 64 MB with 80
  // MB in use gives -16 MB, reported as 0.
  int64_t left = static_cast<int64_t>(owner_->Config().texture_memory) - ledger_->bytes.load();
  return static_cast<uint32_t>(std::clamp<int64_t>(left, 0, 0xFFF00000));
}

HResult Device8::GetDeviceCaps(Caps8* out) {
  if (!out) return Hr::InvalidCall;
  *out = owner_->Config().caps;
  return Hr::Ok;
}

HResult Device8::GetDirect3D(Direct3D8** out) {
  if (!out) return Hr::InvalidCall;
  // The returned pointer carries a reference that the caller has to release.
  owner_->AddRef();
  *out = owner_;
  return Hr::Ok;
}

// Scenes do not nest. While one is open, Clear and triangle draws are queued and not carried out
// at once.
HResult Device8::BeginScene() {
  std::lock_guard lock(mutex_);
  if (in_scene_) return Hr::InvalidCall;
  in_scene_ = true;
  return Hr::Ok;
}

HResult Device8::EndScene() {
  std::lock_guard lock(mutex_);
  if (!in_scene_) return Hr::InvalidCall;
  // Together with the same call in Reset, this keeps the queue empty outside a scene, so direct
  // clears and draws cannot overtake queued ones.
  RunPendingDraws();
  in_scene_ = false;
  return Hr::Ok;
}

// The drawable area: the viewport cut to the damage clip and to the target. An empty result is
// returned as all zeros, which callers recognise by left >= right.
RECT Device8::Scissor() const {
  RECT r{static_cast<int32_t>(viewport_.X), static_cast<int32_t>(viewport_.Y),
         static_cast<int32_t>(viewport_.X + viewport_.Width), static_cast<int32_t>(viewport_.Y + viewport_.Height)};
  // The damage clip is in back buffer coordinates and so does not apply to other targets. A
  // viewport 0..800 wide with a clip of 100..200 leaves columns 100..200.
  if (has_damage_clip_ && target_ == back_buffer_) {
    r.left = std::max(r.left, damage_clip_.left);
    r.top = std::max(r.top, damage_clip_.top);
    r.right = std::min(r.right, damage_clip_.right);
    r.bottom = std::min(r.bottom, damage_clip_.bottom);
  }
  if (!ClipRect(r, static_cast<int32_t>(target_->Width()), static_cast<int32_t>(target_->Height())))
    return RECT{0, 0, 0, 0};
  return r;
}

HResult Device8::Clear(uint32_t count, const ClearRect* rects, uint32_t flags, uint32_t color, float z, uint32_t) {
  std::lock_guard lock(mutex_);
  if (count != 0 && !rects) return Hr::InvalidCall;
  if (record_calls_) call_records_.push_back({CallRecord::kClear, target_, flags, color, 0, 0, nullptr});
  // Every rectangle is cut to this area, so a clear stays within the viewport and the damage clip
  // as draws do.
  RECT area = Scissor();
  if ((flags & Clear::ZBuffer) && !depth_ && depth_is_auto_ && !auto_depth_) {
    // A clear of the whole automatic depth surface before it is made is
    // remembered and done when it is made; any other makes it now.
    const RECT whole{0, 0, static_cast<int32_t>(params_.BackBufferWidth),
                     static_cast<int32_t>(params_.BackBufferHeight)};
    // Only a clear that covers the full back buffer can be put off; a partial one would leave the
    // remaining depth values undefined by it. A later full clear simply replaces the remembered
    // depth.
    if (count == 0 && target_ == back_buffer_ && area.left == whole.left && area.top == whole.top &&
        area.right == whole.right && area.bottom == whole.bottom) {
      auto_depth_cleared_ = true;
      auto_depth_clear_z_ = z;
      // Nothing is left to do for depth in this call, and colour goes on as usual.
      flags &= ~Clear::ZBuffer;
    } else {
      // Binds depth_ as a side effect, which the target description below then picks up.
      BoundDepth();
    }
  }
  RasterTarget tg;
  tg.pixels = target_->Pixels32();
  // Pitch() counts bytes while the rasteriser steps in 32-bit pixels: 2560 bytes are 640 pixels.
  tg.pitch = target_->Pitch() / 4;
  tg.width = static_cast<int32_t>(target_->Width());
  tg.height = static_cast<int32_t>(target_->Height());
  tg.force_opaque = target_->Format() == Fmt::X8R8G8B8;
  if (depth_) {
    tg.depth = depth_->Data();
    tg.depth_pitch = depth_->Pitch();
    tg.depth_format = depth_->Format();
  }
  auto clear_one = [&](RECT r) {
    r.left = std::max(r.left, area.left);
    r.top = std::max(r.top, area.top);
    r.right = std::min(r.right, area.right);
    r.bottom = std::min(r.bottom, area.bottom);
    if (r.left >= r.right || r.top >= r.bottom) return;
    // A depth clear without a depth surface is dropped without an error; colour is still cleared
    // if asked for.
    bool depth = (flags & Clear::ZBuffer) && depth_;
    if (!(flags & Clear::Target) && !depth) return;
    // Queued so that the clear keeps its place between the draws around it. The raw pointers
    // copied here stay good because the methods that replace targets run the queue first.
    if (in_scene_) {
      PendingOp op;
      op.st.target = tg;
      op.area = r;
      op.clear = true;
      op.clear_flags = (flags & Clear::Target) | (depth ? Clear::ZBuffer : 0u);
      op.color = color;
      op.z = z;
      Defer(std::move(op));
      return;
    }
    // Outside a scene the queue is empty, so the clear can be done right away, split by rows when
    // it is large.
    RunBands(r, [&](int32_t b, int32_t e, RasterCounters*) {
      RECT band{r.left, b, r.right, e};
      if (flags & Clear::Target) FillColor(tg, band, color);
      if (depth) FillDepth(tg, band, z);
    });
  };
  // No rectangles means the whole drawable area.
  if (count == 0) {
    clear_one(area);
  } else {
    for (uint32_t i = 0; i < count; ++i) clear_one(RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
  }
  return Hr::Ok;
}

HResult Device8::Present(const RECT* source, const RECT* dest, PresentWindow* override_window, const void*) {
  std::lock_guard lock(mutex_);
  // The window is handed the back buffer's memory, so operations still queued have to reach it
  // first.
  RunPendingDraws();
  RECT r = source
               ? *source
               : RECT{0, 0, static_cast<int32_t>(back_buffer_->Width()), static_cast<int32_t>(back_buffer_->Height())};
  // Pixels are neither moved nor stretched: a destination is accepted only when it equals the
  // source rectangle.
  if (dest && (dest->left != r.left || dest->top != r.top || dest->right != r.right || dest->bottom != r.bottom))
    return Hr::InvalidCall;
  // A source rectangle with nothing inside the back buffer counts as success, and the window is
  // not called.
  if (!ClipRect(r, static_cast<int32_t>(back_buffer_->Width()), static_cast<int32_t>(back_buffer_->Height())))
    return Hr::Ok;
  PresentWindow* w = override_window ? override_window : window_;
  if (!w->Present(back_buffer_->Pixels32(), back_buffer_->Pitch() / 4, static_cast<int32_t>(back_buffer_->Width()),
                  static_cast<int32_t>(back_buffer_->Height()), r))
    return Hr::DeviceLost;
  return Hr::Ok;
}

HResult Device8::GetRasterStatus(RasterStatus* out) {
  if (!out) return Hr::InvalidCall;
  // No scan-line reads: the capability record does not offer them.
  *out = RasterStatus{1, 0};
  return Hr::Ok;
}

HResult Device8::SetViewport(const Viewport8* v) {
  std::lock_guard lock(mutex_);
  if (!v) return Hr::InvalidCall;
  // Summed in 64 bits, since X = 0xFFFFFFFF with Width = 2 would wrap to 1 in 32 bits and pass the
  // check.
  uint64_t right = static_cast<uint64_t>(v->X) + v->Width, bottom = static_cast<uint64_t>(v->Y) + v->Height;
  // The depth tests are written as negations so that NaN, for which each comparison is false, is
  // refused too.
  if (right > target_->Width() || bottom > target_->Height() || !(v->MinZ >= 0.0f) || !(v->MaxZ <= 1.0f) ||
      !(v->MinZ <= v->MaxZ))
    return Hr::InvalidCall;
  viewport_ = *v;
  return Hr::Ok;
}

HResult Device8::GetViewport(Viewport8* out) {
  std::lock_guard lock(mutex_);
  if (!out) return Hr::InvalidCall;
  *out = viewport_;
  return Hr::Ok;
}

// ---- targets

HResult Device8::GetBackBuffer(uint32_t index, uint32_t, Surface8** out) {
  std::lock_guard lock(mutex_);
  // The caller may read the surface, so its pixels are brought up to date before it is handed out.
  RunPendingDraws();
  if (!out || index != 0) return Hr::InvalidCall;
  back_buffer_->AddRef();
  *out = back_buffer_;
  return Hr::Ok;
}

HResult Device8::GetDepthStencilSurface(Surface8** out) {
  std::lock_guard lock(mutex_);
  RunPendingDraws();
  if (!out) return Hr::InvalidCall;
  *out = nullptr;
  // This call makes the automatic surface if it does not exist yet, and sets depth_, which is used
  // next. On failure *out stays null.
  if (!BoundDepth()) return static_cast<HResult>(0x88760866u);  // not found
  depth_->AddRef();
  *out = depth_;
  return Hr::Ok;
}

HResult Device8::GetRenderTarget(Surface8** out) {
  std::lock_guard lock(mutex_);
  RunPendingDraws();
  if (!out) return Hr::InvalidCall;
  target_->AddRef();
  *out = target_;
  return Hr::Ok;
}

// A null target keeps the current one, but a null depth means drawing without depth. Either way
// the automatic depth surface stays out of use until a reset.
HResult Device8::SetRenderTarget(Surface8* target, Surface8* depth) {
  std::lock_guard lock(mutex_);
  // The queue holds plain pointers to the old target's pixels, and the Hold below may give up its
  // last reference.
  RunPendingDraws();
  Surface8* t = target ? target : target_;
  // Clearing and drawing write 32-bit pixels, so no other format can be a target.
  if (!(t->UsageFlags() & Usage::RenderTarget) || !IsDirect32(t->Format())) return Hr::InvalidCall;
  // The depth surface may be larger than the target but not smaller, as each target pixel needs a
  // depth value.
  if (depth && (!IsDepthFormat(depth->Format()) || depth->Width() < t->Width() || depth->Height() < t->Height()))
    return Hr::InvalidCall;
  Hold(target_, t);
  Hold(depth_, depth);
  depth_is_auto_ = false;
  if (record_calls_) call_records_.push_back({CallRecord::kTarget, target_, 0, 0, 0, 0, nullptr});
  // A new target always starts with a viewport that covers it, replacing what the caller had set.
  viewport_ = Viewport8{0, 0, target_->Width(), target_->Height(), 0.0f, 1.0f};
  return Hr::Ok;
}

// ---- resources

HResult Device8::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                               uint32_t pool, Texture8** out) {
  if (!out) return Hr::InvalidCall;
  *out = nullptr;
  // Single-level textures only: the engine never makes mip-maps.
  if (levels > 1 || !ValidPool(pool) || !IsColorFormat(format)) return Hr::InvalidCall;
  // Textures that are drawn into must lie in the default pool and have a 32-bit format, matching
  // the checks of SetRenderTarget.
  if ((usage & Usage::RenderTarget) && (pool != Pool::Default || !IsDirect32(format))) return Hr::InvalidCall;
  // Of the usage flags only RenderTarget is passed on. A level count of 0 gives the same single
  // level as 1.
  Texture8* t = Texture8::Create(ledger_, width, height, format, pool, usage & (Usage::RenderTarget));
  // Create returns null without a reason, so the size tells the cases apart: 0 or above 8192 is a
  // bad call, anything else is reported as lack of memory.
  if (!t) return width == 0 || height == 0 || width > 8192 || height > 8192 ? Hr::InvalidCall : Hr::OutOfVideoMemory;
  *out = t;
  return Hr::Ok;
}

HResult Device8::CreateImageSurface(uint32_t width, uint32_t height, uint32_t format, Surface8** out) {
  if (!out) return Hr::InvalidCall;
  *out = Surface8::Create(ledger_, width, height, format, Pool::SystemMem, 0, true, false);
  return *out ? Hr::Ok : Hr::InvalidCall;
}

HResult Device8::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                                    int32_t lockable, Surface8** out) {
  if (!out) return Hr::InvalidCall;
  *out = nullptr;
  if (multisample != 0 || !IsDirect32(format)) return Hr::InvalidCall;
  *out = Surface8::Create(ledger_, width, height, format, Pool::Default, Usage::RenderTarget, lockable != 0, true);
  return *out ? Hr::Ok : Hr::OutOfVideoMemory;
}

HResult Device8::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                                           Surface8** out) {
  if (!out) return Hr::InvalidCall;
  *out = nullptr;
  if (multisample != 0 || !IsDepthFormat(format)) return Hr::InvalidCall;
  *out = Surface8::Create(ledger_, width, height, format, Pool::Default, Usage::DepthStencil, false, true);
  return *out ? Hr::Ok : Hr::OutOfVideoMemory;
}

// A bad pool and a failed creation are both reported as InvalidCall, and *out is null in either
// case.
HResult Device8::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, uint32_t pool, VertexBuffer8** out) {
  if (!out) return Hr::InvalidCall;
  *out = ValidPool(pool) ? VertexBuffer8::Create(ledger_, bytes, usage, fvf, pool) : nullptr;
  return *out ? Hr::Ok : Hr::InvalidCall;
}

HResult Device8::CreateIndexBuffer(uint32_t bytes, uint32_t usage, uint32_t format, uint32_t pool, IndexBuffer8** out) {
  if (!out) return Hr::InvalidCall;
  *out = ValidPool(pool) ? IndexBuffer8::Create(ledger_, bytes, usage, format, pool) : nullptr;
  return *out ? Hr::Ok : Hr::InvalidCall;
}

HResult Device8::CopyRects(Surface8* source, const RECT* rects, uint32_t count, Surface8* dest, const POINT* points) {
  std::lock_guard lock(mutex_);
  // Both surfaces may be involved in queued draws, which have to land before pixels are copied.
  RunPendingDraws();
  // Rows are copied as raw bytes without conversion, so the formats must match. Source and
  // destination must differ, as memcpy does not allow overlapping ranges.
  if (!source || !dest || source == dest || source->Format() != dest->Format() || source->IsLocked() ||
      dest->IsLocked() || IsDepthFormat(source->Format()))
    return Hr::InvalidCall;
  RECT whole{0, 0, static_cast<int32_t>(source->Width()), static_cast<int32_t>(source->Height())};
  // Without rectangles the whole source is copied and `count` is ignored.
  uint32_t n = rects ? count : 1;
  if (rects && count == 0) return Hr::InvalidCall;
  uint32_t bpp = FormatBytesPerPixel(source->Format());
  // Every rectangle is checked before anything is copied.
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t i = 0; i < n; ++i) {
      RECT r = rects ? rects[i] : whole;
      // Without points a rectangle keeps its position: one at (10, 20) lands at (10, 20).
      POINT p = points ? points[i] : POINT{r.left, r.top};
      // The differences are taken in 64 bits, so extreme coordinates cannot overflow before the
      // range checks refuse them.
      int64_t w = static_cast<int64_t>(r.right) - r.left, h = static_cast<int64_t>(r.bottom) - r.top;
      if (pass == 0) {
        if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > whole.right || r.bottom > whole.bottom ||
            p.x < 0 || p.y < 0 || p.x + w > dest->Width() || p.y + h > dest->Height())
          return Hr::InvalidCall;
        continue;
      }
      // Row by row, because the two surfaces may have different widths and pitches.
      for (int64_t y = 0; y < h; ++y) {
        std::memcpy(dest->Row(static_cast<uint32_t>(p.y + y)) + static_cast<size_t>(p.x) * bpp,
                    source->Row(static_cast<uint32_t>(r.top + y)) + static_cast<size_t>(r.left) * bpp,
                    static_cast<size_t>(w) * bpp);
      }
      // The area is given in destination coordinates and only after its rows are in place.
      dest->RefreshShadow(RECT{p.x, p.y, static_cast<int32_t>(p.x + w), static_cast<int32_t>(p.y + h)});
    }
  }
  return Hr::Ok;
}

// ---- states

HResult Device8::SetRenderState(uint32_t state, uint32_t value) {
  std::lock_guard lock(mutex_);
  ++state_calls_;
  if (state >= Rs::Count) return Hr::InvalidCall;
  render_states_[state] = value;
  return Hr::Ok;
}

HResult Device8::GetRenderState(uint32_t state, uint32_t* value) {
  std::lock_guard lock(mutex_);
  if (state >= Rs::Count || !value) return Hr::InvalidCall;
  *value = render_states_[state];
  return Hr::Ok;
}

HResult Device8::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  std::lock_guard lock(mutex_);
  ++state_calls_;
  if (stage >= kMaxTextureStages || type >= Tss::Count) return Hr::InvalidCall;
  stage_states_[stage][type] = value;
  return Hr::Ok;
}

HResult Device8::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) {
  std::lock_guard lock(mutex_);
  if (stage >= kMaxTextureStages || type >= Tss::Count || !value) return Hr::InvalidCall;
  *value = stage_states_[stage][type];
  return Hr::Ok;
}

HResult Device8::SetTexture(uint32_t stage, Texture8* texture) {
  std::lock_guard lock(mutex_);
  if (stage >= kMaxTextureStages) return Hr::InvalidCall;
  // Queued draws own a reference to the texture they were issued with, so rebinding neither
  // changes them nor has to run them.
  Hold(textures_[stage], texture);
  return Hr::Ok;
}

HResult Device8::GetTexture(uint32_t stage, Texture8** out) {
  std::lock_guard lock(mutex_);
  if (stage >= kMaxTextureStages || !out) return Hr::InvalidCall;
  *out = textures_[stage];
  // An empty stage gives null with Ok; otherwise the caller receives its own reference.
  if (*out) (*out)->AddRef();
  return Hr::Ok;
}

// ---- vertex processing

HResult Device8::SetVertexShader(uint32_t fvf_or_handle) {
  std::lock_guard lock(mutex_);
  // The low bit tells the two kinds apart: 3 is looked up as a shader handle, while 0x144 is an
  // FVF code and is stored unchecked.
  if (fvf_or_handle & 1) {
    auto it = vertex_shaders_.find(fvf_or_handle);
    if (it == vertex_shaders_.end()) return Hr::InvalidCall;
    // Constants of the declaration are loaded whenever the shader is made current.
    for (const VsDeclaration::Constant& c : it->second.inputs.constants)
      std::memcpy(&shader_constants_[static_cast<size_t>(c.first) * 4], c.values.data(), c.values.size() * 4);
  }
  vertex_shader_ = fvf_or_handle;
  return Hr::Ok;
}

HResult Device8::GetVertexShader(uint32_t* out) {
  std::lock_guard lock(mutex_);
  if (!out) return Hr::InvalidCall;
  *out = vertex_shader_;
  return Hr::Ok;
}

HResult Device8::CreateVertexShader(const uint32_t* declaration, const uint32_t* function, uint32_t* handle,
                                    uint32_t usage) {
  std::lock_guard lock(mutex_);
  if (!declaration || !handle) return Hr::InvalidCall;
  // A declaration ends with 0xFFFFFFFF, a program with its end token; a
  // stream without its end within a sane length is refused rather than read on.
  constexpr size_t kMaxTokens = 1 << 16;
  // Everything is built in this local and moved into the table at the end, so a failed check
  // leaves no half-made shader behind.
  VertexShader vs;
  vs.usage = usage;
  for (size_t i = 0;; ++i) {
    if (i == kMaxTokens) return Hr::InvalidCall;
    vs.declaration.push_back(declaration[i]);
    if (declaration[i] == vs::kDeclEnd) break;
  }
  // The program may be missing; the handle then stands for a declaration alone.
  if (function) {
    // A length of 0 means that no end token was found within the limit.
    size_t n = VsFunctionLength(function, kMaxTokens);
    if (n == 0) return Hr::InvalidCall;
    vs.function.assign(function, function + n);
  }
  if (!ParseVsDeclaration(vs.declaration.data(), vs.declaration.size(), &vs.inputs)) return Hr::InvalidCall;
  if (function && !vs.program.Decode(vs.function.data(), vs.function.size())) return Hr::InvalidCall;
  // Handles are odd, so they never look like an FVF code.
  uint32_t h = next_shader_handle_ * 2 + 1;
  // The counter only grows, so a handle is not given out again after deletion: counter 1 gives
  // handle 3 and counter 2 gives 5.
  ++next_shader_handle_;
  vertex_shaders_[h] = std::move(vs);
  *handle = h;
  return Hr::Ok;
}

HResult Device8::DeleteVertexShader(uint32_t handle) {
  std::lock_guard lock(mutex_);
  if (!vertex_shaders_.erase(handle)) return Hr::InvalidCall;
  // Otherwise the current setting would go on naming an entry that is gone.
  if (vertex_shader_ == handle) vertex_shader_ = 0;
  return Hr::Ok;
}

HResult Device8::SetVertexShaderConstant(uint32_t first, const void* data, uint32_t count) {
  std::lock_guard lock(mutex_);
  // Comparing with the remaining registers avoids a sum that could wrap, and `first` is tested
  // before it is subtracted. A count of 0 passes and copies nothing.
  if (!data || first >= kMaxShaderConstantCount || count > kMaxShaderConstantCount - first) return Hr::InvalidCall;
  std::memcpy(&shader_constants_[static_cast<size_t>(first) * 4], data, static_cast<size_t>(count) * 16);
  return Hr::Ok;
}

HResult Device8::GetVertexShaderConstant(uint32_t first, void* data, uint32_t count) {
  std::lock_guard lock(mutex_);
  if (!data || first >= kMaxShaderConstantCount || count > kMaxShaderConstantCount - first) return Hr::InvalidCall;
  std::memcpy(data, &shader_constants_[static_cast<size_t>(first) * 4], static_cast<size_t>(count) * 16);
  return Hr::Ok;
}

HResult Device8::SetStreamSource(uint32_t stream, VertexBuffer8* buffer, uint32_t stride) {
  std::lock_guard lock(mutex_);
  // One vertex stream is supported. A null buffer unbinds it.
  if (stream != 0) return Hr::InvalidCall;
  Hold(stream_, buffer);
  stream_stride_ = stride;
  return Hr::Ok;
}

HResult Device8::SetIndices(IndexBuffer8* buffer, uint32_t base_vertex) {
  std::lock_guard lock(mutex_);
  Hold(indices_, buffer);
  base_vertex_ = base_vertex;
  return Hr::Ok;
}

// ---- drawing

bool Device8::GatherRasterState(RasterState* out) {
  RasterState& s = *out;
  const auto& r = render_states_;
  s.target.pixels = target_->Pixels32();
  s.target.pitch = target_->Pitch() / 4;
  s.target.width = static_cast<int32_t>(target_->Width());
  s.target.height = static_cast<int32_t>(target_->Height());
  s.target.force_opaque = target_->Format() == Fmt::X8R8G8B8;
  // Only a draw that tests depth makes the automatic depth surface.
  if (Surface8* depth = r[Rs::ZEnable] != 0 ? BoundDepth() : depth_) {
    s.target.depth = depth->Data();
    s.target.depth_pitch = depth->Pitch();
    s.target.depth_format = depth->Format();
  }
  s.scissor = Scissor();
  s.blend = r[Rs::AlphaBlendEnable] != 0;
  s.src_blend = r[Rs::SrcBlend];
  s.dest_blend = r[Rs::DestBlend];
  s.blend_op = r[Rs::BlendOp];
  s.alpha_test = r[Rs::AlphaTestEnable] != 0;
  s.alpha_func = r[Rs::AlphaFunc];
  // Only the low 8 bits count, so 0x1FF acts as 0xFF.
  s.alpha_ref = r[Rs::AlphaRef] & 0xFF;
  // Needs the depth pointer set just above; without a depth surface the draw goes on with the
  // depth test off.
  s.z_enable = r[Rs::ZEnable] != 0 && s.target.depth;
  s.z_write = r[Rs::ZWriteEnable] != 0;
  s.z_func = r[Rs::ZFunc];
  s.cull = r[Rs::CullMode];
  s.shade_mode = r[Rs::ShadeMode];
  s.last_pixel = r[Rs::LastPixel] != 0;
  s.color_write = r[Rs::ColorWriteEnable];
  s.texture_factor = r[Rs::TextureFactor];
  // Only the first stage is read, so settings of later stages have no effect on the result.
  const auto& t = stage_states_[0];
  s.color_op = t[Tss::ColorOp];
  s.color_arg1 = t[Tss::ColorArg1];
  s.color_arg2 = t[Tss::ColorArg2];
  s.alpha_op = t[Tss::AlphaOp];
  s.alpha_arg1 = t[Tss::AlphaArg1];
  s.alpha_arg2 = t[Tss::AlphaArg2];
  s.mag_filter = t[Tss::MagFilter];
  s.min_filter = t[Tss::MinFilter];
  s.address_u = t[Tss::AddressU];
  s.address_v = t[Tss::AddressV];
  s.border_color = t[Tss::BorderColor];
  Texture8* tex = textures_[0];
  s.has_texture = false;
  // With the colour operation disabled the texture is ignored, and so is the check against the
  // target.
  if (tex && s.color_op != TexOp::Disable) {
    Surface8* level = tex->Level0();
    // A texture that is also the current target cannot be read while drawn into.
    if (level == target_) return false;
    // A plain pointer, good only while the texture is referenced; DrawPrimitiveUP takes a
    // reference when it queues the draw.
    s.texture = level->Texels();
    s.has_texture = true;
  }
  return true;
}

// Turns one vertex in the caller's layout into a RasterVertex. DrawPrimitiveUP has already made
// sure that the format has a transformed position and that the stride covers the whole layout.
void Device8::Fetch(const uint8_t* data, uint32_t stride, uint32_t index, RasterVertex* out) const {
  // Layout of the current FVF; computed by the caller's draw once would be
  // faster, but the table lookup is trivial next to rasterisation.
  const uint8_t* v = data + static_cast<size_t>(index) * stride;
  FvfLayout l = FvfLayoutOf(vertex_shader_);
  float p[4];
  // memcpy is used because the caller's data need not be aligned for floats.
  std::memcpy(p, v, 16);
  out->x = p[0];
  out->y = p[1];
  out->z = p[2];
  out->rhw = p[3];
  // Without a diffuse colour the vertex is opaque white, which leaves a texture unchanged when the
  // two are multiplied.
  uint32_t c = 0xFFFFFFFFu;
  if (l.diffuse >= 0) std::memcpy(&c, v + l.diffuse, 4);
  // Blue is the lowest byte and alpha the highest: 0xFF804020 gives b = 32, g = 64, r = 128, a =
  // 255.
  out->b = static_cast<float>(c & 0xFF);
  out->g = static_cast<float>((c >> 8) & 0xFF);
  out->r = static_cast<float>((c >> 16) & 0xFF);
  out->a = static_cast<float>(c >> 24);
  // The low half picks the coordinate set; Direct3D keeps generation flags in the upper half. A
  // set the vertex lacks gives (0, 0).
  uint32_t set = stage_states_[0][Tss::TexCoordIndex] & 0xFFFF;
  if (set < l.tex_count) {
    float uv[2];
    std::memcpy(uv, v + l.tex[set], 8);
    out->u = uv[0];
    out->v = uv[1];
  } else {
    out->u = out->v = 0.0f;
  }
}

// Calls `fn` for the rows of `area`, in one piece or split over the pool. Bands may run on other
// threads while the caller holds mutex_, so `fn` must not call anything that locks it.
void Device8::RunBands(const RECT& area, const std::function<void(int32_t, int32_t, RasterCounters*)>& fn) {
  int64_t pixels = static_cast<int64_t>(area.right - area.left) * (area.bottom - area.top);
  // 512 x 256 pixels just reach the limit and are split, while 256 x 256 stay in one call that
  // counts straight into counters_.
  if (!bands_ || bands_->Threads() < 2 || pixels < kBandMinPixels) {
    fn(area.top, area.bottom, &counters_);
    return;
  }
  std::mutex sum_mutex;
  bands_->Run(area.top, area.bottom, [&](int32_t b, int32_t e) {
    // Each band counts for itself and adds its totals once under the lock, so threads do not
    // contend for the shared counters while drawing.
    RasterCounters local;
    fn(b, e, &local);
    std::lock_guard lock(sum_mutex);
    counters_.direct_texel_pixels += local.direct_texel_pixels;
    counters_.general_pixels += local.general_pixels;
  });
}

// Checks the call, takes a snapshot of the state, expands the primitives into separate triangles
// or lines and narrows the area they touch. Triangles are then queued inside a scene and drawn at
// once outside it. The caller's vertex data is not needed after the return.
HResult Device8::DrawPrimitiveUP(uint32_t type, uint32_t primitive_count, const void* data, uint32_t stride) {
  std::lock_guard lock(mutex_);
  if (!data || primitive_count == 0) return Hr::InvalidCall;
  if (primitive_count > owner_->Config().caps.MaxPrimitiveCount) return Hr::InvalidCall;
  if (vertex_shader_ & 1) return Hr::NotAvailable;  // programmable vertex processing: the 3D pipeline
  FvfLayout layout = FvfLayoutOf(vertex_shader_);
  if (layout.rhw < 0) return Hr::NotAvailable;  // untransformed vertices: the 3D pipeline
  // A shorter stride would let Fetch read beyond the last vertex.
  if (stride < layout.size) return Hr::InvalidCall;
  if (type < Prim::LineList || type > Prim::TriangleFan) return Hr::InvalidCall;  // the engine draws no points
  if (record_draws_) draw_records_.push_back({primitive_count, vertex_shader_, textures_[0]});
  if (record_calls_) call_records_.push_back({CallRecord::kDraw, target_, 0, 0, type, primitive_count, textures_[0]});
  RasterState st;
  if (!GatherRasterState(&st)) return Hr::InvalidCall;
  // Scissor() returns zeros when nothing is visible, and such a draw succeeds without work.
  if (st.scissor.left >= st.scissor.right) return Hr::Ok;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);

  // Everything becomes a list of triangles or lines.
  size_t out_count = (type == Prim::TriangleList || type == Prim::TriangleStrip || type == Prim::TriangleFan)
                         ? static_cast<size_t>(primitive_count) * 3
                         : static_cast<size_t>(primitive_count) * 2;
  // Sized exactly to this draw, so the bounds loop below sees no vertices left from an earlier,
  // larger one.
  scratch_.resize(out_count);
  for (uint32_t p = 0; p < primitive_count; ++p) {
    uint32_t idx[3];
    switch (type) {
      case Prim::TriangleList:
        idx[0] = p * 3;
        idx[1] = p * 3 + 1;
        idx[2] = p * 3 + 2;
        break;
      case Prim::TriangleStrip:
        // Odd triangles swap their first two vertices to keep one winding.
        if (p & 1) {
          // Triangle 1 uses vertices 2, 1, 3 after triangle 0 used 0, 1, 2.
          idx[0] = p + 1;
          idx[1] = p;
          idx[2] = p + 2;
        } else {
          idx[0] = p;
          idx[1] = p + 1;
          idx[2] = p + 2;
        }
        break;
      case Prim::TriangleFan:
        // All triangles share vertex 0: triangle 2 uses 0, 3, 4.
        idx[0] = 0;
        idx[1] = p + 1;
        idx[2] = p + 2;
        break;
      case Prim::LineList:
        idx[0] = p * 2;
        idx[1] = p * 2 + 1;
        break;
      default:
        // The type range was checked above, so only line strips arrive here; neighbouring lines
        // share a vertex.
        idx[0] = p;
        idx[1] = p + 1;
        break;
    }
    // 3 for triangles and 2 for lines, so idx[2], which lines leave unset, is not read for them.
    size_t per = out_count / primitive_count;
    for (size_t k = 0; k < per; ++k) Fetch(bytes, stride, idx[k], &scratch_[p * per + k]);
  }
  if (type == Prim::LineList || type == Prim::LineStrip) {
    RunPendingDraws();  // lines are drawn at once, after what came before
    RasterLines(st, scratch_.data(), out_count, &counters_);
    return Hr::Ok;
  }
  // The rows the draw can touch decide whether it is worth splitting.
  float top = 1e30f, bottom = -1e30f, left = 1e30f, right = -1e30f;
  for (const RasterVertex& v : scratch_) {
    top = std::min(top, v.y);
    bottom = std::max(bottom, v.y);
    left = std::min(left, v.x);
    right = std::max(right, v.x);
  }
  // Coordinates are limited to the scissor while still floats, since converting an out-of-range
  // float to int is undefined. The + 1 makes the end exclusive: with a scissor of 0..600, y from
  // 10.5 to 20.5 gives rows 10 to 21.
  RECT area = st.scissor;
  if (top > static_cast<float>(area.top))
    area.top = static_cast<int32_t>(std::min(top, static_cast<float>(area.bottom)));
  if (bottom < static_cast<float>(area.bottom))
    area.bottom = std::max(area.top, static_cast<int32_t>(std::max(bottom, static_cast<float>(area.top))) + 1);
  if (left > static_cast<float>(area.left))
    area.left = static_cast<int32_t>(std::min(left, static_cast<float>(area.right)));
  if (right < static_cast<float>(area.right))
    area.right = std::max(area.left, static_cast<int32_t>(std::max(right, static_cast<float>(area.left))) + 1);
  if (area.top >= area.bottom) return Hr::Ok;
  if (in_scene_) {
    PendingOp op;
    op.st = st;
    op.area = area;
    // An index and not a pointer, because the shared vertex vector may move as later draws are
    // added.
    op.first = pending_vertices_.size();
    op.count = out_count;
    pending_vertices_.insert(pending_vertices_.end(), scratch_.begin(),
                             scratch_.begin() + static_cast<long>(out_count));
    if (st.has_texture) {
      op.texture = textures_[0];
      // Keeps the texels alive if the caller releases or rebinds the texture before the queue
      // runs; RunPendingDraws releases it.
      op.texture->AddRef();
    }
    Defer(std::move(op));
    return Hr::Ok;
  }
  // No copy of the vertices is needed here, as scratch_ stays untouched until the call returns.
  RunBands(area,
           [&](int32_t b, int32_t e, RasterCounters* c) { RasterTriangles(st, scratch_.data(), out_count, b, e, c); });
  return Hr::Ok;
}

// Plays the part of one operation that falls into rows y0 to y1, end excluded. Bands that miss its
// area return at once.
void Device8::RunPendingOp(const PendingOp& op, int32_t y0, int32_t y1, RasterCounters* counters) {
  const int32_t top = std::max(y0, op.area.top), bottom = std::min(y1, op.area.bottom);
  if (top >= bottom) return;
  if (!op.clear) {
    RasterTriangles(op.st, pending_vertices_.data() + op.first, op.count, top, bottom, counters);
    return;
  }
  const RECT band{op.area.left, top, op.area.right, bottom};
  if (op.clear_flags & Clear::Target) FillColor(op.st.target, band, op.color);
  if (op.clear_flags & Clear::ZBuffer) FillDepth(op.st.target, band, op.z);
}

// Returns how many queue entries, from `first` on, were dealt with for these rows; 0 tells the
// caller to run the entry at `first` by itself. Several bands may call this at once, so it only
// reads the queue.
size_t Device8::RunPendingLayers(size_t first, int32_t y0, int32_t y1, RasterCounters* counters) {
  // An optional clear and then the plain "over" draws of 1:1 texels that
  // follow it, on one target, go through the band together. A full-screen
  // plane comes as a draw per tile, so a band of a frame of several planes
  // holds a few dozen of them.
  constexpr size_t kMaxLayers = 64;
  const RasterTarget& target = pending_[first].st.target;
  OverClear clear;
  bool has_clear = false;
  size_t i = first;
  if (pending_[i].clear) {
    const PendingOp& op = pending_[i];
    const bool depth = (op.clear_flags & Clear::ZBuffer) != 0;
    // The combined path takes its clear depth as a 16-bit value, so a depth clear in another
    // format goes the single way.
    if (depth && target.depth_format != Fmt::D16) return 0;
    clear.x_begin = op.area.left;
    clear.x_end = op.area.right;
    clear.y_begin = std::max(y0, op.area.top);
    clear.y_end = std::min(y1, op.area.bottom);
    clear.color = (op.clear_flags & Clear::Target) != 0;
    // A target without alpha always stores 0xFF in the top byte.
    clear.argb = op.color | (target.force_opaque ? 0xFF000000u : 0);
    clear.depth = depth;
    clear.z = depth ? QuantizeDepth16(op.z) : 0;
    has_clear = true;
    ++i;
  }
  OverLayer layers[kMaxLayers];
  size_t count = 0;
  for (; i < pending_.size() && count < kMaxLayers; ++i) {
    const PendingOp& op = pending_[i];
    // A second clear or a different colour or depth memory ends the run, because all layers share
    // one target description.
    if (op.clear || op.st.target.pixels != target.pixels || op.st.target.depth != target.depth) break;
    // Passed over but still counted as done, since it has nothing to draw in this band.
    if (op.area.bottom <= y0 || op.area.top >= y1) continue;  // nothing in these rows
    // A draw that does not qualify stays in the queue order and becomes the first entry of the
    // next call.
    if (!OverLayerOf(op.st, pending_vertices_.data() + op.first, op.count, y0, y1, &layers[count])) break;
    ++count;
  }
  // With no layer found, entries passed over so far are not reported as used; a clear standing
  // alone is thus left to RunPendingOp.
  if (count == 0) return 0;
  BlendOverLayers(target, has_clear ? &clear : nullptr, layers, static_cast<int>(count), y0, y1, counters);
  // With a clear at 4, layers at 5 and 7, 6 outside the rows and 8 not qualifying, this returns 4
  // and the caller goes on at 8.
  return i - first;
}

// Adds to the queue and then publishes this device in the ledger, so that holders of the shared
// ledger can tell that work is outstanding.
void Device8::Defer(PendingOp op) {
  pending_.push_back(std::move(op));
  ledger_->pending.store(this, std::memory_order_release);
}

void Device8::RunPendingDraws() {
  std::lock_guard lock(mutex_);
  if (pending_.empty()) return;
  // Withdrawn before playback, so the ledger no longer announces the queue while it is being
  // worked off.
  ledger_->pending.store(nullptr, std::memory_order_release);
  // The union of all areas decides about splitting, so many small tiles that would each stay on
  // one thread can be shared out together.
  RECT all = pending_.front().area;
  for (const PendingOp& op : pending_) {
    all.left = std::min(all.left, op.area.left);
    all.top = std::min(all.top, op.area.top);
    all.right = std::max(all.right, op.area.right);
    all.bottom = std::max(all.bottom, op.area.bottom);
  }
  // Each pixel still sees every operation in the order it was given, so the
  // result is the one the operations would have had one after another.
  RunBands(all, [&](int32_t b, int32_t e, RasterCounters* c) {
    // Rows 0 to 100 are played as 0..32, 32..64, 64..96 and 96..100, and each step walks the whole
    // queue.
    for (int32_t y0 = b; y0 < e; y0 += kPendingBandRows) {
      const int32_t y1 = std::min(e, y0 + kPendingBandRows);
      for (size_t i = 0; i < pending_.size();) {
        const size_t used = RunPendingLayers(i, y0, y1, c);
        if (used > 0) {
          i += used;
          continue;
        }
        RunPendingOp(pending_[i], y0, y1, c);
        ++i;
      }
    }
  });
  // Only now that all bands are finished may the references go, because the snapshots point
  // straight at the texels.
  for (PendingOp& op : pending_)
    if (op.texture) op.texture->Release();
  pending_.clear();
  pending_vertices_.clear();
}

// ---- cursor

HResult Device8::SetCursorProperties(uint32_t hot_x, uint32_t hot_y, Surface8* image) {
  std::lock_guard lock(mutex_);
  // The image may itself be a target with draws still queued.
  RunPendingDraws();
  // Only a 32 x 32 image with alpha is accepted, with the hot spot inside it.
  if (!image || image->Format() != Fmt::A8R8G8B8 || image->Width() != 32 || image->Height() != 32 || hot_x >= 32 ||
      hot_y >= 32)
    return Hr::InvalidCall;
  return window_->SetCursorImage(image->Pixels32(), hot_x, hot_y) ? Hr::Ok : Hr::InvalidCall;
}

// Returns the previous visibility as 1 or 0, not the new one.
int32_t Device8::ShowCursor(int32_t show) {
  std::lock_guard lock(mutex_);
  bool previous = cursor_visible_;
  cursor_visible_ = show != 0;
  window_->ShowCursor(cursor_visible_);
  return previous ? 1 : 0;
}

// ---- extensions

void Device8::SetDamageClip(const RECT* rect) {
  std::lock_guard lock(mutex_);
  has_damage_clip_ = rect != nullptr;
  if (rect) damage_clip_ = *rect;
}

void Device8::SetDrawThreads(int threads) {
  std::lock_guard lock(mutex_);
  // The queue runs on the present pool before that pool is replaced.
  RunPendingDraws();
  threads = std::clamp(threads, 1, 64);
  // One thread means no pool at all, and RunBands then works on the caller's thread. An unchanged
  // count keeps the existing pool.
  if (threads == 1) {
    bands_.reset();
  } else if (!bands_ || bands_->Threads() != threads) {
    bands_ = std::make_unique<RowBandPool>(threads);
  }
}

// Counts the calls that set render and stage states, refused ones included; queued draws do not
// affect it.
uint64_t Device8::StateCalls() {
  std::lock_guard lock(mutex_);
  return state_calls_;
}

RasterCounters Device8::Counters() {
  std::lock_guard lock(mutex_);
  // Pixels are counted only when drawn, so queued work has to run for the totals to include it.
  RunPendingDraws();
  return counters_;
}

void Device8::RecordDraws(bool on) {
  std::lock_guard lock(mutex_);
  record_draws_ = on;
  // Earlier records are dropped whether recording is switched on or off, so they have to be taken
  // before it is switched off.
  draw_records_.clear();
}

std::vector<Device8::DrawRecord> Device8::TakeDrawRecords() {
  std::lock_guard lock(mutex_);
  // Hands the list over and leaves an empty one; recording goes on if it was on.
  return std::exchange(draw_records_, {});
}

void Device8::RecordCalls(bool on) {
  std::lock_guard lock(mutex_);
  record_calls_ = on;
  call_records_.clear();
}

std::vector<Device8::CallRecord> Device8::TakeCallRecords() {
  std::lock_guard lock(mutex_);
  return std::exchange(call_records_, {});
}

void Device8::ResetCounters() {
  std::lock_guard lock(mutex_);
  // Draws issued before the reset are run first, or their pixels would be counted after it.
  RunPendingDraws();
  counters_ = RasterCounters{};
}

}  // namespace pf
