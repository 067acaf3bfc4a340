#include "platform/ui/audio_devices.h"

#include <SDL2/SDL.h>

#include "platform/os/window_thread_call.h"
#include "platform/ui/headless_options.h"

namespace pf {

std::vector<AudioDeviceName> ListAudioOutputDevices() {
  std::vector<AudioDeviceName> out;
  if (ProcessHeadlessOptions().headless) return out;  // a headless run has no sound device
  // Starting SDL's audio is the window thread's business (window_thread_call.h);
  // a window thread that does not come to it leaves the list empty.
  RunOnWindowThread([&out] {
    const bool was_up = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    if (!was_up && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    const char* driver = SDL_GetCurrentAudioDriver();
    const int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i) {
      const char* name = SDL_GetAudioDeviceName(i, 0);
      out.push_back({name ? name : "", driver ? driver : ""});
    }
    if (!was_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  });
  return out;
}

}  // namespace pf
