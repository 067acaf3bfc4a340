#include "core/sound_device.h"

#include <atomic>

namespace {

std::atomic<qnSoundDeviceFactory> g_factory{nullptr};

}  // namespace

void qnSetSoundDeviceFactory(qnSoundDeviceFactory factory) { g_factory.store(factory); }

qnSoundDevice* qnCreateSoundDevice(pf::HWND window, uint32_t flags) {
  if (qnSoundDeviceFactory factory = g_factory.load()) return factory(window, flags);
  return new qnSoundDevice(window, flags);
}
