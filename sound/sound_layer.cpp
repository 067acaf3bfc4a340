/*
 * Hands the layers below a function that makes the mixer-backed sound device, and registers the
 * sound task with the task factory.
 */
#include "sound/sound_layer.h"

#include "sound/mixer_sound_device.h"
#include "sound/sound_task.h"

namespace qn {
namespace {

qnSoundDevice* MakeMixerSoundDevice(pf::HWND window, uint32_t flags) {
  return new qnMixerSoundDevice(window, flags, pf::ProcessAudioBackend());
}

}  // namespace

void RegisterSoundLayer(qnTaskFactory& factory) {
  qnSetSoundDeviceFactory(MakeMixerSoundDevice);
  RegisterSoundTaskType(factory);
}

}  // namespace qn
