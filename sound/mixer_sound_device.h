// The sound device on the engine's mixer: a thin front that refuses
// channels outside 0-31 and answers 0 for everything when the mixer could
// not start (no output at all), so that the game runs silent.
#pragma once

#include <cstdint>
#include <memory>

#include "core/sound_device.h"
#include "core/util_shell.h"
#include "platform/audio/audio_output.h"

class qnMixerSoundDevice : public qnSoundDevice {
 public:
  // Load flags beyond the device flags: a streaming ring, or the whole sound.
  static constexpr uint32_t kLoadStatic = 0x1;
  static constexpr uint32_t kLoadStream = 0x2;

  qnMixerSoundDevice(pf::HWND window, uint32_t flags, pf::AudioBackend backend);
  ~qnMixerSoundDevice() override;

  void RestoreBuffers() override;
  // Starts the first of the desktop's volume controls that starts; when
  // none does, says why in a box.
  void OpenVolumeControl() override;

  int32_t LoadStream(int32_t channel, const char* name) override;
  int32_t LoadStatic(int32_t channel, const char* name) override;
  int32_t Play(int32_t channel, int32_t loops, int64_t loop_start, int64_t loop_end) override;
  int32_t Unload(int32_t channel) override;
  int32_t Pause(int32_t channel) override;
  int32_t Stop(int32_t channel) override;
  int32_t GetVolume(int32_t channel) override;
  int32_t SetVolume(int32_t channel, int32_t percent) override;
  int32_t GetPan(int32_t channel) override;
  int32_t SetPan(int32_t channel, int32_t pan) override;
  int32_t SetPosition3D(int32_t channel, float x, float y, float z) override;
  int32_t SetVelocity3D(int32_t channel, float x, float y, float z) override;
  int32_t IsLoaded(int32_t channel) override;
  int32_t IsPlaying(int32_t channel) override;
  int32_t GetLengthMs(int32_t channel) override;
  int32_t PlayCount(int32_t channel) override;
  qnSoundMixer* mixer() override { return mixer_.get(); }

 private:
  std::unique_ptr<qnSoundMixer> mixer_;
};

namespace qn {

// The programs tried in turn for the desktop's volume control, each with the
// package that brings it.
inline constexpr DesktopProgram kVolumeControlPrograms[] = {
    {"pavucontrol", "pavucontrol", "音量調節のプログラム"},
    {"pavucontrol-qt", "pavucontrol-qt", "音量調節のプログラム"}};

}  // namespace qn
