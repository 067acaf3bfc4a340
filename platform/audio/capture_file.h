// The mixed output written to a WAV file, so that a person (or a test that
// runs the whole program) can hear what a headless run played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pf {

// 44.1 kHz 16-bit stereo PCM; false when the file cannot be written. The file
// is written beside its name and renamed over it, so a reader never sees
// half of it. `path` is where the tester asked for it (QVR_AUDIO_DUMP).
namespace by_path {
bool WriteCaptureWav(const std::string& path, const std::vector<int16_t>& stereo);
}  // namespace by_path

// QVR_AUDIO_DUMP, read once: where the device writes everything it mixed
// when it is destroyed; empty for no dump.
const std::string& ProcessAudioDumpPath();

}  // namespace pf
