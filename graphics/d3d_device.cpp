/*
 * Wraps one Direct3D 8 device for the engine, from choosing a format and processing mode at
 * creation, through each frame's begin, end and present, to recovery when the device is lost.
 * Create fills the capability record, format choices and present parameters that later calls read,
 * and ResetIfLost reuses those parameters for each reset. Vertex format calls only record state,
 * which the draw calls then hand to the device. The cursor picture and effect texts are held in
 * system memory so that a reset can rebuild both. The free functions at the end cover locking,
 * copying and releasing device objects.
 */
#include "graphics/d3d_device.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "graphics/render_target.h"
#include "graphics/texture_convert.h"
#include "platform/gfx/fvf.h"
#include "platform/gfx/present_window.h"
#include "platform/ui/ui_types.h"

namespace {

// Create sets this before the device exists, so a non-null instance does not prove that there is a
// device. The helpers below therefore test GetDevice() as well.
qnD3DDevice* g_device = nullptr;

// Presents left out after the window was minimised.
constexpr int kMinimizedSkip = 30;
// The pointer over the client area, as a mouse move reports it.
constexpr pf::LPARAM kSetCursorLParam =
    pf::MAKELPARAM(pf::HTCLIENT, static_cast<int>(pf::WindowMessageNumber(pf::WM_MOUSEMOVE)));

bool Is32BitDisplay(uint32_t f) { return f == qnD3DFormat::A8R8G8B8 || f == qnD3DFormat::X8R8G8B8; }

}  // namespace

