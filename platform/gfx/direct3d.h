// The adapter object: capability queries and device creation.
//
// The software adapter's description (capabilities, identifier, display
// mode, answers of the format checks) is data, so the window server can give
// the real desktop mode and tests can stand in any adapter: a different
// display format, device creation that fails for given attempts, a device
// that reports itself lost.
#pragma once

#include <functional>
#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/resource.h"

namespace pf {

class Device8;
class Effect;

struct AdapterConfig {
  Caps8 caps{};
  AdapterIdentifier8 identifier{};
  DisplayMode display_mode{};
  bool display_mode_fails = false;
  std::vector<DisplayMode> modes;
  // Texture memory the device reports when nothing is allocated.
  uint64_t texture_memory = 0;

  // Optional answers that replace the software adapter's own.
  // Device creation: a failure code refuses the attempt.
  std::function<HResult(uint32_t behavior, const PresentParameters& params)> create_device;
  // TestCooperativeLevel of devices of this adapter.
  std::function<HResult()> cooperative_level;
  // Reset of devices of this adapter: a failure code refuses it.
  std::function<HResult(const PresentParameters& params)> reset;
  // CheckDeviceFormat: true when the format is accepted.
  std::function<bool(uint32_t usage, uint32_t resource_type, uint32_t format)> check_format;
  // Effect compilation (see effect.h).
  std::function<HResult(const void* text, uint32_t length, Effect** out)> create_effect;
};

// The software adapter as it describes itself.
AdapterConfig SoftwareAdapter();

// The adapter that Direct3DCreate8 hands out from now on (the software
// adapter when none is set). For the window server and tests.
void SetAdapterConfig(const AdapterConfig& config);
void ClearAdapterConfig();

class Direct3D8 : public Unknown {
 public:
  explicit Direct3D8(AdapterConfig config);

  uint32_t GetAdapterCount() const { return 1; }
  HResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier8* out) const;
  uint32_t GetAdapterModeCount(uint32_t adapter) const;
  HResult EnumAdapterModes(uint32_t adapter, uint32_t index, DisplayMode* out) const;
  HResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) const;
  HResult CheckDeviceType(uint32_t adapter, uint32_t device_type, uint32_t display_format, uint32_t back_buffer_format,
                          int32_t windowed) const;
  HResult CheckDeviceFormat(uint32_t adapter, uint32_t device_type, uint32_t display_format, uint32_t usage,
                            uint32_t resource_type, uint32_t format) const;
  HResult GetDeviceCaps(uint32_t adapter, uint32_t device_type, Caps8* out) const;
  HResult CreateDevice(uint32_t adapter, uint32_t device_type, PresentWindow* window, uint32_t behavior,
                       PresentParameters* params, Device8** out);

  const AdapterConfig& Config() const { return config_; }

 private:
  AdapterConfig config_;
};

// nullptr for another SDK version.
Direct3D8* Direct3DCreate8(uint32_t sdk_version);

}  // namespace pf
