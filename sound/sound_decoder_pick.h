// Which decoder reads a sound, told by its first bytes (at most 1024 of
// them are looked at): RIFF WAVE with tag 1 is PCM, "OggS" is Ogg Vorbis,
// RIFF WAVE with tag 2 is MS-ADPCM; anything else is refused.
#pragma once

#include <cstddef>
#include <cstdint>

class qnWLBase;

namespace qn {

inline constexpr size_t kSoundPickBytes = 1024;

enum class SoundDecoderKind { kNone, kWav, kAdPcm, kOgg };

SoundDecoderKind PickSoundDecoder(const uint8_t* bytes, size_t size);
// A new, unopened decoder of that kind; null for kNone.
qnWLBase* NewSoundDecoder(SoundDecoderKind kind);

}  // namespace qn