// A power of two has a single set bit, so n & (n - 1) is 0 for it and n comes back unchanged; 0
// takes the same exit.
uint32_t qnNextPowerOfTwo(uint32_t n) {
  if (n == 0 || (n & (n - 1)) == 0) return n;
  // Above 2^31 no power of two fits in 32 bits. Without this exit p would shift out to 0 and the
  // loop would never end.
  if (n > 0x80000000u) return 0;
  // For n = 100, p doubles from 1 through 64 to 128 and stops there.
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Hardware processing and edge antialiasing start as wishes from the settings; Create turns them
// off when the adapter cannot provide them.
qnD3DDevice::qnD3DDevice(const qnD3DDeviceSettings& settings)
    : settings_(settings), hardware_vp_(settings.hard_tnl != 0), edge_antialias_(settings.antialias != 0) {}

qnD3DDevice::~qnD3DDevice() { Destroy(); }

qnD3DDevice* qnD3DDevice::Instance() { return g_device; }

pf::RECT qnD3DDevice::ClientRect() const { return window_ ? window_->ClientRect() : pf::RECT{}; }

// ---- creation

bool qnD3DDevice::TryCreateDevice(pf::PresentParameters* params) {
  // Each attempt works on its own copy, so whatever a failed CreateDevice writes into the record
  // does not reach the next attempt or the caller.
  if (hardware_vp_) {
    pf::PresentParameters attempt = *params;
    if (pf::Succeeded(d3d_->CreateDevice(0, pf::DeviceType::Hal, window_,
                                         pf::Behavior::HardwareVertexProcessing | pf::Behavior::Multithreaded, &attempt,
                                         &device_))) {
      *params = attempt;
      return true;
    }
  }
  pf::PresentParameters attempt = *params;
  if (pf::Succeeded(d3d_->CreateDevice(0, pf::DeviceType::Hal, window_,
                                       pf::Behavior::SoftwareVertexProcessing | pf::Behavior::Multithreaded, &attempt,
                                       &device_))) {
    // CreateVertexShader reads this flag later and must ask for software processing on such a
    // device.
    hardware_vp_ = false;
    *params = attempt;
    return true;
  }
  return false;
}

// Returns 1 once the device stands and 0 on failure. A second call while a device exists is
// refused and changes nothing.
int qnD3DDevice::Create(pf::PresentWindow* window, int depth32) {
  if (device_ || !window) return 0;
  window_ = window;
  depth32_ = depth32 != 0;
  depth_buffer_ = settings_.use_z != 0;
  g_device = this;

  d3d_ = pf::Direct3DCreate8(pf::kSdkVersion);
  if (!d3d_) return 0;
  d3d_->GetDeviceCaps(0, pf::DeviceType::Hal, &caps_);
  if (!(caps_.RasterCaps & pf::CapsBit::AntialiasEdges)) edge_antialias_ = false;
  // With limits of 4096 by 2048 the side becomes 2048, so a square target of that size fits both
  // limits. Settings other than -1 are kept.
  if (settings_.backbuffer_max_size == -1)
    settings_.backbuffer_max_size = static_cast<int32_t>(std::min(caps_.MaxTextureWidth, caps_.MaxTextureHeight));

  d3d_->GetAdapterIdentifier(0, 2, &identifier_);
  pf::DisplayMode mode{};
  if (!pf::Succeeded(d3d_->GetAdapterDisplayMode(0, &mode))) return 0;
  display_format_ = mode.Format;
  // Asked for the record only: the answer decides nothing.
  for (uint32_t f : {qnD3DFormat::A8R8G8B8, qnD3DFormat::X8R8G8B8, qnD3DFormat::R5G6B5})
    if (pf::Succeeded(d3d_->CheckDeviceType(0, pf::DeviceType::Hal, display_format_, f, 1))) break;

  client_ = ClientRect();
  pf::PresentParameters pp{};
  // A negative size would turn into a huge unsigned number, so it is raised to 0 before the cast.
  pp.BackBufferWidth = static_cast<uint32_t>(std::max(client_.right, 0));
  pp.BackBufferHeight = static_cast<uint32_t>(std::max(client_.bottom, 0));
  pp.BackBufferFormat = display_format_;
  pp.BackBufferCount = 1;
  // EndFrame presents partial rectangles, which Direct3D 8 allows only with the copy swap effect.
  pp.SwapEffect = pf::SwapEffect::Copy;
  pp.DeviceWindow = window_;
  pp.Windowed = 1;
  if (settings_.backbuffer) pp.Flags = pf::PresentFlag::LockableBackBuffer;
  if (depth_buffer_) {
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = depth32_ ? qnD3DFormat::D32 : qnD3DFormat::D16;
  }

  uint32_t required = pf::VertexShaderVersion(static_cast<uint32_t>(settings_.vertex_shader_major),
                                              static_cast<uint32_t>(settings_.vertex_shader_minor));
  // Hardware shaders below the configured version rule out hardware processing, so TryCreateDevice
  // goes straight to its software attempt.
  if (caps_.VertexShaderVersion < required) hardware_vp_ = false;

  bool created = TryCreateDevice(&pp);
  uint32_t tried = pp.BackBufferFormat;
  // An X8R8G8B8 display tries X8R8G8B8, A8R8G8B8, then R5G6B5; an A8R8G8B8 display tries itself,
  // then R5G6B5. No format comes up twice, and a failure with R5G6B5 ends the loop.
  while (!created) {
    uint32_t next;
    if (tried == qnD3DFormat::X8R8G8B8)
      next = qnD3DFormat::A8R8G8B8;
    else if (tried != qnD3DFormat::R5G6B5 && Is32BitDisplay(display_format_))
      next = qnD3DFormat::R5G6B5;
    else
      return 0;
    // A fresh record: the back buffer takes the client size and is not lockable.
    pf::PresentParameters fresh{};
    fresh.BackBufferFormat = next;
    fresh.BackBufferCount = 1;
    fresh.SwapEffect = pf::SwapEffect::Copy;
    fresh.DeviceWindow = window_;
    fresh.Windowed = 1;
    // The depth choice is carried over, since depth_buffer_ stays set and the frame clears rely on
    // it.
    fresh.EnableAutoDepthStencil = pp.EnableAutoDepthStencil;
    fresh.AutoDepthStencilFormat = pp.AutoDepthStencilFormat;
    pp = fresh;
    tried = next;
    created = TryCreateDevice(&pp);
  }

  // This is the record that worked, including a fallback format, and ResetIfLost starts from it.
  present_params_ = pp;
  // Large draws and clears split their rows over a few helper threads; the
  // image does not depend on their number.
  device_->SetDrawThreads(static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u)));
  FetchSurfaces();
  texture_memory_at_creation_ = device_->GetAvailableTextureMem();

  // Asks whether a texture of format f can be a render target while the display is in its current
  // format.
  auto accepts = [&](uint32_t f) {
    return pf::Succeeded(d3d_->CheckDeviceFormat(0, pf::DeviceType::Hal, display_format_, pf::Usage::RenderTarget,
                                                 pf::ResourceType::Texture, f));
  };
  // A format with alpha is preferred; 0 records that neither 32-bit format is accepted.
  rt_format_ = accepts(qnD3DFormat::A8R8G8B8)   ? qnD3DFormat::A8R8G8B8
               : accepts(qnD3DFormat::X8R8G8B8) ? qnD3DFormat::X8R8G8B8
                                                : 0;
  low_rt_format_ = accepts(qnD3DFormat::A4R4G4B4) ? qnD3DFormat::A4R4G4B4
                   : accepts(qnD3DFormat::R5G6B5) ? qnD3DFormat::R5G6B5
                                                  : 0;
  return 1;
}

