/*
 * Describes the adapter and hands out the object that answers capability queries and creates
 * devices. Direct3DCreate8 picks the description: the one stored by SetAdapterConfig if there is
 * one, otherwise SoftwareAdapter with the desktop size taken from the window server. The Direct3D8
 * object keeps its own copy, so a later change of the stored configuration affects adapters
 * created afterwards and not existing ones. The queries answer from that copy, accept adapter 0
 * alone, and check their arguments before writing a result.
 */
#include "platform/gfx/direct3d.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/gfx/device.h"
#include "platform/gfx/pixel_format.h"
#include "platform/ui/window_server.h"

namespace pf {

namespace {

// Guards g_config. Setting, clearing and adapter creation take it, so a creation sees either the
// old description or the new one whole.
std::mutex g_config_mutex;
std::optional<AdapterConfig> g_config;

// Clears the whole field first and copies at most size - 1 characters, so a long text is cut and
// the last byte stays zero. size must be at least 1.
void CopyText(char* dst, size_t size, const char* text) {
  std::memset(dst, 0, size);
  std::strncpy(dst, text, size - 1);
}

}  // namespace

AdapterConfig SoftwareAdapter() {
  AdapterConfig a;
  Caps8& c = a.caps;
  c.DeviceType = DeviceType::Hal;
  c.AdapterOrdinal = 0;
  c.Caps = 0;                             // no scan-line reads: presents never poll for the vertical blank
  c.PresentationIntervals = 0x80000001u;  // immediate and one
  c.CursorCaps = 0x1;                     // colour cursor
  c.DevCaps = 0x10 | 0x40 | 0x200;        // execute from system memory, textures in system memory, draw primitives 2
  c.PrimitiveMiscCaps = 0x10 | 0x20 | 0x40 | 0x80 | 0x800;  // cull none / cw / ccw, colour write mask, blend op
  c.RasterCaps = 0x10;                                      // depth test; no edge antialiasing
  c.ZCmpCaps = 0xFF;
  c.SrcBlendCaps = 0x1FFF;
  c.DestBlendCaps = 0x1FFF;
  c.AlphaCmpCaps = 0xFF;
  c.ShadeCaps = 0x8 | 0x4000;                                   // Gouraud colour and alpha
  c.TextureCaps = 0x1 | 0x2 | 0x4;                              // perspective, powers of two, alpha
  c.TextureFilterCaps = 0x100 | 0x200 | 0x1000000 | 0x2000000;  // point and linear, min and mag
  c.TextureAddressCaps = 0x1 | 0x2 | 0x4 | 0x8 | 0x20;          // wrap, mirror, clamp, border, mirror once
  c.LineCaps = 0x1 | 0x2 | 0x4 | 0x8;
  c.MaxTextureWidth = 8192;
  c.MaxTextureHeight = 8192;
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = 8192;
  c.MaxAnisotropy = 1;
  c.MaxVertexW = 1e10f;
  c.GuardBandLeft = -8192.0f;
  c.GuardBandTop = -8192.0f;
  c.GuardBandRight = 8192.0f;
  c.GuardBandBottom = 8192.0f;
  c.FVFCaps = 8;
  c.TextureOpCaps = 0xFFFF;  // disable .. blend current alpha
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  c.MaxPointSize = 1.0f;
  // DrawIndexedPrimitive enforces this limit: 0xFFFFF allows 1048575 triangles, which is 3145725
  // indices.
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFF;
  c.MaxStreams = 1;
  c.MaxStreamStride = 256;
  c.VertexShaderVersion = VertexShaderVersion(1, 1);
  c.MaxVertexShaderConst = 96;
  c.PixelShaderVersion = PixelShaderVersion(0, 0);
  c.MaxPixelShaderValue = 0.0f;

  CopyText(a.identifier.Driver, sizeof a.identifier.Driver, "qvrsoft");
  CopyText(a.identifier.Description, sizeof a.identifier.Description, "qvr software renderer");
  a.identifier.DriverVersionHighPart = 0x00010000;
  a.identifier.DriverVersionLowPart = 0x00000001;

  // The desktop mode assumed when no window server gives a usable size.
  a.display_mode = DisplayMode{1920, 1080, 60, Fmt::X8R8G8B8};
  static constexpr uint32_t kSizes[][2] = {{640, 480},   {800, 600},  {1024, 768}, {1280, 720},
                                           {1280, 1024}, {1600, 900}, {1920, 1080}};
  // The order of kSizes is the order in which EnumAdapterModes numbers the modes.
  for (const auto& s : kSizes) a.modes.push_back(DisplayMode{s[0], s[1], 60, Fmt::X8R8G8B8});
  // 1024 << 20 is 1073741824 bytes, or 1 GiB; the ull suffix keeps the shift in 64 bits if the
  // amount is raised.
  a.texture_memory = 1024ull << 20;
  return a;
}

void SetAdapterConfig(const AdapterConfig& config) {
  std::lock_guard lock(g_config_mutex);
  g_config = config;
}

void ClearAdapterConfig() {
  std::lock_guard lock(g_config_mutex);
  g_config.reset();
}

Direct3D8* Direct3DCreate8(uint32_t sdk_version) {
  if (sdk_version != kSdkVersion) return nullptr;
  // The lock is held until the return, through the window server query too. The mutex is not
  // recursive, so nothing called from here may set or clear the configuration.
  std::lock_guard lock(g_config_mutex);
  // A stored description is used as it is; the desktop size is not mixed into it.
  if (g_config) return new Direct3D8(*g_config);
  AdapterConfig a = SoftwareAdapter();
  // The desktop's size comes from the window server when one runs. The
  // format stays X8R8G8B8 whatever the desktop's depth: frames reach the
  // window server in that format, which converts them for the screen.
  if (WindowServer* server = CurrentWindowServer()) {
    POINT size = server->ScreenSize();
    // A zero or negative size keeps the default mode, since a negative number would turn into a
    // huge one in the unsigned fields.
    if (size.x > 0 && size.y > 0) {
      a.display_mode.Width = static_cast<uint32_t>(size.x);
      a.display_mode.Height = static_cast<uint32_t>(size.y);
    }
  }
  return new Direct3D8(std::move(a));
}

Direct3D8::Direct3D8(AdapterConfig config) : config_(std::move(config)) {}

HResult Direct3D8::GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier8* out) const {
  if (adapter != 0 || !out) return Hr::InvalidCall;
  *out = config_.identifier;
  // Flag 2 asks for no WHQL level.
  if (flags & 2) out->WhqlLevel = 0;
  return Hr::Ok;
}

