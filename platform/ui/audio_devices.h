// The sound output devices the desktop offers, for the device description.
#pragma once

#include <string>
#include <vector>

namespace pf {

struct AudioDeviceName {
  std::string description_utf8;  // the device's name
  std::string module_utf8;       // the audio driver that serves it
};

// In the desktop's order; empty when there is no sound system and in
// headless runs.
std::vector<AudioDeviceName> ListAudioOutputDevices();

}  // namespace pf