// Both getters add a reference that ReleaseSurfaces must give back. Direct3D refuses a Reset while
// the back buffer or depth surface is still referenced.
void qnD3DDevice::FetchSurfaces() {
  device_->GetDepthStencilSurface(&depth_surface_);
  device_->GetBackBuffer(0, 0, &back_buffer_);
}

void qnD3DDevice::ReleaseSurfaces() {
  ReleaseInterface(depth_surface_);
  depth_surface_ = nullptr;
  ReleaseInterface(back_buffer_);
  back_buffer_ = nullptr;
}

// Objects made by the device go before the device, and the device before the Direct3D object that
// made it. Pointers are nulled after release, so the destructor can run this again after an
// explicit Destroy.
void qnD3DDevice::Destroy() {
  DestroyRenderTargetPool();
  cursor_image_.clear();
  for (auto& [id, entry] : effects_) {
    ReleaseInterface(entry.effect);
    entry.effect = nullptr;
  }
  effects_.clear();
  ReleaseInterface(saved_target_);
  saved_target_ = nullptr;
  ReleaseSurfaces();
  ReleaseInterface(device_);
  device_ = nullptr;
  ReleaseInterface(d3d_);
  d3d_ = nullptr;
  // Another instance may have taken over the global pointer in the meantime, and it must keep it.
  if (g_device == this) g_device = nullptr;
}

// ---- lost device and reset

int qnD3DDevice::ResetIfLost(int force) {
  // The answer is 1 while the device cannot be used, and 0 when it is usable, was just reset or
  // does not exist.
  if (!device_) return 0;
  pf::HResult hr = device_->TestCooperativeLevel();
  // A device in this state cannot be reset yet; a later call tries again once it reports
  // DeviceNotReset.
  if (hr == pf::Hr::DeviceLost) {
    lost_ = true;
    return 1;
  }
  // Testing lost_ makes a reset that failed earlier run again even if the device now reports no
  // problem.
  if (hr != pf::Hr::DeviceNotReset && !lost_ && !force) return 0;

  // The pool's objects and the held surfaces must be released first, or Reset fails.
  if (pool_) pool_->ReleaseObjects();
  ReleaseSurfaces();
  lost_ = true;

  // The window may have changed size since the last reset, so the back buffer follows the present
  // client area.
  client_ = ClientRect();
  present_params_.BackBufferWidth = static_cast<uint32_t>(std::max(client_.right, 0));
  present_params_.BackBufferHeight = static_cast<uint32_t>(std::max(client_.bottom, 0));
  // Reset gets a copy, so a failed call leaves the stored parameters intact for the next attempt.
  pf::PresentParameters pp = present_params_;
  if (!pf::Succeeded(device_->Reset(&pp))) {
    // Keep a drawing device's surfaces at hand for the next attempt.
    FetchSurfaces();
    return 1;
  }
  present_params_ = pp;
  // A reset drops the device's render states, so the cached preset numbers return to the initial
  // values given in the header.
  render_preset_ = 7;
  blend_preset_ = 6;
  lost_ = false;
  if (cursor_on_ && !cursor_image_.empty()) {
    // SetCursorImage assigns cursor_image_ while it runs, so it is given a separate copy to read
    // from.
    std::vector<uint8_t> held = cursor_image_;
    SetCursorImage(held.data(), 32, 32, 4, 32 * 4, cursor_hot_x_, cursor_hot_y_);
    RepostSetCursor();
  }
  FetchSurfaces();
  if (pool_) {
    int count = pool_->count;
    pool_->count = 0;
    CreateRenderTargetPool(count);
  }
  RecreateEffects();
  return 0;
}

