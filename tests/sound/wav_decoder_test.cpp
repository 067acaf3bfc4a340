// PCM WAV files: what is read from well-formed files, and what becomes of
// malformed ones.
#include <gtest/gtest.h>

#include <vector>

#include "authoring/wav_writer.h"
#include "sound/sound_decoder_pick.h"
#include "sound/wl_wav.h"
#include "tests/sound/sound_files_fixture.h"

namespace {

using qvrauthor::IndexPcm16;
using qvrauthor::WavLayout;
using qvrauthor::WriteWav;

// Adds to the file fixture a way to drain a decoder. The tests write a WAV file from a layout and
// known sample data, open it by name and compare what comes out byte for byte, so a wrong start,
// length or end of the data shows as a difference.
class WavDecoder : public qvrtest::SoundFiles {
 protected:
  // Collects reads of at most `chunk` bytes until one gives 0 or less. The bound on the rounds
  // ends the test even if a decoder never reports its end.
  std::vector<uint8_t> ReadAll(qnWLBase& decoder, int32_t chunk = 1000) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(chunk);
    for (int i = 0; i < 100000; ++i) {
      const int32_t got = decoder.Read(buffer.data(), chunk);
      if (got <= 0) break;
      out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
  }
};

TEST_F(WavDecoder, ReadsWellFormedFilesAsStored) {
  struct Case {
    const char* what;
    WavLayout layout;
    std::vector<uint8_t> data;
    // What GetFormat should report as the extra size: 0 unless the format chunk carries its own.
    uint16_t extra_size;
  };
  auto layout = [](uint16_t channels, uint16_t bits, uint32_t fmt_size = 16) {
    WavLayout w;
    w.channels = channels;
    w.bits = bits;
    w.rate = 22050;
    w.fmt_size = fmt_size;
    return w;
  };
  std::vector<uint8_t> bytes8(301);
  // Steps of 7 wrap at 256, so neighbouring bytes differ and a shifted read is noticed. The stereo
  // case drops the last of the 301 bytes to hold whole two-byte frames.
  for (size_t i = 0; i < bytes8.size(); ++i) bytes8[i] = static_cast<uint8_t>(i * 7);
  WavLayout with_list = layout(2, 16);
  with_list.list_chunk_bytes = 13;  // odd: a pad byte follows
  WavLayout long_fmt = layout(2, 16, 18);
  long_fmt.fmt_extra = {0x06, 0x00, 0x05, 0x00, 0x09, 0x09, 0x01, 0x02};  // extra size 6, then 6 bytes
  // 16 bytes of format, 2 for the extra size and the 6 it announces make 24; this replaces the 18
  // given to layout() above.
  long_fmt.fmt_size = 24;
  const std::vector<Case> cases = {
      {"16-bit stereo, 16-byte format", layout(2, 16), IndexPcm16(1000, 2), 0},
      {"16-bit mono, 18-byte format", layout(1, 16, 18), IndexPcm16(777, 1), 0},
      {"8-bit mono, odd data", layout(1, 8), bytes8, 0},
      {"8-bit stereo", layout(2, 8), std::vector<uint8_t>(bytes8.begin(), bytes8.end() - 1), 0},
      {"a LIST chunk of odd size before the data", with_list, IndexPcm16(100, 2), 0},
      {"a longer format chunk", long_fmt, IndexPcm16(10, 2), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = WriteWav(c.layout, c.data);
    Write("s.wav", file);
    EXPECT_EQ(qn::PickSoundDecoder(reinterpret_cast<const uint8_t*>(file.data()), file.size()),
              qn::SoundDecoderKind::kWav);
    qnWLWav wav;
    ASSERT_EQ(wav.Open("s.wav"), 1);
    pf::WaveFormat f;
    ASSERT_EQ(wav.GetFormat(&f), 1);
    EXPECT_EQ(f.tag, 1);
    EXPECT_EQ(f.channels, c.layout.channels);
    EXPECT_EQ(f.samples_per_sec, 22050u);
    EXPECT_EQ(f.bits_per_sample, c.layout.bits);
    EXPECT_EQ(f.block_align, c.layout.channels * c.layout.bits / 8);
    // For 16-bit stereo the block is 2 * 16 / 8 = 4 bytes, which gives 88200 bytes a second.
    EXPECT_EQ(f.avg_bytes_per_sec, 22050u * f.block_align);
    EXPECT_EQ(f.extra_size, c.extra_size);
    EXPECT_EQ(wav.GetLength(), static_cast<int32_t>(c.data.size()));
    EXPECT_EQ(wav.GetLengthMs(), 0);
    // 333 is no multiple of a 4-byte frame, so buffer sizes that do not fit the frames must not
    // lose or repeat bytes.
    EXPECT_EQ(ReadAll(wav, 333), c.data);
    EXPECT_EQ(wav.state, qnWLBase::kStateAtEnd);
    // Rewinding has to work from the at-end state, and the second pass, with another chunk size,
    // must give the same bytes.
    EXPECT_EQ(wav.Rewind(), 1);
    EXPECT_EQ(ReadAll(wav), c.data);
  }
}

TEST_F(WavDecoder, RefusesOrClampsMalformedFiles) {
  struct Case {
    const char* what;
    std::string file;
    int32_t opens;
    int32_t length;  // when it opens
  };
  const auto data = IndexPcm16(100, 2);
  // Each file is the default layout with one change applied, around the same 100 stereo frames,
  // 400 bytes.
  auto make = [&](auto change) {
    WavLayout w;
    change(w);
    return WriteWav(w, data);
  };
  std::string truncated = make([](WavLayout&) {});
  // Keeps the RIFF and WAVE marks and the size between them, but no chunk.
  truncated.resize(12);
  // The bogus sizes aim at 32-bit sums: 0xFFFFFFF8 plus the 8 bytes of a chunk's head is 0 again,
  // which would keep a walk on the same chunk. The last three cases open: a data size beyond the
  // file is cut to the 400 bytes present, and a wrong byte rate is tolerated.
  const std::vector<Case> cases = {
      {"tag 3 (float)", make([](WavLayout& w) {
         w.tag = 3;
         w.bits = 32;
       }),
       0, 0},
      {"format chunk of 4 bytes", make([](WavLayout& w) { w.fmt_size = 4; }), 0, 0},
      {"format chunk of 15 bytes", make([](WavLayout& w) { w.fmt_size_field = 15; }), 0, 0},
      {"no channels", make([](WavLayout& w) {
         w.channels = 0;
         w.block_align = 4;
       }),
       0, 0},
      {"3 channels", make([](WavLayout& w) { w.channels = 3; }), 0, 0},
      {"12 bits", make([](WavLayout& w) {
         w.bits = 12;
         w.block_align = 4;
       }),
       0, 0},
      {"block align not a frame", make([](WavLayout& w) { w.block_align = 3; }), 0, 0},
      {"rate 0", make([](WavLayout& w) { w.rate = 0; }), 0, 0},
      {"no data chunk", make([](WavLayout& w) { w.omit_data_chunk = true; }), 0, 0},
      {"a chunk size that would wrap the walk", make([](WavLayout& w) { w.bogus_chunk_size = 0xFFFFFFF8u; }), 0, 0},
      {"a chunk size of 0xFFFFFFFF", make([](WavLayout& w) { w.bogus_chunk_size = 0xFFFFFFFFu; }), 0, 0},
      {"cut inside the head", truncated, 0, 0},
      {"data size 0xFFFFFFFF", make([](WavLayout& w) { w.data_size_field = 0xFFFFFFFFu; }), 1, 400},
      {"data size past the file", make([](WavLayout& w) { w.data_size_field = 1000; }), 1, 400},
      {"wrong bytes per second", make([](WavLayout& w) { w.bytes_per_second = 0; }), 1, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("bad.wav", c.file);
    qnWLWav wav;
    ASSERT_EQ(wav.Open("bad.wav"), c.opens);
    if (!c.opens) {
      // A refused open must leave no file behind and the decoder closed.
      EXPECT_EQ(wav.file, nullptr);
      EXPECT_EQ(wav.state, qnWLBase::kStateClosed);
      continue;
    }
    EXPECT_EQ(wav.GetLength(), c.length);
    pf::WaveFormat f;
    wav.GetFormat(&f);
    // Worked out from the rate and the block, not copied: the case that stores 0 in the header
    // expects 176400 too.
    EXPECT_EQ(f.avg_bytes_per_sec, 44100u * 4);
    EXPECT_EQ(ReadAll(wav), data);
  }
  qnWLWav missing;
  EXPECT_EQ(missing.Open("missing.wav"), 0);
}

TEST_F(WavDecoder, StopsAtTheLoopEndAndSeeksWithinTheData) {
  Write("s.wav", WriteWav(WavLayout{}, IndexPcm16(1000, 2)));
  qnWLWav wav;
  ASSERT_EQ(wav.Open("s.wav"), 1);
  wav.SetLoopEnd(250);
  // Loop ends are given in frames and kept in bytes: 250 frames of 4 bytes.
  EXPECT_EQ(wav.loopEndBytes, 1000);
  // 1000 bytes are two reads of 384 and one of 232, so the last one has to be cut at the loop end.
  auto first = ReadAll(wav, 384);
  EXPECT_EQ(first, IndexPcm16(250, 2));
  EXPECT_EQ(wav.state, qnWLBase::kStateAtEnd);

  ASSERT_EQ(wav.Seek(100), 1);
  EXPECT_EQ(wav.position, 400u);
  // The loop end stays in force after a seek: frames 100 to 249 are left, 150 of them.
  EXPECT_EQ(ReadAll(wav), IndexPcm16(150, 2, 100)) << "up to the loop end";
  // -1 takes the loop end away, so the reads below run to the end of the data.
  wav.SetLoopEnd(-1);
  ASSERT_EQ(wav.Seek(990), 1);
  EXPECT_EQ(ReadAll(wav), IndexPcm16(10, 2, 990));
  // Outside the data: refused, nothing changes.
  ASSERT_EQ(wav.Seek(10), 1);
  // Just before the start, one past the 1000 frames, and a number that would overflow when turned
  // into bytes. The position stays at frame 10, byte 40.
  for (int64_t bad : {int64_t{-1}, int64_t{1001}, INT64_MAX}) {
    EXPECT_EQ(wav.Seek(bad), 0) << bad;
    EXPECT_EQ(wav.position, 40u);
  }
  ASSERT_EQ(wav.Seek(1000), 1) << "the very end is inside";
  EXPECT_EQ(ReadAll(wav).size(), 0u);
  EXPECT_EQ(wav.state, qnWLBase::kStateAtEnd);
  wav.SetLoopEnd(INT64_MAX);
  EXPECT_GT(wav.loopEndBytes, 0) << "no overflow";
}

TEST(SoundDecoderPick, TellsTheDecoderByTheFirstBytes) {
  auto wav = [](uint16_t tag) {
    WavLayout w;
    w.tag = tag;
    return WriteWav(w, IndexPcm16(4, 2));
  };
  std::string ogg_magic_in_riff = wav(2);
  struct Case {
    const char* what;
    std::string bytes;
    qn::SoundDecoderKind kind;
  };
  // The format tag lies in bytes 20 and 21 of a plain WAV file, so 21 bytes cut it in half. The
  // Ogg head is built with its length because it contains a NUL.
  const std::vector<Case> cases = {
      {"PCM", wav(1), qn::SoundDecoderKind::kWav},
      {"MS-ADPCM", wav(2), qn::SoundDecoderKind::kAdPcm},
      {"float", wav(3), qn::SoundDecoderKind::kNone},
      {"Ogg", std::string("OggS\0\x02", 6) + std::string(40, '\0'), qn::SoundDecoderKind::kOgg},
      {"RIFF but AVI", "RIFF\x10\0\0\0AVI LIST" + std::string(10, '\0'), qn::SoundDecoderKind::kNone},
      {"too short for the tag", wav(1).substr(0, 21), qn::SoundDecoderKind::kNone},
      {"empty", "", qn::SoundDecoderKind::kNone},
      {"text", "hello, this is not a sound at all", qn::SoundDecoderKind::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qn::PickSoundDecoder(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.kind) << c.what;
  }
  // No kind, no decoder: callers get null and have to check for it.
  EXPECT_EQ(qn::NewSoundDecoder(qn::SoundDecoderKind::kNone), nullptr);
}

}  // namespace
