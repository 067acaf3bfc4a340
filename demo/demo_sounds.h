// The demo game's sounds, made by code: mono 16-bit samples, ready for the
// Ogg Vorbis writer. The music keeps a low drone under its melody and no
// voice tone lies in its range, so a listener (or a test) can tell the two
// apart in the mix.
#pragma once

#include <cstdint>
#include <vector>

namespace demo {

inline constexpr long kSoundRate = 22050;
// The drone under the whole of the music, in hertz.
inline constexpr double kMusicDroneHz = 110.0;
// The pitch of each message's voice, in hertz.
inline constexpr double kVoiceHz[3] = {1000.0, 1300.0, 1600.0};

// Eight seconds of a calm melody over the drone; it loops without a seam.
std::vector<int16_t> MakeMusic();
// A short run of syllables at the message's pitch, about two thirds of a
// second long.
std::vector<int16_t> MakeVoice(int message);

}  // namespace demo