// ---- frame

int qnD3DDevice::BeginFrame() {
  if (!device_) return 0;
  device_->BeginScene();
  // The depth flag is passed only when a depth buffer exists, because Direct3D fails a depth clear
  // without one.
  device_->Clear(0, nullptr, pf::Clear::Target | (depth_buffer_ ? pf::Clear::ZBuffer : 0u), clear_color_, 1.0f, 0);
  // Set again each frame, because a reset loses the state.
  if (edge_antialias_) device_->SetRenderState(pf::Rs::EdgeAntialias, 1);
  return 1;
}

// Returns 1 only when Present succeeded; a skipped frame and an empty rectangle both give 0. The
// scene is ended in either case.
int qnD3DDevice::EndFrame(pf::RECT* rect) {
  if (!device_) return 0;
  device_->EndScene();
  if (rect) {
    if (window_->IsMinimized()) {
      // The counter restarts on each such call while the window stays minimised. After it is
      // restored, 30 calls that get as far as the counter return 0 and the next one presents.
      present_skip_ = kMinimizedSkip;
      return 0;
    }
    pf::RECT client = ClientRect();
    rect->left = std::max(rect->left, client.left);
    rect->top = std::max(rect->top, client.top);
    rect->right = std::min(rect->right, client.right);
    rect->bottom = std::min(rect->bottom, client.bottom);
    // In an 800 by 600 client area, (780, -10, 900, 50) is clipped to (780, 0, 800, 50). A
    // rectangle from 820 to 900 ends with left 820 and right 800, so nothing is presented.
    if (rect->left >= rect->right || rect->top >= rect->bottom) return 0;
  }
  if (present_skip_ > 0) {
    --present_skip_;
    return 0;
  }
  // The vertical-blank wait is the window's (no busy polling of the raster status).
  if (settings_.vsync && (caps_.Caps & pf::CapsBit::ReadScanline)) window_->WaitForVerticalBlank();
  // The same rectangle serves as source and destination, so the pixels keep their place and are
  // not stretched.
  return pf::Succeeded(device_->Present(rect, rect, nullptr, nullptr)) ? 1 : 0;
}

int qnD3DDevice::ClearTarget(uint32_t argb) {
  if (!device_) return 0;
  device_->Clear(0, nullptr, pf::Clear::Target | (depth_buffer_ ? pf::Clear::ZBuffer : 0u), argb, 1.0f, 0);
  return 1;
}

int qnD3DDevice::ClearDepth() {
  if (!device_) return 0;
  // A device without a depth buffer has nothing to clear, which still counts as success.
  if (depth_buffer_) device_->Clear(0, nullptr, pf::Clear::ZBuffer, 0, 1.0f, 0);
  return 1;
}

pf::HResult qnD3DDevice::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float min_z,
                                     float max_z) {
  if (!device_) return pf::Hr::InvalidCall;
  // One zero side is enough to discard the whole rectangle, including x and y; the depth range
  // stays the caller's.
  if (width == 0 || height == 0) {
    pf::RECT c = ClientRect();
    x = 0;
    y = 0;
    width = static_cast<uint32_t>(std::max(c.right, 0));
    height = static_cast<uint32_t>(std::max(c.bottom, 0));
  }
  pf::Viewport8 vp{x, y, width, height, min_z, max_z};
  return device_->SetViewport(&vp);
}

