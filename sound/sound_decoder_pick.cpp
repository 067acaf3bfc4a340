/*
 * Maps a sound's first bytes to a decoder kind, and a kind to a new decoder that the caller owns.
 */
#include "sound/sound_decoder_pick.h"

#include <cstring>

#include "sound/riff_wave.h"
#include "sound/wl_adpcm.h"
#include "sound/wl_ogg.h"
#include "sound/wl_wav.h"

namespace qn {

SoundDecoderKind PickSoundDecoder(const uint8_t* bytes, size_t size) {
  if (!bytes) return SoundDecoderKind::kNone;
  if (HasRiffWaveTag(bytes, size, pf::kWaveFormatPcm)) return SoundDecoderKind::kWav;
  // The size test comes first, so memcmp reads four bytes only when they exist.
  const bool ogg = size >= 4 && std::memcmp(bytes, "OggS", 4) == 0;
  if (ogg) return SoundDecoderKind::kOgg;
  if (HasRiffWaveTag(bytes, size, pf::kWaveFormatAdpcm)) return SoundDecoderKind::kAdPcm;
  return SoundDecoderKind::kNone;
}

qnWLBase* NewSoundDecoder(SoundDecoderKind kind) {
  switch (kind) {
    case SoundDecoderKind::kWav: return new qnWLWav();
    case SoundDecoderKind::kAdPcm: return new qnWLAdPcm();
    case SoundDecoderKind::kOgg: return new qnWLOgg();
    // kNone, like a value outside the enum, ends in the null below.
    case SoundDecoderKind::kNone: break;
  }
  return nullptr;
}

}  // namespace qn
