// MS-ADPCM files: blocks whose samples were worked out by hand, encoded
// sounds, and malformed format chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sound/sound_decoder_pick.h"
#include "sound/wl_adpcm.h"
#include "tests/sound/sound_files_fixture.h"
#include "tests/support/ms_adpcm_writer.h"

namespace {

using qvrtest::AdpcmBlock;
using qvrtest::AdpcmLayout;

// Builds ADPCM wave files in memory, writes them through the fixture and opens them by name, so
// format parsing and sample decoding are tested together. An AdpcmLayout describes the format
// chunk while the block bytes are made separately, which lets a test pair sound data with a bad
// description. DecodeAll drains an opened decoder through repeated Read calls and returns 16-bit
// samples, interleaved when stereo. It starts wherever the decoder stands and runs it to its end,
// so a second pass needs a Seek first.
class AdpcmDecoder : public qvrtest::SoundFiles {
 protected:
  // Joins byte pairs, low byte first, into samples. The default of 998 bytes is not a multiple of
  // 4, so a full stereo read ends between the left and right sample of a frame. An odd count from
  // Read would lose its last byte.
  std::vector<int16_t> DecodeAll(qnWLBase& decoder, int32_t chunk = 998) {
    std::vector<int16_t> out;
    std::vector<uint8_t> buffer(chunk);
    // The bound keeps a decoder that never reports its end from hanging the test.
    for (int i = 0; i < 1000000; ++i) {
      const int32_t got = decoder.Read(buffer.data(), chunk);
      if (got <= 0) break;
      for (int32_t k = 0; k + 1 < got; k += 2) out.push_back(static_cast<int16_t>(buffer[k] | (buffer[k + 1] << 8)));
    }
    return out;
  }
};

TEST_F(AdpcmDecoder, DecodesHandWorkedBlocks) {
  struct Case {
    const char* what;
    uint16_t channels;
    std::vector<uint8_t> block;
    // In output order, channels interleaved: each channel's sample2, then sample1, then one sample
    // per 4-bit code.
    std::vector<int16_t> expected;
  };
  const std::vector<Case> cases = {
      // Predictor 0 = (256, 0): each sample predicts itself. sample2 comes
      // first, then sample1; the step 16 stays at its floor (16 x 230 / 256 = 14).
      {"steps and the delta floor", 1, AdpcmBlock({{0, 16, 100, 50}}, {0x12, 0xF8}), {50, 100, 116, 148, 132, 4}},
      // Predictor 3 = (192, 64): (-3 x 192 + -1 x 64) / 256 = -2.5, truncated
      // toward zero to -2 (a shift would give -3); the step 100 adapts to 89.
      {"a negative prediction truncates toward zero", 1, AdpcmBlock({{3, 100, -3, -1}}, {0x00}), {-1, -3, -2, -2}},
      // 32000 + 7 x 2000 clamps to 32767; the step grows to 2000 x 614 / 256 =
      // 4796; then 32767 - 8 x 4796 = -5601.
      {"clamping and a growing step", 1, AdpcmBlock({{0, 2000, 32000, 0}}, {0x78}), {0, 32000, 32767, -5601}},
      // A run of the largest codes grows the step without bound: it stays a
      // number (no overflow) and every sample clamps.
      {"a step that keeps growing", 1, AdpcmBlock({{0, 32767, 32767, 32767}}, std::vector<uint8_t>(40, 0x77)),
       [] {
         // 40 code bytes hold 80 codes; with the two header samples that makes 82.
         std::vector<int16_t> s(82, 32767);
         return s;
       }()},
      // Stereo: the high nibble is the left channel, the low one the right.
      {"stereo nibble order", 2, AdpcmBlock({{0, 16, 10, 5}, {0, 16, -10, -5}}, {0x1F}), {5, -5, 10, -10, 26, -26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AdpcmLayout layout;
    layout.channels = c.channels;
    // The block is the file's whole sound data, so its size is also the block alignment.
    layout.block_align = static_cast<uint16_t>(c.block.size());
    Write("a.wav", qvrtest::WriteAdpcmWav(layout, c.block));
    qnWLAdPcm adpcm;
    ASSERT_EQ(adpcm.Open("a.wav"), 1);
    EXPECT_EQ(adpcm.GetLength(), static_cast<int32_t>(c.expected.size() * 2));
    EXPECT_EQ(DecodeAll(adpcm), c.expected);
    // DecodeAll stops on a failed read as well as at the end; the state tells the two apart.
    EXPECT_EQ(adpcm.state, qnWLBase::kStateAtEnd);
  }
}

TEST_F(AdpcmDecoder, PlaysEncodedSoundsBackAsPcm) {
  for (uint16_t channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const uint32_t frames = 22050;  // one second, 44 blocks and a short one
    std::vector<int16_t> source(frames * channels);
    for (uint32_t i = 0; i < frames; ++i) {
      for (uint16_t c = 0; c < channels; ++c) {
        // Left is 300 Hz and right 500 Hz, so swapped channels would fail the noise check below.
        // The peak of 12000 stays well inside 16 bits.
        source[i * channels + c] =
            static_cast<int16_t>(std::lround(12000 * std::sin(2 * std::numbers::pi * (300 + 200 * c) * i / 22050.0)));
      }
    }
    AdpcmLayout layout;
    layout.channels = channels;
    // A channel's header takes 7 bytes, so mono gives 2 + (256 - 7) x 2 = 500 frames a block, and
    // stereo the same from 512 bytes.
    layout.block_align = static_cast<uint16_t>(256 * channels);
    const std::string file = qvrtest::WriteAdpcmWav(layout, qvrtest::EncodeAdpcmBlocks(layout, source));
    EXPECT_EQ(qn::PickSoundDecoder(reinterpret_cast<const uint8_t*>(file.data()), file.size()),
              qn::SoundDecoderKind::kAdPcm);
    Write("a.wav", file);
    qnWLAdPcm adpcm;
    ASSERT_EQ(adpcm.Open("a.wav"), 1);
    pf::WaveFormat f;
    ASSERT_EQ(adpcm.GetFormat(&f), 1);
    // The format describes the decoded output: tag 1 is PCM, at 16 bits and 2 bytes per channel in
    // a frame.
    EXPECT_EQ(f,
              (pf::WaveFormat{1, channels, 22050, 22050u * 2 * channels, static_cast<uint16_t>(2 * channels), 16, 0}));
    const auto decoded = DecodeAll(adpcm, 4000);
    // The last block may decode to more than the source held, but never less; the loops below
    // index `decoded` by source positions.
    ASSERT_GE(decoded.size(), source.size());
    EXPECT_EQ(adpcm.GetLength(), static_cast<int32_t>(decoded.size() * 2));
    EXPECT_EQ(adpcm.GetLengthMs(), static_cast<int32_t>(decoded.size() / channels * 1000 / 22050));
    // Every block starts from its header's exact samples.
    const uint32_t per_block = qvrtest::AdpcmSamplesPerBlock(channels, layout.block_align);
    // Checks frames 0, 500 and so on up to 22000, the start of the short block.
    for (uint32_t b = 0; b * per_block < frames; ++b) {
      for (uint16_t c = 0; c < channels; ++c) {
        ASSERT_EQ(decoded[b * per_block * channels + c], source[b * per_block * channels + c]) << "block " << b;
      }
    }
    double signal = 0, noise = 0;
    for (size_t i = 0; i < source.size(); ++i) {
      signal += double(source[i]) * source[i];
      noise += double(source[i] - decoded[i]) * (source[i] - decoded[i]);
    }
    // 20 dB means the signal's energy is over 100 times that of the error.
    EXPECT_GT(10 * std::log10(signal / noise), 20.0);
    // Any seek goes back to the start.
    ASSERT_EQ(adpcm.Seek(5000), 1);
    EXPECT_EQ(adpcm.position, 0u);
    // The first pass left the decoder at its end, so this also shows that a seek makes it readable
    // again.
    EXPECT_EQ(DecodeAll(adpcm, 4000), decoded);
  }
}

TEST_F(AdpcmDecoder, TheLengthInMillisecondsHoldsPastFiftySeconds) {
  // 540 blocks of 4084 silent samples at 44.1 kHz: 2,205,360 frames, whose
  // bytes times 1000 do not fit 32 bits.
  AdpcmLayout layout;
  layout.rate = 44100;
  layout.block_align = 2048;
  std::vector<uint8_t> blocks;
  // 7 header bytes and 2041 code bytes give 2 + 2041 x 2 = 4084 samples.
  const auto block = AdpcmBlock({{0, 16, 0, 0}}, std::vector<uint8_t>(2048 - 7, 0));
  for (int i = 0; i < 540; ++i) blocks.insert(blocks.end(), block.begin(), block.end());
  Write("long.wav", qvrtest::WriteAdpcmWav(layout, blocks));
  qnWLAdPcm adpcm;
  ASSERT_EQ(adpcm.Open("long.wav"), 1);
  EXPECT_EQ(adpcm.GetLength(), 2205360 * 2);
  // 2,205,360 x 1000 / 44100 = 50008.16, cut to whole milliseconds. The byte product 4,410,720,000
  // would wrap in 32 bits and come out near 1312 ms.
  EXPECT_EQ(adpcm.GetLengthMs(), 50008);
}

TEST_F(AdpcmDecoder, RefusesFormatsItCannotDecode) {
  struct Case {
    const char* what;
    AdpcmLayout layout;
  };
  // Starts from the default layout, so a case differs from it only in the fields it sets.
  auto with = [](auto change) {
    AdpcmLayout a;
    change(a);
    return a;
  };
  const std::vector<Case> cases = {
      {"no channels", with([](AdpcmLayout& a) {
         a.channels = 0;
         a.samples_per_block = 500;
       })},
      {"3 channels", with([](AdpcmLayout& a) { a.channels = 3; })},
      {"a block smaller than its header", with([](AdpcmLayout& a) {
         // Two channels need a 14-byte header, so 13 is one byte short.
         a.channels = 2;
         a.block_align = 13;
         a.samples_per_block = 2;
       })},
      {"no coefficients", with([](AdpcmLayout& a) { a.coefficients.clear(); })},
      {"more coefficients than the chunk holds", with([](AdpcmLayout& a) { a.coefficient_count = 8; })},
      {"a format chunk without the extension", with([](AdpcmLayout& a) { a.fmt_size = 18; })},
  };
  // The same well-formed mono block, 7 + 249 = 256 bytes, serves every case, so only the format
  // chunk varies.
  const auto block = AdpcmBlock({{0, 16, 1, 2}}, std::vector<uint8_t>(249, 0x11));
  for (const Case& c : cases) {
    Write("bad.wav", qvrtest::WriteAdpcmWav(c.layout, block));
    qnWLAdPcm adpcm;
    EXPECT_EQ(adpcm.Open("bad.wav"), 0) << c.what;
    EXPECT_EQ(adpcm.file, nullptr) << c.what;
  }
}

TEST_F(AdpcmDecoder, AnUnknownPredictorEndsTheSound) {
  AdpcmLayout layout;
  layout.block_align = 8;
  std::vector<uint8_t> blocks = AdpcmBlock({{0, 16, 1, 2}}, {0x00});
  // Predictor 7 is one past the seven standard pairs, 0 to 6. The valid block after it shows that
  // decoding does not resume beyond the bad one.
  for (uint8_t predictor : {uint8_t{7}, uint8_t{0}}) {
    auto more = AdpcmBlock({{predictor, 16, 3, 4}}, {0x00});
    blocks.insert(blocks.end(), more.begin(), more.end());
  }
  Write("a.wav", qvrtest::WriteAdpcmWav(layout, blocks));
  qnWLAdPcm adpcm;
  ASSERT_EQ(adpcm.Open("a.wav"), 1);
  // Asked before any Read, so the length already leaves out the bad block and what follows it: 4
  // samples x 2 bytes.
  EXPECT_EQ(adpcm.GetLength(), 8) << "only the first block's four samples";
  EXPECT_EQ(DecodeAll(adpcm), (std::vector<int16_t>{2, 1, 1, 1}));
}

}  // namespace