// Without a device both sizes are reported as 0.
void qnD3DDevice::GetViewportSize(uint32_t* width, uint32_t* height) {
  pf::Viewport8 vp{};
  if (device_) device_->GetViewport(&vp);
  if (width) *width = vp.Width;
  if (height) *height = vp.Height;
}

void qnD3DDevice::CopyAdapterIdentifier(void* dest) const {
  // The destination must have room for a whole pf::AdapterIdentifier8.
  if (dest) std::memcpy(dest, &identifier_, sizeof identifier_);
}

uint32_t qnD3DDevice::GetAvailableTextureMemory() { return device_ ? device_->GetAvailableTextureMem() : 0; }

void qnD3DDevice::GetTextureMemoryMB(uint32_t* at_creation, uint32_t* now) {
  // Shifting by 20 divides bytes by 1048576, so 268435456 gives 256.
  if (at_creation) *at_creation = texture_memory_at_creation_ >> 20;
  if (now) *now = GetAvailableTextureMemory() >> 20;
}

// ---- drawing

int qnD3DDevice::SetVertexFormat(uint32_t fvf) {
  // Nothing reaches the device here. Direct3D 8 takes a vertex format code in SetVertexShader just
  // as it takes a shader handle, so one field holds either.
  vertex_shader_ = fvf;
  vertex_stride_ = pf::FvfVertexSize(fvf);
  return 1;
}

// A shader handle does not tell the vertex size, so the stride comes from a format code describing
// the same vertices.
int qnD3DDevice::SetVertexShaderAndStride(uint32_t fvf_for_stride, uint32_t shader) {
  vertex_shader_ = shader;
  vertex_stride_ = pf::FvfVertexSize(fvf_for_stride);
  return 1;
}

// Needs an earlier SetVertexFormat or SetVertexShaderAndStride for the stride. The result of the
// draw is not reported: 1 only means a device was there.
int qnD3DDevice::DrawPrimitiveUser(uint32_t primitive_type, const void* vertices, uint32_t primitive_count) {
  if (!device_) return 0;
  device_->SetVertexShader(vertex_shader_);
  device_->DrawPrimitiveUP(primitive_type, primitive_count, vertices, vertex_stride_);
  return 1;
}

int qnD3DDevice::DrawIndexedTriangles(pf::VertexBuffer8* vertices, pf::IndexBuffer8* indices, uint32_t start_index,
                                      uint32_t triangle_count) {
  // A zero stride is refused because the vertex count below is divided by it.
  if (!device_ || !vertices || !indices || vertex_stride_ == 0) return 0;
  device_->SetStreamSource(0, vertices, vertex_stride_);
  device_->SetIndices(indices, 0);
  device_->SetVertexShader(vertex_shader_);
  pf::VertexBufferDesc desc{};
  vertices->GetDesc(&desc);
  // The vertex range covers the whole buffer: 3200 bytes at a stride of 32 make 100 vertices.
  return pf::Succeeded(device_->DrawIndexedPrimitive(pf::Prim::TriangleList, 0, desc.Size / vertex_stride_, start_index,
                                                     triangle_count))
             ? 1
             : 0;
}

// ---- resources

pf::Texture8* qnD3DDevice::CreateTexture(uint32_t format, int pool_code, uint32_t* width, uint32_t* height) {
  if (!device_ || !width || !height) return nullptr;
  static constexpr uint32_t kPools[3] = {pf::Pool::Default, pf::Pool::SystemMem, pf::Pool::Managed};
  if (pool_code < 0 || pool_code > 2) return nullptr;
  *width = qnNextPowerOfTwo(*width);
  *height = qnNextPowerOfTwo(*height);
  pf::Texture8* t = nullptr;
  // The caller gets the raised sizes, such as 128 by 64 for 100 by 60, and must scale its texture
  // coordinates to them. There is a single mip level, and t stays null if creation fails.
  device_->CreateTexture(*width, *height, 1, 0, format, kPools[pool_code], &t);
  return t;
}

pf::Texture8* qnD3DDevice::CreateManagedTexture(int bits_per_pixel, uint32_t* width, uint32_t* height) {
  // Depths other than 16 get the 32-bit format. Direct3D restores managed textures itself after a
  // reset.
  return CreateTexture(bits_per_pixel == 16 ? qnD3DFormat::A4R4G4B4 : qnD3DFormat::A8R8G8B8, 2, width, height);
}

