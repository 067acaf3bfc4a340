/*
 * Builds a RIFF WAVE file in memory and makes 16-bit sample bytes to put in it. WriteWav gathers
 * the chunks in a body first, since the RIFF size in front is known only once they are complete.
 * Each size or rate override changes a stated number, not the bytes that follow.
 */
#include "authoring/wav_writer.h"

namespace qvrauthor {

namespace {

void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string WriteWav(const WavLayout& w, const std::vector<uint8_t>& data) {
  // Stereo at 16 bits gives 2 * 16 / 8 = 4. An override also feeds the computed byte rate below.
  const uint16_t block_align = w.block_align.value_or(static_cast<uint16_t>(w.channels * w.bits / 8));
  std::string body = "WAVE";
  body += "fmt ";
  Put32(body, w.fmt_size_field.value_or(w.fmt_size));
  std::string fmt;
  Put16(fmt, w.tag);
  Put16(fmt, w.channels);
  Put32(fmt, w.rate);
  Put32(fmt, w.bytes_per_second.value_or(w.rate * block_align));
  Put16(fmt, block_align);
  Put16(fmt, w.bits);
  fmt.append(w.fmt_extra.begin(), w.fmt_extra.end());
  // Pads or cuts to fmt_size: 18 with no extra bytes ends in two zeros.
  fmt.resize(w.fmt_size, '\0');
  body += fmt;
  if (w.list_chunk_bytes) {
    body += "LIST";
    Put32(body, *w.list_chunk_bytes);
    body.append(*w.list_chunk_bytes, 'x');
    // RIFF chunks start on even offsets; the pad byte is not counted in the chunk's size.
    if (*w.list_chunk_bytes & 1) body.push_back('\0');
  }
  if (w.bogus_chunk_size) {
    body += "junk";
    Put32(body, *w.bogus_chunk_size);
  }
  if (!w.omit_data_chunk) {
    body += "data";
    Put32(body, w.data_size_field.value_or(static_cast<uint32_t>(data.size())));
    body.append(data.begin(), data.end());
    if (data.size() & 1) body.push_back('\0');
  }
  std::string out = "RIFF";
  // Counts "WAVE" and the chunks, but not the eight bytes of "RIFF" and this field.
  Put32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

std::vector<uint8_t> IndexPcm16(uint32_t frames, uint16_t channels, uint32_t first_frame) {
  std::vector<uint8_t> out;
  out.reserve(size_t{frames} * channels * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    // Keeps left within 0..32767 and right within -32768..-1, so the sign tells the channels
    // apart. Frame 32768 starts again at 0.
    const uint32_t index = (first_frame + i) % 32768;
    const uint16_t left = static_cast<uint16_t>(index);
    const uint16_t right = static_cast<uint16_t>(-1 - static_cast<int32_t>(index));
    out.push_back(static_cast<uint8_t>(left));
    out.push_back(static_cast<uint8_t>(left >> 8));
    if (channels == 2) {
      out.push_back(static_cast<uint8_t>(right));
      out.push_back(static_cast<uint8_t>(right >> 8));
    }
  }
  return out;
}

std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  out.reserve(samples.size() * 2);
  for (int16_t s : samples) {
    out.push_back(static_cast<uint8_t>(s));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  return out;
}

}  // namespace qvrauthor
