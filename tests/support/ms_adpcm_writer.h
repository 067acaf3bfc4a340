// MS-ADPCM RIFF WAVE fixtures: an encoder of 16-bit samples (a greedy one:
// each code is the one whose decoded sample comes closest) and a writer of
// hand-made blocks, with knobs for the malformed forms a reader must refuse.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/wav_writer.h"

namespace qvrtest {

// The seven coefficient pairs encoders commonly write.
extern const std::vector<std::array<int16_t, 2>> kStandardAdpcmCoefficients;

struct AdpcmLayout {
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t block_align = 256;
  std::vector<std::array<int16_t, 2>> coefficients = kStandardAdpcmCoefficients;
  // Overrides of the values the writer computes.
  int samples_per_block = -1;
  int coefficient_count = -1;  // the count field (the pairs written stay as given)
  int fmt_size = -1;
};

// Samples per block of a layout: 2 from the header, 2 per data byte and channel.
uint32_t AdpcmSamplesPerBlock(uint16_t channels, uint16_t block_align);

// The file for these blocks (already encoded), as the layout describes it.
std::string WriteAdpcmWav(const AdpcmLayout& layout, const std::vector<uint8_t>& blocks);

// Encodes interleaved samples into whole blocks (the last one short when the
// samples run out), predictor 0 (coefficients 256, 0) in every block.
std::vector<uint8_t> EncodeAdpcmBlocks(const AdpcmLayout& layout, const std::vector<int16_t>& interleaved);

// One block's header for each channel and its data bytes.
struct AdpcmBlockHeader {
  uint8_t predictor;
  int16_t delta, sample1, sample2;
};
std::vector<uint8_t> AdpcmBlock(const std::vector<AdpcmBlockHeader>& channels, const std::vector<uint8_t>& data);

}  // namespace qvrtest