int qnD3DDevice::SetTexture(pf::Texture8* texture, uint32_t stage) {
  if (!device_) return 0;
  return pf::Succeeded(device_->SetTexture(stage, texture)) ? 1 : 0;
}

// A literal 0 as first argument selects this overload and is refused; unbinding a stage takes
// nullptr.
int qnD3DDevice::SetTexture(int code, uint32_t stage) {
  if (!device_ || (code != -1 && code != -2) || !pool_) return 0;
  size_t index = code == -1 ? 0 : 1;
  if (index >= pool_->textures.size() || !pool_->textures[index]) return 0;
  return SetTexture(pool_->textures[index], stage);
}

int qnD3DDevice::CopyTexture(pf::Texture8* source, pf::Texture8* dest) {
  if (!device_ || !source || !dest) return 0;
  pf::Surface8 *s = nullptr, *d = nullptr;
  source->GetSurfaceLevel(0, &s);
  dest->GetSurfaceLevel(0, &d);
  // CopySurface refuses null, so a level that could not be fetched ends as 0. Each fetched surface
  // carries a reference, which is returned below.
  int ok = CopySurface(s, d);
  ReleaseInterface(s);
  ReleaseInterface(d);
  return ok;
}

pf::Texture8* qnD3DDevice::ConvertTexture(uint32_t format, pf::Texture8* source) {
  uint32_t width = 0, height = 0, source_format = 0;
  if (!device_ || !GetTextureLevelDesc(source, &width, &height, &source_format)) return nullptr;
  // The source format picks the row and the wanted format the column; a negative index marks a
  // format outside the table.
  int row = SurfaceConverterIndex(source_format), column = SurfaceConverterIndex(format);
  if (row < 0 || column < 0) return nullptr;
  qnSurfaceConverter convert = qnSurfaceConverterTable[row][column];
  if (!convert) return nullptr;
  pf::Texture8* made = CreateTexture(format, 2, &width, &height);
  if (!made) return nullptr;
  pf::Surface8 *from = nullptr, *to = nullptr;
  source->GetSurfaceLevel(0, &from);
  made->GetSurfaceLevel(0, &to);
  int ok = from && to ? convert(this, from, to) : 0;
  ReleaseInterface(from);
  ReleaseInterface(to);
  // A texture whose conversion failed is released here, so the caller never receives a partly
  // filled one. On success the caller owns the reference.
  if (!ok) {
    made->Release();
    return nullptr;
  }
  return made;
}

pf::VertexBuffer8* qnD3DDevice::CreateVertexBuffer(uint32_t bytes, uint32_t fvf) {
  pf::VertexBuffer8* b = nullptr;
  if (device_) device_->CreateVertexBuffer(bytes, 0, fvf, pf::Pool::Managed, &b);
  return b;
}

pf::IndexBuffer8* qnD3DDevice::CreateIndexBuffer(uint32_t bytes) {
  pf::IndexBuffer8* b = nullptr;
  // Indices are 16 bits wide, so 300 bytes hold 150 of them.
  if (device_) device_->CreateIndexBuffer(bytes, 0, qnD3DFormat::INDEX16, pf::Pool::Managed, &b);
  return b;
}

uint32_t qnD3DDevice::CreateVertexShader(const uint32_t* declaration, const uint32_t* function) {
  if (!device_) return 0;
  uint32_t handle = 0;
  // The usage must match the way the device was created, which hardware_vp_ records after any
  // fallback.
  if (!pf::Succeeded(device_->CreateVertexShader(
          declaration, function, &handle, hardware_vp_ ? 0u : static_cast<uint32_t>(pf::Usage::SoftwareProcessing))))
    return 0;
  return handle;
}

void qnD3DDevice::DeleteVertexShader(uint32_t handle) {
  if (device_ && handle) device_->DeleteVertexShader(handle);
}

