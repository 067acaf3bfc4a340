// The sound card through SDL's audio callback. The only file that includes
// SDL's audio header. SDL's audio is started, opened and closed on the
// window server's thread (window_thread_call.h): starting a subsystem is not
// safe beside that thread's own use of SDL.
#include <SDL2/SDL.h>

#include "platform/audio/audio_output.h"
#include "platform/os/window_thread_call.h"

namespace pf {

namespace {

class SdlAudioOutput : public AudioOutput {
 public:
  ~SdlAudioOutput() override {
    // The callback reads this object, so the device is closed before it
    // goes: here after all when the window thread is stuck.
    const std::function<void()> close = [this] { CloseHere(); };
    if (!RunOnWindowThread(close)) close();
  }

  // False when no card opens, or the window thread did not come to it.
  bool Open() {
    bool opened = false;
    return RunOnWindowThread([this, &opened] { opened = OpenHere(); }) && opened;
  }

  bool Start(RenderCallback render) override {
    render_ = std::move(render);
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

 private:
  void CloseHere() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a running callback
    device_ = 0;
    if (subsystem_up_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_up_ = false;
  }

  bool OpenHere() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystem_up_ = true;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;  // about 23 ms: short enough for the buffers' write lead
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // SDL converts to whatever the card wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    return device_ != 0;
  }

  static void Callback(void* self, Uint8* stream, int bytes) {
    auto* output = static_cast<SdlAudioOutput*>(self);
    const size_t frames = bytes > 0 ? static_cast<size_t>(bytes) / 4 : 0;
    output->render_(reinterpret_cast<int16_t*>(stream), frames);
  }

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_up_ = false;
  RenderCallback render_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSystemAudioOutput() {
  auto output = std::make_unique<SdlAudioOutput>();
  if (!output->Open()) return nullptr;
  return output;
}

}  // namespace pf
