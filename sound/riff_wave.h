// The RIFF WAVE layout the PCM and MS-ADPCM decoders share: the 20-byte head
// ("RIFF", size, "WAVE", "fmt ", the format chunk's size), the format chunk,
// and the walk over the chunks after it to "data".
#pragma once

#include <cstdint>
#include <vector>

#include "core/file_stream.h"
#include "platform/audio/sound_types.h"

namespace qn {

inline constexpr uint32_t kRiffHeadBytes = 20;
// The format chunk's fields common to every tag, and where a tag's own begin.
inline constexpr uint32_t kWaveFormatChunkMin = 16;
// Most bytes of a format chunk read: the ADPCM extension with its largest
// coefficient table (a 16-bit count of 4-byte pairs).
inline constexpr uint32_t kWaveFormatChunkMax = 22 + 4 * 65535;

struct RiffWaveChunks {
  std::vector<uint8_t> fmt;  // the format chunk, at most kWaveFormatChunkMax bytes of it
  uint32_t fmt_size = 0;     // as the file states it
  int64_t data_start = 0;
  int64_t data_length = 0;  // clamped to the bytes the file holds
};

// Reads the head, the format chunk and finds "data". False for a file that
// is not RIFF WAVE, whose format chunk is shorter than 16 bytes, or that has
// no "data" chunk inside the file. Offsets are 64-bit and every chunk moves
// the walk forward, so sizes near 4 GiB cannot turn it back.
bool ReadRiffWaveChunks(qnFileBase* file, RiffWaveChunks* out);

// The 18-byte format record from the start of a format chunk; a 16-byte
// chunk gets extra size 0.
pf::WaveFormat FormatFromChunk(const std::vector<uint8_t>& fmt);

// PCM 1-2 channels of 8 or 16 bits, rates 1..192000, block align = channels x
// bytes per sample. The bytes per second are derived from these.
bool IsSanePcmFormat(const pf::WaveFormat& f);

// True when `bytes` (at least 22 of them) start a RIFF WAVE head with this tag.
bool HasRiffWaveTag(const uint8_t* bytes, size_t size, uint16_t tag);

}  // namespace qn
