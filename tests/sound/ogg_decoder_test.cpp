// Ogg Vorbis files encoded at test time: format, length, pitch, seeks, loop
// ends, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "authoring/ogg_vorbis_writer.h"
#include "sound/sound_decoder_pick.h"
#include "sound/wl_ogg.h"
#include "tests/sound/sound_files_fixture.h"

namespace {

// Encodes known tones to Ogg Vorbis at run time and checks what the decoder gives back. Tone makes
// interleaved samples in which channel c sounds at c + 1 times the base pitch, so swapped channels
// show. A test writes the encoded bytes to the scratch folder, opens them, drains the decoder with
// DecodeAll and compares sizes, samples or the result of Pitch. Vorbis is lossy, so samples are
// compared with another decode of the same file, not with the tone itself.
std::vector<int16_t> Tone(uint32_t frames, int channels, long rate, double hz) {
  std::vector<int16_t> s(frames * channels);
  for (uint32_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      s[i * channels + c] =
          static_cast<int16_t>(std::lround(12000 * std::sin(2 * std::numbers::pi * hz * (c + 1) * i / rate)));
    }
  }
  return s;
}

class OggDecoder : public qvrtest::SoundFiles {
 protected:
  std::vector<int16_t> DecodeAll(qnWLBase& decoder, int32_t chunk = 4096) {
    std::vector<int16_t> out;
    std::vector<uint8_t> buffer(chunk);
    // The cap on reads brings a decoder that never reports its end back to the checks instead of
    // hanging the test.
    for (int i = 0; i < 100000; ++i) {
      const int32_t got = decoder.Read(buffer.data(), chunk);
      if (got <= 0) break;
      // Samples arrive as little-endian byte pairs; k + 1 < got drops an odd last byte rather than
      // pairing it with stale data.
      for (int32_t k = 0; k + 1 < got; k += 2) out.push_back(static_cast<int16_t>(buffer[k] | (buffer[k + 1] << 8)));
    }
    return out;
  }
  // Upward zero crossings per second of one channel.
  static double Pitch(const std::vector<int16_t>& s, int channels, int channel, long rate) {
    int crossings = 0;
    // Starts at the channel's second frame, so the sample one frame back exists.
    for (size_t i = channels + channel; i < s.size(); i += channels) {
      if (s[i - channels] < 0 && s[i] >= 0) ++crossings;
    }
    // Frames divided by the rate are seconds: 44100 frames at 44100 Hz last one second, so 441
    // crossings give 441.
    return crossings / (double(s.size() / channels) / rate);
  }
};

TEST_F(OggDecoder, DeliversEveryFrameAtItsPitch) {
  const std::string file = qvrauthor::EncodeOggVorbis(Tone(44100, 2, 44100, 441), 2, 44100);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(qn::PickSoundDecoder(reinterpret_cast<const uint8_t*>(file.data()), file.size()),
            qn::SoundDecoderKind::kOgg);
  Write("m.ogg", file);
  qnWLOgg ogg;
  ASSERT_EQ(ogg.Open("m.ogg"), 1);
  pf::WaveFormat f;
  ASSERT_EQ(ogg.GetFormat(&f), 1);
  EXPECT_EQ(f, (pf::WaveFormat{1, 2, 44100, 176400, 4, 16, 0}));
  // The length is in bytes, 4 to a stereo 16-bit frame.
  EXPECT_EQ(ogg.GetLength(), 44100 * 4);
  EXPECT_EQ(ogg.GetLengthMs(), 0);
  const auto pcm = DecodeAll(ogg, 1000);
  EXPECT_EQ(pcm.size(), 44100u * 2);
  EXPECT_EQ(ogg.state, qnWLBase::kStateAtEnd);
  EXPECT_NEAR(Pitch(pcm, 2, 0, 44100), 441, 5);
  EXPECT_NEAR(Pitch(pcm, 2, 1, 44100), 882, 5);

  ASSERT_EQ(ogg.Rewind(), 1);
  // This pass reads 4096 bytes at a time and the first read 1000, so equality also shows that the
  // chunk size does not alter the samples.
  EXPECT_EQ(DecodeAll(ogg), pcm);
  ASSERT_EQ(ogg.Seek(22050), 1);
  // Seek takes frames while position counts bytes: frame 22050 is byte 88200, and sample 44100 in
  // pcm.
  EXPECT_EQ(ogg.position, 22050u * 4);
  const auto tail = DecodeAll(ogg);
  ASSERT_EQ(tail.size(), 22050u * 2);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), pcm.begin() + 44100));
  // A seek that fails changes nothing.
  ASSERT_EQ(ogg.Seek(100), 1);
  for (int64_t bad : {int64_t{-5}, int64_t{1} << 40}) {
    EXPECT_EQ(ogg.Seek(bad), 0) << bad;
    EXPECT_EQ(ogg.position, 400u);
  }
}

