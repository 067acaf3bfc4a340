// RIFF WAVE files: plain PCM for the demo's sounds and the tests' fixtures,
// with knobs for the malformed forms a reader must refuse or clamp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvrauthor {

struct WavLayout {
  uint16_t tag = 1;
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  // Bytes of the format chunk: 16, or 18 and more (extra size and what the
  // tag adds, from `fmt_extra`).
  uint32_t fmt_size = 16;
  std::vector<uint8_t> fmt_extra;  // bytes after the first 16, padded with zeros to fmt_size
  // Overrides of what the writer would compute.
  std::optional<uint16_t> block_align;
  std::optional<uint32_t> bytes_per_second;
  std::optional<uint32_t> fmt_size_field;  // the size the chunk header states
  std::optional<uint32_t> data_size_field;
  // A "LIST" chunk of this many bytes (odd sizes get their pad byte) before "data".
  std::optional<uint32_t> list_chunk_bytes;
  // A chunk header with this size field before "data", and nothing after it.
  std::optional<uint32_t> bogus_chunk_size;
  bool omit_data_chunk = false;
};

std::string WriteWav(const WavLayout& layout, const std::vector<uint8_t>& data);

// 16-bit frames whose samples tell their frame: left = frame mod 32768,
// right = -1 - (frame mod 32768) (mono: left only), little-endian.
std::vector<uint8_t> IndexPcm16(uint32_t frames, uint16_t channels, uint32_t first_frame = 0);
// Interleaved 16-bit samples as little-endian bytes.
std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples);

}  // namespace qvrauthor
