/*
 * Passes each sound call on to a mixer that the device owns. Most channel operations are lambdas
 * run through WithChannel, while loading, unloading, velocity and the state queries call the mixer
 * directly. The mixer pointer is the only state kept here: the constructor drops it when the start
 * fails, and the later sound calls test it first. Opening the volume control does not involve the
 * mixer.
 */
#include "sound/mixer_sound_device.h"

#include "core/util_shell.h"
#include "core/util_window.h"
#include "platform/ui/shell_open.h"
#include "sound/sound_mixer.h"

qnMixerSoundDevice::qnMixerSoundDevice(pf::HWND window, uint32_t flags, pf::AudioBackend backend)
    : qnSoundDevice(window, flags), mixer_(std::make_unique<qnSoundMixer>(window, backend)) {
  // The mixer is not created again later, so after a failed start mixer() returns null for the
  // device's whole life.
  if (mixer_->Start() != qnSoundMixer::kStartOk) mixer_.reset();
}

// Defined here, where sound_mixer.h is included, because unique_ptr needs the complete mixer type
// to delete it.
qnMixerSoundDevice::~qnMixerSoundDevice() = default;

void qnMixerSoundDevice::RestoreBuffers() {
  if (mixer_) mixer_->RestoreAll();
}

void qnMixerSoundDevice::OpenVolumeControl() {
  int result = pf::kShellFileNotFound;
  for (const qn::DesktopProgram& control : qn::kVolumeControlPrograms) {
    // Each try overwrites result, so the last program's failure alone decides which message
    // appears. If the first fails otherwise and the second is not found, the user is told of a
    // missing program.
    result = pf::StartProgram(control.program);
    if (result >= 32) return;
  }
  // None is installed: the box and the console name the first choice.
  if (result == pf::kShellFileNotFound &&
      qn::TellMissingProgram(window(), {"the volume control", "音量調節"}, qn::kVolumeControlPrograms[0]))
    return;
  // Reached for other failures, and also when TellMissingProgram answers false.
  qn::ShowShellExecuteError(window(), result);
}

int32_t qnMixerSoundDevice::LoadStream(int32_t channel, const char* name) {
  // The mode bit is added to the device's own flags for this load only; the stored flags do not
  // change.
  return mixer_ ? mixer_->Load(channel, name, flags() | kLoadStream) : 0;
}

int32_t qnMixerSoundDevice::LoadStatic(int32_t channel, const char* name) {
  return mixer_ ? mixer_->Load(channel, name, flags() | kLoadStatic) : 0;
}

int32_t qnMixerSoundDevice::Play(int32_t channel, int32_t loops, int64_t loop_start, int64_t loop_end) {
  if (!mixer_) return 0;
  // The lambda holds the arguments by reference, so it must run before Play returns.
  return mixer_->WithChannel(channel, [&](qnSoundChannel& c) { return c.Play(loops, loop_start, loop_end); });
}

int32_t qnMixerSoundDevice::Unload(int32_t channel) { return mixer_ ? mixer_->Unload(channel) : 0; }

int32_t qnMixerSoundDevice::Pause(int32_t channel) {
  return mixer_ ? mixer_->WithChannel(channel, [](qnSoundChannel& c) { return c.Pause(); }) : 0;
}

int32_t qnMixerSoundDevice::Stop(int32_t channel) {
  return mixer_ ? mixer_->WithChannel(channel, [](qnSoundChannel& c) { return c.Stop(); }) : 0;
}

int32_t qnMixerSoundDevice::GetVolume(int32_t channel) {
  // A 0 may mean a silent volume or no mixer; callers cannot tell them apart from this value.
  return mixer_ ? mixer_->WithChannel(channel, [](qnSoundChannel& c) { return c.volume; }) : 0;
}

int32_t qnMixerSoundDevice::SetVolume(int32_t channel, int32_t percent) {
  return mixer_ ? mixer_->WithChannel(channel, [&](qnSoundChannel& c) { return c.SetVolume(percent); }) : 0;
}

int32_t qnMixerSoundDevice::GetPan(int32_t channel) {
  return mixer_ ? mixer_->WithChannel(channel, [](qnSoundChannel& c) { return c.pan; }) : 0;
}

int32_t qnMixerSoundDevice::SetPan(int32_t channel, int32_t pan) {
  // Without stereo the pan is left as it was, and GetPan still reports the stored value.
  if (!mixer_ || !stereo()) return 0;
  return mixer_->WithChannel(channel, [&](qnSoundChannel& c) { return c.SetPan(pan); });
}

int32_t qnMixerSoundDevice::SetPosition3D(int32_t channel, float x, float y, float z) {
  // Position is refused without stereo, as pan is, but SetVelocity3D makes no such test.
  if (!mixer_ || !stereo()) return 0;
  return mixer_->WithChannel(channel, [&](qnSoundChannel& c) { return c.SetPosition3D(x, y, z); });
}

int32_t qnMixerSoundDevice::SetVelocity3D(int32_t channel, float x, float y, float z) {
  return mixer_ ? mixer_->SetVelocity3D(channel, x, y, z) : 0;
}

int32_t qnMixerSoundDevice::IsLoaded(int32_t channel) { return mixer_ ? mixer_->IsLoaded(channel) : 0; }

int32_t qnMixerSoundDevice::IsPlaying(int32_t channel) { return mixer_ ? mixer_->IsPlaying(channel) : 0; }

int32_t qnMixerSoundDevice::GetLengthMs(int32_t channel) {
  if (!mixer_) return 0;
  // A channel without a decoder has length 0, the same answer as having no mixer.
  return mixer_->WithChannel(channel, [](qnSoundChannel& c) { return c.decoder ? c.decoder->GetLengthMs() : 0; });
}

int32_t qnMixerSoundDevice::PlayCount(int32_t channel) {
  return mixer_ ? mixer_->WithChannel(channel, [](qnSoundChannel& c) { return c.playCount; }) : 0;
}