TEST_F(OggDecoder, StopsAtTheLoopEnd) {
  Write("m.ogg", qvrauthor::EncodeOggVorbis(Tone(20000, 1, 22050, 300), 1, 22050));
  qnWLOgg ogg;
  ASSERT_EQ(ogg.Open("m.ogg"), 1);
  const auto whole = DecodeAll(ogg);
  ASSERT_EQ(whole.size(), 20000u);
  ogg.Rewind();
  ogg.SetLoopEnd(12345);
  // A read of 1000 bytes is 500 mono frames, so the loop end falls 345 frames into the 25th read,
  // which must be cut short there.
  const auto cut = DecodeAll(ogg, 1000);
  EXPECT_EQ(cut, std::vector<int16_t>(whole.begin(), whole.begin() + 12345));
  EXPECT_EQ(ogg.state, qnWLBase::kStateAtEnd);
}

TEST_F(OggDecoder, AReadOfPartOfAFrameEndsOnlyThatRead) {
  Write("m.ogg", qvrauthor::EncodeOggVorbis(Tone(8000, 2, 22050, 300), 2, 22050));
  qnWLOgg whole_reader;
  ASSERT_EQ(whole_reader.Open("m.ogg"), 1);
  const auto whole = DecodeAll(whole_reader);
  ASSERT_EQ(whole.size(), 8000u * 2);
  struct Case {
    int32_t count;  // a frame is 4 bytes
    // Whole frames only: 4099 bytes hold 1024 frames, 4096 bytes, and the 3 bytes left over stay
    // unfilled.
    int32_t delivered;
  } cases[] = {{1, 0}, {2, 0}, {3, 0}, {4099, 4096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    qnWLOgg ogg;
    ASSERT_EQ(ogg.Open("m.ogg"), 1);
    std::vector<uint8_t> buffer(static_cast<size_t>(c.count));
    EXPECT_EQ(ogg.Read(buffer.data(), c.count), c.delivered);
    // A read of 0 bytes does not by itself mean the end; the state tells the two apart.
    EXPECT_EQ(ogg.state, qnWLBase::kStateDelivering);
    auto rest = DecodeAll(ogg);
    // Puts back the samples the short read took, two bytes each, so 4096 bytes restore 2048
    // samples.
    rest.insert(rest.begin(), whole.begin(), whole.begin() + c.delivered / 2);
    EXPECT_EQ(rest, whole) << "the sound goes on where the short read stopped";
    EXPECT_EQ(ogg.state, qnWLBase::kStateAtEnd);
  }
}

TEST_F(OggDecoder, DamagedFilesEndOrAreRefused) {
  const std::string file = qvrauthor::EncodeOggVorbis(Tone(5 * 44100, 2, 44100, 441), 2, 44100);
  struct Case {
    const char* what;
    std::string bytes;
    bool opens;
  };
  std::string flipped = file;
  // XOR with a nonzero value changes each of the 64 bytes, whatever it held.
  for (size_t i = file.size() / 2; i < file.size() / 2 + 64; ++i) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  const std::vector<Case> cases = {
      {"cut at 60 percent", file.substr(0, file.size() * 6 / 10), true}, {"bytes damaged in the middle", flipped, true},
      {"cut inside the headers", file.substr(0, 2000), false},           {"only the magic", "OggS", false},
      {"magic and noise", "OggS" + std::string(3000, '\x17'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("bad.ogg", c.bytes);
    qnWLOgg ogg;
    ASSERT_EQ(ogg.Open("bad.ogg"), c.opens ? 1 : 0);
    if (!c.opens) {
      EXPECT_EQ(ogg.file, nullptr);
      continue;
    }
    const auto pcm = DecodeAll(ogg);
    // More than one of the five seconds must survive, and damage must not add samples beyond the
    // original length.
    EXPECT_GT(pcm.size(), 44100u * 2);
    EXPECT_LE(pcm.size(), 5 * 44100u * 2);
    EXPECT_EQ(ogg.state, qnWLBase::kStateAtEnd) << "the end of what is there ends the sound";
  }
}

TEST_F(OggDecoder, MoreThanTwoChannelsDecode) {
  Write("six.ogg", qvrauthor::EncodeOggVorbis(Tone(4410, 3, 44100, 441), 3, 44100));
  qnWLOgg ogg;
  ASSERT_EQ(ogg.Open("six.ogg"), 1);
  pf::WaveFormat f;
  ogg.GetFormat(&f);
  EXPECT_EQ(f.channels, 3);
  EXPECT_EQ(f.block_align, 6);
  // A frame is 6 bytes here, so 6000 bytes ask for exactly 1000 frames.
  EXPECT_EQ(DecodeAll(ogg, 6000).size(), 4410u * 3);
}

}  // namespace
