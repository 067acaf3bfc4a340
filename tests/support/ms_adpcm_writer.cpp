/*
 * Turns 16-bit samples into MS-ADPCM blocks and wraps blocks in a WAVE file. EncodeAdpcmBlocks
 * tries codes against the decoder from sound/ms_adpcm.h and lays out each block through
 * AdpcmBlock, while WriteAdpcmWav builds the format chunk's extra bytes and takes blocks from
 * either source. AdpcmSamplesPerBlock ties the two together: the encoder cuts its input by it and
 * the file states it unless the layout overrides it.
 */
#include "tests/support/ms_adpcm_writer.h"

#include <cstdlib>

#include "sound/ms_adpcm.h"

namespace qvrtest {

const std::vector<std::array<int16_t, 2>> kStandardAdpcmCoefficients = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                                        {240, 0}, {460, -208}, {392, -232}};

namespace {

void Put16(std::vector<uint8_t>& out, int32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

}  // namespace

uint32_t AdpcmSamplesPerBlock(uint16_t channels, uint16_t block_align) {
  // Each channel's header takes 7 bytes and holds 2 samples; every further byte holds two codes.
  // For 256-byte blocks mono gives 249 * 2 + 2 = 500 and stereo 242 * 2 / 2 + 2 = 244. The
  // subtraction is unsigned, so block_align must be at least 7 * channels.
  return (block_align - 7u * channels) * 2u / channels + 2u;
}

std::string WriteAdpcmWav(const AdpcmLayout& a, const std::vector<uint8_t>& blocks) {
  qvrauthor::WavLayout w;
  w.tag = 2;
  w.channels = a.channels;
  w.rate = a.rate;
  w.bits = 4;
  w.block_align = a.block_align;
  std::vector<uint8_t> extra;
  Put16(extra, 32 + 4 * static_cast<int32_t>(a.coefficients.size()));  // extra size
  const int spb = a.samples_per_block >= 0 ? a.samples_per_block
                                           : static_cast<int>(AdpcmSamplesPerBlock(a.channels, a.block_align));
  Put16(extra, spb);
  Put16(extra, a.coefficient_count >= 0 ? a.coefficient_count : static_cast<int32_t>(a.coefficients.size()));
  for (const auto& pair : a.coefficients) {
    Put16(extra, pair[0]);
    Put16(extra, pair[1]);
  }
  w.fmt_extra = extra;
  w.fmt_size = a.fmt_size >= 0 ? static_cast<uint32_t>(a.fmt_size) : 16 + static_cast<uint32_t>(extra.size());
  w.bytes_per_second = a.rate * a.block_align / spb;
  return qvrauthor::WriteWav(w, blocks);
}

// Header fields are grouped by field, not by channel: in stereo both predictors come first, then
// both deltas, and so on. sample1, the later of the two starting samples, is stored before
// sample2.
std::vector<uint8_t> AdpcmBlock(const std::vector<AdpcmBlockHeader>& channels, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  for (const auto& c : channels) out.push_back(c.predictor);
  for (const auto& c : channels) Put16(out, c.delta);
  for (const auto& c : channels) Put16(out, c.sample1);
  for (const auto& c : channels) Put16(out, c.sample2);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> EncodeAdpcmBlocks(const AdpcmLayout& a, const std::vector<int16_t>& in) {
  const uint16_t channels = a.channels;
  const size_t frames = in.size() / channels;
  const uint32_t per_block = AdpcmSamplesPerBlock(channels, a.block_align);
  std::vector<uint8_t> out;
  // A block needs two frames for its header, so a single frame left at the end is dropped: 1001
  // mono samples at 500 per block give two blocks.
  for (size_t start = 0; start + 2 <= frames; start += per_block) {
    const size_t n = std::min<size_t>(per_block, frames - start);
    std::vector<AdpcmBlockHeader> headers;
    qn::MsAdpcmChannel state[2];
    for (uint16_t c = 0; c < channels; ++c) {
      const int16_t s2 = in[start * channels + c];
      const int16_t s1 = in[(start + 1) * channels + c];
      headers.push_back({0, 16, s1, s2});
      // The state must start from the same values as the header just pushed, since a decoder
      // starts from that header; predictor 0 means the first coefficient pair, so the layout needs
      // at least one.
      state[c].coef1 = a.coefficients[0][0];
      state[c].coef2 = a.coefficients[0][1];
      state[c].delta = 16;
      state[c].sample1 = s1;
      state[c].sample2 = s2;
    }
    // Codes in decoding order: frame by frame, channel by channel.
    std::vector<uint8_t> codes;
    for (size_t f = 2; f < n; ++f) {
      for (uint16_t c = 0; c < channels; ++c) {
        const int32_t target = in[(start + f) * channels + c];
        uint32_t best = 0;
        int32_t best_error = INT32_MAX;
        for (uint32_t code = 0; code < 16; ++code) {
          // Each code is tried on a copy because decoding advances the channel state; only the
          // winner is then run on the real state. On a tie the lower code stays.
          qn::MsAdpcmChannel trial = state[c];
          const int32_t error = std::abs(qn::DecodeMsAdpcmNibble(trial, code) - target);
          if (error < best_error) {
            best_error = error;
            best = code;
          }
        }
        qn::DecodeMsAdpcmNibble(state[c], best);
        codes.push_back(static_cast<uint8_t>(best));
      }
    }
    // Only mono can end on an odd code, when a short last block holds an odd number of samples;
    // the zero fills the low half of the final byte.
    if (codes.size() & 1) codes.push_back(0);
    std::vector<uint8_t> data;
    for (size_t i = 0; i < codes.size(); i += 2) data.push_back(static_cast<uint8_t>(codes[i] << 4 | codes[i + 1]));
    auto block = AdpcmBlock(headers, data);
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

}  // namespace qvrtest
