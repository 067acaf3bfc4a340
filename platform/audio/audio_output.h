// Where the mixed stream goes: the sound card through SDL, or nowhere at the
// pace of a sound card (headless runs), or nowhere until a test renders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/audio/sound_types.h"

namespace pf {

class MixerDevice;

// Fills 2 * frames interleaved 16-bit samples at 44.1 kHz.
using RenderCallback = std::function<void(int16_t* out, size_t frames)>;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts calling `render` from a thread of the output's own. Called once.
  virtual bool Start(RenderCallback render) = 0;
};

// The default sound card through SDL's audio; null when none can be opened.
std::unique_ptr<AudioOutput> OpenSystemAudioOutput();
// Renders in real time on a thread of its own and discards the samples.
std::unique_ptr<AudioOutput> OpenClockedNullOutput();

// How the device is made:
//   kSystem   the sound card, or the clocked null output when none opens;
//   kHeadless the clocked null output;
//   kManual   no output: the device renders only when Render is called;
//   kNone     no device at all (creation fails as with no driver).
enum class AudioBackend { kSystem, kHeadless, kManual, kNone };

// QVR_AUDIO=sdl|headless|manual|none; else QVR_HEADLESS=1 gives kHeadless;
// else kSystem. `get` reads a variable.
AudioBackend ParseAudioBackend(const char* (*get)(const char* name));
// This process's choice (read from the environment on first use).
AudioBackend ProcessAudioBackend();

// Makes a device on the backend: kSoundOk, or kSoundErrNoDriver for kNone.
SoundResult CreateMixerDevice(AudioBackend backend, std::unique_ptr<MixerDevice>* out);

}  // namespace pf
