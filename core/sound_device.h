// The sound output device as the shell sees it: made for the main window at
// start-up stage 1036 and destroyed at shut-down after the display mode is
// restored. The sound layer, above the core, registers a factory that makes
// its real device; until one is registered the device is silent.
#pragma once

#include <cstdint>

#include "platform/ui/ui_types.h"

class qnSoundDevice {
 public:
  static constexpr uint32_t kUse3D = 0x10;  // SOUND/use3d
  static constexpr uint32_t kSticky = 0x20;  // SOUND/sticky: keep playing without focus

  // Reads SOUND/stereo from the settings itself.
  qnSoundDevice(pf::HWND window, uint32_t flags);
  // Stops and releases all sound output.
  virtual ~qnSoundDevice() = default;
  qnSoundDevice(const qnSoundDevice&) = delete;
  qnSoundDevice& operator=(const qnSoundDevice&) = delete;

  // Restores buffers lost while the window was inactive (message 1044).
  // Buffers are never lost on this platform.
  virtual void RestoreBuffers() {}
  // Opens the desktop's volume control (menu command 40011); the silent
  // device has none.
  virtual void OpenVolumeControl() {}

  pf::HWND window() const { return window_; }
  uint32_t flags() const { return flags_; }
  bool stereo() const { return stereo_; }

 private:
  pf::HWND window_;
  uint32_t flags_;
  bool stereo_;
};

using qnSoundDeviceFactory = qnSoundDevice* (*)(pf::HWND window, uint32_t flags);
void qnSetSoundDeviceFactory(qnSoundDeviceFactory factory);
// Through the registered factory, else a silent device.
qnSoundDevice* qnCreateSoundDevice(pf::HWND window, uint32_t flags);
