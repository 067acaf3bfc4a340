/*
 * Keeps the registered factory and the device made last in two atomic pointers; creation goes
 * through the factory and falls back to the silent base class.
 */
#include "core/sound_device.h"

#include <atomic>

#include "core/system_config.h"

namespace {

std::atomic<qnSoundDeviceFactory> g_sound_device_factory{nullptr};
std::atomic<qnSoundDevice*> g_current_sound_device{nullptr};

}  // namespace

qnSoundDevice::qnSoundDevice(pf::HWND window, uint32_t flags)
    : window_(window), flags_(flags), stereo_(!g_settings || g_settings->sound_stereo != 0) {
  g_current_sound_device.store(this);
}

qnSoundDevice::~qnSoundDevice() {
  qnSoundDevice* self = this;
  // Clears the pointer only while it still names this object, so destroying an older device leaves
  // a newer one current.
  g_current_sound_device.compare_exchange_strong(self, nullptr);
}

qnSoundDevice* qnSoundDevice::Current() { return g_current_sound_device.load(); }

void qnSetSoundDeviceFactory(qnSoundDeviceFactory factory) { g_sound_device_factory.store(factory); }

qnSoundDevice* qnCreateSoundDevice(pf::HWND window, uint32_t flags) {
  if (qnSoundDeviceFactory factory = g_sound_device_factory.load()) return factory(window, flags);
  return new qnSoundDevice(window, flags);
}
