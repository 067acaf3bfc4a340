/*
 * Chooses how sound leaves the process and builds the mixer device to match. The choice is read
 * from environment variables and settled once per process; a device is then made, told where to
 * dump its mix if a path is set, and given its output, in that order.
 */
#include <cstdlib>
#include <string_view>

#include "platform/audio/audio_output.h"
#include "platform/audio/capture_file.h"
#include "platform/audio/mixer_device.h"

namespace pf {

// An unknown QVR_AUDIO value is ignored, so QVR_AUDIO=foo with QVR_HEADLESS=1 still gives
// kHeadless.
AudioBackend ParseAudioBackend(const char* (*get)(const char* name)) {
  if (const char* chosen = get("QVR_AUDIO")) {
    const std::string_view c(chosen);
    if (c == "sdl") return AudioBackend::kSystem;
    if (c == "headless") return AudioBackend::kHeadless;
    if (c == "manual") return AudioBackend::kManual;
    if (c == "none") return AudioBackend::kNone;
  }
  const char* headless = get("QVR_HEADLESS");
  if (headless && std::string_view(headless) == "1") return AudioBackend::kHeadless;
  return AudioBackend::kSystem;
}

AudioBackend ProcessAudioBackend() {
  static const AudioBackend backend =
      ParseAudioBackend([](const char* name) -> const char* { return std::getenv(name); });
  return backend;
}

SoundResult CreateMixerDevice(AudioBackend backend, std::unique_ptr<MixerDevice>* out) {
  // Cleared first, so a caller that gets kSoundErrNoDriver is also left holding no device.
  out->reset();
  if (backend == AudioBackend::kNone) return kSoundErrNoDriver;
  auto device = std::make_unique<MixerDevice>();
  std::unique_ptr<AudioOutput> output;
  if (backend == AudioBackend::kSystem) output = OpenSystemAudioOutput();
  // A machine without a sound card still runs the game at the card's pace.
  if (!output && backend != AudioBackend::kManual) output = OpenClockedNullOutput();
  if (!ProcessAudioDumpPath().empty()) device->DumpCaptureOnDestruction(ProcessAudioDumpPath());
  if (output) device->AttachOutput(std::move(output));
  *out = std::move(device);
  return kSoundOk;
}

}  // namespace pf
