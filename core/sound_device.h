// The sound output device as the shell and the sound task see it: made for
// the main window at start-up stage 1036 and destroyed at shut-down after
// the display mode is restored. The sound layer, above the core, registers a
// factory that makes its real device; until one is registered, and whenever
// the real one finds no output, the device is silent: every channel
// operation does nothing and answers 0.
//
// Channels are 0 to 31; a channel outside them is refused with 0.
#pragma once

#include <cstdint>

#include "platform/ui/ui_types.h"

class qnSoundMixer;

class qnSoundDevice {
 public:
  static constexpr uint32_t kUse3D = 0x10;   // SOUND/use3d
  static constexpr uint32_t kSticky = 0x20;  // SOUND/sticky: keep playing without focus
  static constexpr int32_t kChannelCount = 32;

  // Reads SOUND/stereo from the settings itself. Becomes the process-wide
  // device (Current) until it is destroyed.
  qnSoundDevice(pf::HWND window, uint32_t flags);
  // Stops and releases all sound output.
  virtual ~qnSoundDevice();
  qnSoundDevice(const qnSoundDevice&) = delete;
  qnSoundDevice& operator=(const qnSoundDevice&) = delete;

  // The device made last and not yet destroyed, or null.
  static qnSoundDevice* Current();

  // Restores buffers lost while the window was inactive (message 1044).
  // Buffers are never lost on this platform; the real device sends every
  // channel's settings anew.
  virtual void RestoreBuffers() {}
  // Opens the desktop's volume control (menu command 40011); the silent
  // device has none.
  virtual void OpenVolumeControl() {}

  // Loads a file streamed through a ring, or whole (1 loaded, 0 failed).
  virtual int32_t LoadStream(int32_t /*channel*/, const char* /*name*/) { return 0; }
  virtual int32_t LoadStatic(int32_t /*channel*/, const char* /*name*/) { return 0; }
  // Loop positions are sample frames; loop end -1 is the end of the sound;
  // loop count 0 repeats until stopped.
  virtual int32_t Play(int32_t /*channel*/, int32_t /*loops*/, int64_t /*loop_start*/, int64_t /*loop_end*/) {
    return 0;
  }
  virtual int32_t Unload(int32_t /*channel*/) { return 0; }
  virtual int32_t Pause(int32_t /*channel*/) { return 0; }
  // Stops and rewinds.
  virtual int32_t Stop(int32_t /*channel*/) { return 0; }
  virtual int32_t GetVolume(int32_t /*channel*/) { return 0; }
  virtual int32_t SetVolume(int32_t /*channel*/, int32_t /*percent*/) { return 0; }
  virtual int32_t GetPan(int32_t /*channel*/) { return 0; }
  // Pan and position take effect only with the stereo setting.
  virtual int32_t SetPan(int32_t /*channel*/, int32_t /*pan*/) { return 0; }
  virtual int32_t SetPosition3D(int32_t /*channel*/, float /*x*/, float /*y*/, float /*z*/) { return 0; }
  virtual int32_t SetVelocity3D(int32_t /*channel*/, float /*x*/, float /*y*/, float /*z*/) { return 0; }
  // 1 while a sound is loaded on the channel.
  virtual int32_t IsLoaded(int32_t /*channel*/) { return 0; }
  // Channel -1: 1 when any channel plays.
  virtual int32_t IsPlaying(int32_t /*channel*/) { return 0; }
  virtual int32_t GetLengthMs(int32_t /*channel*/) { return 0; }
  // How often the channel's whole-sound buffer reached its end since the
  // last play or stop.
  virtual int32_t PlayCount(int32_t /*channel*/) { return 0; }
  // The mixer behind the device; null while silent.
  virtual qnSoundMixer* mixer() { return nullptr; }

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