int qnD3DDevice::SetVertexShaderConstants(uint32_t count, uint32_t first, const void* data) {
  if (!device_) return 0;
  // The device takes the first register before the data and the count, unlike this method's own
  // order.
  return pf::Succeeded(device_->SetVertexShaderConstant(first, data, count)) ? 1 : 0;
}

// ---- cursor

int qnD3DDevice::SetCursorImage(const uint8_t* pixels, int width, int height, int bytes_per_pixel, int stride,
                                uint32_t hot_x, uint32_t hot_y) {
  // Clearing the flag makes ShowHardwareCursor do nothing and keeps ResetIfLost from restoring the
  // picture.
  if (!pixels) {
    cursor_on_ = false;
    return 0;
  }
  if (!device_ || bytes_per_pixel != 4 || width != 32 || height != 32 || stride < 32 * 4) return 0;
  cursor_hot_x_ = hot_x;
  cursor_hot_y_ = hot_y;
  // The held copy follows every accepted picture, so a reset brings back the
  // cursor that was last shown.
  std::vector<uint8_t> copy(32 * 32 * 4);
  // Rows are packed to 128 bytes whatever the source stride: with a stride of 256, row 2 is read
  // at 512 and stored at 256.
  for (int y = 0; y < 32; ++y) std::memcpy(&copy[y * 128], pixels + static_cast<size_t>(y) * stride, 128);
  cursor_image_ = copy;
  pf::Surface8* surface = nullptr;
  if (!pf::Succeeded(device_->CreateImageSurface(32, 32, qnD3DFormat::A8R8G8B8, &surface))) return 0;
  pf::LockedRect lr{};
  if (pf::Succeeded(surface->LockRect(&lr, nullptr, 0))) {
    // The locked surface may have a pitch above 128, so rows are copied one by one.
    for (int y = 0; y < 32; ++y) std::memcpy(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch, &copy[y * 128], 128);
    surface->UnlockRect();
  }
  pf::HResult hr = device_->SetCursorProperties(hot_x, hot_y, surface);
  surface->Release();
  // cursor_on_ keeps its earlier value when the device refuses the picture.
  if (!pf::Succeeded(hr)) return 0;
  device_->ShowCursor(1);
  cursor_on_ = true;
  return 1;
}

int qnD3DDevice::ShowHardwareCursor(int show) {
  if (!device_ || !cursor_on_ || lost_) return 0;
  // Catches a loss that ResetIfLost has not yet recorded in lost_.
  if (!pf::Succeeded(device_->TestCooperativeLevel())) {
    device_->ShowCursor(0);
    return 0;
  }
  // Opposite first, so the change is applied even when the device thinks nothing changed.
  device_->ShowCursor(show ? 0 : 1);
  device_->ShowCursor(show ? 1 : 0);
  return 1;
}

void qnD3DDevice::RepostSetCursor() {
  // The message is posted, not sent, so it is handled when the window's thread takes it from its
  // queue.
  if (window_) window_->PostMessage(pf::WM_SETCURSOR, reinterpret_cast<uintptr_t>(window_), kSetCursorLParam);
}

// ---- effects

uint32_t qnD3DDevice::CreateEffect(const char* text) {
  if (!device_ || !text) return 0;
  size_t length = std::strlen(text);
  pf::Effect* effect = nullptr;
  if (!pf::Succeeded(pf::CreateEffect(device_, text, static_cast<uint32_t>(length), &effect)) || !effect) return 0;
  // Numbers start at 1, which leaves 0 free as the failure answer, and a deleted effect's number
  // is not handed out again.
  uint32_t id = next_effect_id_++;
  EffectEntry& e = effects_[id];
  // The text is kept because RecreateEffects compiles the effect anew from it.
  e.text.assign(text, length);
  e.effect = effect;
  return id;
}

void qnD3DDevice::DeleteEffect(uint32_t id) {
  auto it = effects_.find(id);
  if (it == effects_.end()) return;
  ReleaseInterface(it->second.effect);
  effects_.erase(it);
}

// The pointer carries no extra reference, and a reset replaces it. Callers should keep the id and
// ask again, expecting null if the effect could not be rebuilt.
pf::Effect* qnD3DDevice::GetEffect(uint32_t id) const {
  auto it = effects_.find(id);
  return it == effects_.end() ? nullptr : it->second.effect;
}