// An unknown adapter has no modes, so a loop over the count simply ends.
uint32_t Direct3D8::GetAdapterModeCount(uint32_t adapter) const {
  return adapter == 0 ? static_cast<uint32_t>(config_.modes.size()) : 0;
}

HResult Direct3D8::EnumAdapterModes(uint32_t adapter, uint32_t index, DisplayMode* out) const {
  if (adapter != 0 || !out || index >= config_.modes.size()) return Hr::InvalidCall;
  *out = config_.modes[index];
  return Hr::Ok;
}

HResult Direct3D8::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) const {
  if (adapter != 0 || !out) return Hr::InvalidCall;
  // A configured failure gets a code of its own, distinct from the InvalidCall for bad arguments.
  if (config_.display_mode_fails) return Hr::NotAvailable;
  *out = config_.display_mode;
  return Hr::Ok;
}

// The display format and the windowed flag are ignored; the answer depends on the back buffer
// format.
HResult Direct3D8::CheckDeviceType(uint32_t adapter, uint32_t device_type, uint32_t, uint32_t back_buffer_format,
                                   int32_t) const {
  if (adapter != 0 || device_type != DeviceType::Hal) return Hr::InvalidCall;
  return IsDirect32(back_buffer_format) ? Hr::Ok : Hr::NotAvailable;
}

HResult Direct3D8::CheckDeviceFormat(uint32_t adapter, uint32_t device_type, uint32_t, uint32_t usage,
                                     uint32_t resource_type, uint32_t format) const {
  if (adapter != 0 || device_type != DeviceType::Hal) return Hr::InvalidCall;
  bool ok;
  // A configured check decides alone. Without one, depth usage is tested before render target
  // usage, so a request with both bits is judged as a depth format.
  if (config_.check_format) {
    ok = config_.check_format(usage, resource_type, format);
  } else if (usage & Usage::DepthStencil) {
    ok = IsDepthFormat(format);
  } else if (usage & Usage::RenderTarget) {
    // The rasteriser draws into 32-bit targets only.
    ok = IsDirect32(format);
  } else {
    ok = IsColorFormat(format);
  }
  return ok ? Hr::Ok : Hr::NotAvailable;
}

HResult Direct3D8::GetDeviceCaps(uint32_t adapter, uint32_t device_type, Caps8* out) const {
  if (adapter != 0 || !out || device_type != DeviceType::Hal) return Hr::InvalidCall;
  *out = config_.caps;
  return Hr::Ok;
}

HResult Direct3D8::CreateDevice(uint32_t adapter, uint32_t device_type, PresentWindow* window, uint32_t behavior,
                                PresentParameters* params, Device8** out) {
  // The result pointer is cleared before the other checks, so a caller whose arguments are refused
  // here finds null and not an old pointer.
  if (!out) return Hr::InvalidCall;
  *out = nullptr;
  if (adapter != 0 || device_type != DeviceType::Hal || !params) return Hr::InvalidCall;
  if (!window && !params->DeviceWindow) return Hr::InvalidCall;
  if (!(behavior &
        (Behavior::HardwareVertexProcessing | Behavior::SoftwareVertexProcessing | Behavior::MixedVertexProcessing)))
    return Hr::InvalidCall;
  // The configured function is a gate, not a factory: a failure code ends the attempt, while
  // success goes on to the normal creation below.
  if (config_.create_device) {
    HResult hr = config_.create_device(behavior, *params);
    if (!Succeeded(hr)) return hr;
  }
  // The window argument wins over the one in params, which serves when the argument is null.
  return Device8::Create(this, window ? window : params->DeviceWindow, behavior, params, out);
}

}  // namespace pf
