/*
 * Finds the format record and the sound data of a WAVE file by walking its chunks, and checks PCM
 * formats for consistency. Stated sizes are held against the real file size before they decide how
 * much is read.
 */
#include "sound/riff_wave.h"

#include <algorithm>
#include <cstring>

namespace qn {

namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Fails on a short read as well as a failed seek, so callers never parse partly filled bytes.
// Offsets beyond the signed 32-bit range are refused before the narrowing cast.
bool ReadExactly(qnFileBase* file, int64_t offset, void* destination, uint32_t count) {
  if (offset < 0 || offset > INT32_MAX) return false;
  if (file->Seek(static_cast<uint32_t>(offset)) != offset) return false;
  return file->Read(destination, count) == static_cast<int32_t>(count);
}

}  // namespace

bool HasRiffWaveTag(const uint8_t* bytes, size_t size, uint16_t tag) {
  // The tag is the first field of the format chunk, at bytes 20 and 21, hence 22 bytes.
  if (size < 22) return false;
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVEfmt ", 8) != 0) return false;
  return (bytes[20] | (bytes[21] << 8)) == tag;
}

bool ReadRiffWaveChunks(qnFileBase* file, RiffWaveChunks* out) {
  const int64_t file_size = file->GetSize();
  uint8_t head[kRiffHeadBytes];
  if (file_size < kRiffHeadBytes || !ReadExactly(file, 0, head, kRiffHeadBytes)) return false;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVEfmt ", 8) != 0) return false;
  out->fmt_size = Le32(head + 16);
  if (out->fmt_size < kWaveFormatChunkMin) return false;
  // Takes the smallest of the stated size, the cap and what the file has left. A chunk stating 18
  // bytes in a 30-byte file leaves 10, which the next check refuses.
  const int64_t fmt_read = std::min<int64_t>({out->fmt_size, kWaveFormatChunkMax, file_size - kRiffHeadBytes});
  if (fmt_read < kWaveFormatChunkMin) return false;
  out->fmt.assign(static_cast<size_t>(fmt_read), 0);
  if (!ReadExactly(file, kRiffHeadBytes, out->fmt.data(), static_cast<uint32_t>(fmt_read))) return false;

  // The format chunk is skipped by its stated size; other chunks by their
  // size plus the pad byte of an odd size.
  int64_t offset = int64_t{kRiffHeadBytes} + out->fmt_size;
  while (offset + 8 <= file_size) {
    uint8_t chunk[8];
    if (!ReadExactly(file, offset, chunk, 8)) return false;
    const uint32_t size = Le32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      out->data_start = offset + 8;
      // A 1000-byte file whose data starts at 44 but states 5000 bytes yields 956.
      out->data_length = std::min<int64_t>(size, file_size - out->data_start);
      return true;
    }
    // A chunk of 5 bytes moves the walk by 8 + 5 + 1 = 14.
    offset += 8 + int64_t{size} + (size & 1);
  }
  return false;
}

pf::WaveFormat FormatFromChunk(const std::vector<uint8_t>& fmt) {
  uint8_t bytes[pf::WaveFormat::kStoredSize] = {};
  std::memcpy(bytes, fmt.data(), std::min<size_t>(fmt.size(), sizeof bytes));
  return pf::WaveFormat::FromBytes(bytes);
}

bool IsSanePcmFormat(const pf::WaveFormat& f) {
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bits_per_sample != 8 && f.bits_per_sample != 16) return false;
  if (f.samples_per_sec < 1 || f.samples_per_sec > 192000) return false;
  return f.block_align == f.channels * f.bits_per_sample / 8;
}

}  // namespace qn