void qnD3DDevice::RecreateEffects() {
  for (auto& [id, e] : effects_) {
    ReleaseInterface(e.effect);
    // If compiling fails, the entry stays with a null effect, so its id remains known and the next
    // reset tries again.
    e.effect = nullptr;
    if (device_) pf::CreateEffect(device_, e.text.data(), static_cast<uint32_t>(e.text.size()), &e.effect);
  }
}

// ---- helpers on device objects

int GetTextureLevelDesc(pf::Texture8* texture, uint32_t* width, uint32_t* height, uint32_t* format) {
  if (!texture) return 0;
  pf::SurfaceDesc d{};
  if (!pf::Succeeded(texture->GetLevelDesc(0, &d))) return 0;
  // Outputs are optional and are written only on success.
  if (width) *width = d.Width;
  if (height) *height = d.Height;
  if (format) *format = d.Format;
  return 1;
}

uint8_t* LockTexture(pf::Texture8* texture, const pf::RECT* rect, int32_t* pitch) {
  if (!texture) return nullptr;
  pf::LockedRect lr{};
  // The flag stops the lock from marking the texture dirty, so AddDirtyRect does it explicitly for
  // the same area. Each successful lock needs an UnlockTexture.
  if (!pf::Succeeded(texture->LockRect(0, &lr, rect, pf::Lock::NoDirtyUpdate))) return nullptr;
  texture->AddDirtyRect(rect);
  if (pitch) *pitch = lr.Pitch;
  return static_cast<uint8_t*>(lr.Bits);
}

void UnlockTexture(pf::Texture8* texture) {
  if (texture) texture->UnlockRect(0);
}

void ReleaseTexture(pf::Texture8* texture) {
  // Release is skipped once the device is gone.
  if (texture && qnD3DDevice::Instance() && qnD3DDevice::Instance()->GetDevice()) texture->Release();
}

int GetSurfaceBytesPerPixel(pf::Surface8* surface) {
  if (!surface) return 0;
  switch (surface->Format()) {
    case qnD3DFormat::A8R8G8B8: return 4;
    case qnD3DFormat::A4R4G4B4: return 2;
    default: return 0;
  }
}

int CopySurface(pf::Surface8* source, pf::Surface8* dest) {
  qnD3DDevice* dev = qnD3DDevice::Instance();
  if (!dev || !dev->GetDevice() || !source || !dest) return 0;
  int bpp = GetSurfaceBytesPerPixel(source);
  // Each non-zero size belongs to a single format, so equal sizes mean equal formats. That matters
  // because CopyRects does not convert; an X8R8G8B8 surface gives 0 and is refused.
  if (bpp == 0 || bpp != GetSurfaceBytesPerPixel(dest)) return 0;
  // Null rectangles with a count of 0 copy the whole surface.
  return pf::Succeeded(dev->GetDevice()->CopyRects(source, nullptr, 0, dest, nullptr)) ? 1 : 0;
}

uint8_t* LockBuffer(pf::VertexBuffer8* buffer) {
  uint8_t* p = nullptr;
  // Offset and size 0 lock the whole buffer, which stays locked until UnlockBuffer.
  return buffer && pf::Succeeded(buffer->Lock(0, 0, &p, 0)) ? p : nullptr;
}

uint8_t* LockBuffer(pf::IndexBuffer8* buffer) {
  uint8_t* p = nullptr;
  return buffer && pf::Succeeded(buffer->Lock(0, 0, &p, 0)) ? p : nullptr;
}

int UnlockBuffer(pf::VertexBuffer8* buffer) { return buffer && pf::Succeeded(buffer->Unlock()) ? 1 : 0; }
int UnlockBuffer(pf::IndexBuffer8* buffer) { return buffer && pf::Succeeded(buffer->Unlock()) ? 1 : 0; }

// The caller's pointer is not changed, so members that outlive the call must be nulled by the
// caller.
void ReleaseInterface(pf::Unknown* object) {
  if (object) object->Release();
}
