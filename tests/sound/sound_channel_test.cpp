// Sound channels through the mixer: streamed and whole sounds play every
// frame once and in order, loops repeat what they should, pause keeps the
// place and stop rewinds, and levels follow volume and pan.
#include "sound/sound_channel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/audio/mixer_test_util.h"
#include "tests/sound/channel_fixture.h"

namespace {

// Plays generated WAV files through a channel on the fixture's device and compares the rendered
// output with the source frames. IndexFrames gives the samples expected for a range of frames, so
// a lost, repeated or misplaced frame shows up as a mismatch at a known place. A test loads a
// file, calls Play, then renders with Run for a fixed length or RunToEnd for a sound that should
// stop by itself. ExpectStartsWith checks the beginning of the output, and IsSilent what follows
// it. Other tests read levels, pans and buffer properties directly.
class SoundChannel : public qvrtest::ChannelFixture {
 protected:
  // Appends the index frames of each [from, to) range.
  static std::vector<int16_t> Sequence(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
    std::vector<int16_t> out;
    for (auto [from, to] : ranges) {
      auto part = IndexFrames(from, to);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }
  static void ExpectStartsWith(const std::vector<int16_t>& out, const std::vector<int16_t>& expected) {
    // An ASSERT leaves only this helper, not the calling test. The size check comes first so that
    // the loop cannot read past the output, and the loop stops at the first wrong sample, since
    // one lost frame would shift all that follow.
    ASSERT_GE(out.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(out[i], expected[i]) << "sample " << i << " (frame " << i / 2 << ")";
    }
  }
};

TEST_F(SoundChannel, AStreamPlaysEveryFrameOnceInOrderAcrossDozensOfRefills) {
  const uint32_t frames = 44100 * 20 + 123;  // 40 half-second segments and a bit
  WriteIndexWav("long.wav", frames);
  qnSoundChannel channel(&device_);
  ASSERT_EQ(channel.Load("long.wav", qnSoundChannel::kLoadStream), 1);
  EXPECT_EQ(channel.notifyCount, 4);
  // Half a second of 16-bit stereo is 22050 frames of 4 bytes. Four such segments, with one
  // notification each, make a ring of two seconds.
  EXPECT_EQ(channel.segmentSize[0], 88200u);
  ASSERT_EQ(channel.Play(1, 0, -1), 1);
  // The limit leaves three seconds after the last frame, more than the ring holds, so a stream
  // that ends late still gets to its end.
  const auto out = RunToEnd(channel, frames + 44100 * 3);
  EXPECT_EQ(channel.playing, 0) << "the stream ended by itself";
  ExpectStartsWith(out, IndexFrames(0, frames));
  // The offset counts samples, two to a frame.
  EXPECT_TRUE(IsSilent(out, size_t{frames} * 2));
  // It ends within one ring of its last frame.
  EXPECT_LT(out.size() / 2, frames + 4 * 22050 + kStep);
}

TEST_F(SoundChannel, AWholeSoundPlaysOnceAndCountsItsEnd) {
  WriteIndexWav("short.wav", 30000);
  qnSoundChannel channel(&device_);
  ASSERT_EQ(channel.Load("short.wav", qnSoundChannel::kLoadStatic), 1);
  EXPECT_EQ(channel.notifyCount, 1);
  // The buffer holds the whole sound, 30000 frames of 4 bytes, so one notification at its end is
  // enough.
  EXPECT_EQ(channel.buffer->size(), 120000u);
  ASSERT_EQ(channel.Play(1, 0, -1), 1);
  const auto out = RunToEnd(channel, 44100 * 2);
  EXPECT_EQ(channel.playing, 0);
  EXPECT_EQ(channel.playCount, 1);
  ExpectStartsWith(out, IndexFrames(0, 30000));
  EXPECT_TRUE(IsSilent(out, 60000));
}

TEST_F(SoundChannel, StreamLoopsRepeatBetweenTheirPoints) {
  struct Case {
    const char* what;
    uint32_t rate;
    // Counts passes including the first; 0 repeats without end.
    int32_t loops;
    // The end is exclusive and -1 means the end of the sound. The first pass begins at frame 0
    // even when the start lies later: points 44100 and 132300 play 0 to 132300, then 44100 to
    // 132300 again.
    int64_t start, end;                                   // as given to Play
    std::vector<std::pair<uint32_t, uint32_t>> expected;  // source frames in order
    bool ends;
  };
  const std::vector<Case> cases = {
      {"three passes between the points",
       44100,
       3,
       44100,
       132300,
       {{0, 132300}, {44100, 132300}, {44100, 132300}},
       true},
      {"two passes to the end", 44100, 2, 100000, -1, {{0, 220500}, {100000, 220500}}, true},
      {"endless", 44100, 0, 200000, -1, {{0, 220500}, {200000, 220500}, {200000, 220500}, {200000, 220500}}, false},
      // Loops shorter than a refill run repeat with no gap, from the first
      // pass on.
      {"a tenth of a second, endless",
       44100,
       0,
       1000,
       5410,
       {{0, 5410},    {1000, 5410}, {1000, 5410}, {1000, 5410}, {1000, 5410}, {1000, 5410}, {1000, 5410},
        {1000, 5410}, {1000, 5410}, {1000, 5410}, {1000, 5410}, {1000, 5410}, {1000, 5410}, {1000, 5410},
        {1000, 5410}, {1000, 5410}, {1000, 5410}, {1000, 5410}, {1000, 5410}, {1000, 5410}, {1000, 5410},
        {1000, 5410}, {1000, 5410}, {1000, 5410}, {1000, 5410}, {1000, 5410}},
       false},
      // At 22050 Hz loop points count frames of twice the rate.
      {"22050 Hz: loop start 44100 is frame 22050", 22050, 2, 44100, -1, {{0, 66150}, {22050, 66150}}, true},
      // A start at or past the end loops from the beginning.
      {"start past the end", 44100, 3, 9000, 3000, {{0, 3000}, {0, 3000}, {0, 3000}}, true},
      {"start past the sound", 44100, 2, 500000, -1, {{0, 220500}, {0, 220500}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Three seconds at 22050 Hz or five seconds at 44100 Hz.
    WriteIndexWav("loop.wav", c.rate == 22050 ? 66150 : 220500, 2, c.rate);
    qnSoundChannel channel(&device_);
    ASSERT_EQ(channel.Load("loop.wav", qnSoundChannel::kLoadStream), 1);
    ASSERT_EQ(channel.Play(c.loops, c.start, c.end), 1);
    std::vector<int16_t> expected;
    for (auto [from, to] : c.expected) {
      auto part = IndexFrames(from, to);
      expected.insert(expected.end(), part.begin(), part.end());
    }
    // The output runs at 44100 Hz, so a 22050 Hz source frame fills two output frames.
    const size_t step = c.rate == 22050 ? 2 : 1;  // output frames per source frame
    const size_t frames = expected.size() / 2 * step;
    // An endless loop has no end to run to, so it is rendered for just the expected length. The
    // short loop expects 5410 + 25 * 4410 = 115660 frames, more than the 88200 of a ring, so
    // refills are covered as well as the first fill.
    auto out = c.ends ? RunToEnd(channel, frames + 44100 * 3) : Run(channel, frames);
    std::vector<int16_t> source_frames;
    // Keeps the first output frame made from each source frame. With a step of 2 the index moves
    // on by 4 samples, passing over the second frame.
    for (size_t i = 0; i + 1 < out.size(); i += 2 * step) {
      source_frames.push_back(out[i]);
      source_frames.push_back(out[i + 1]);
    }
    ExpectStartsWith(source_frames, expected);
    EXPECT_EQ(channel.playing, c.ends ? 0 : 1);
    if (c.ends) {
      EXPECT_TRUE(IsSilent(source_frames, expected.size()));
    }
  }
}

TEST_F(SoundChannel, ALoopThatYieldsNothingEndsTheSound) {
  WriteIndexWav("s.wav", 44100);
  qnSoundChannel channel(&device_);
  ASSERT_EQ(channel.Load("s.wav", qnSoundChannel::kLoadStream), 1);
  ASSERT_EQ(channel.Play(0, 0, 3000), 1);
  // Play replaces a start past the end with the beginning, as the cases above show, so the field
  // is set directly to get a loop with no frames in it.
  channel.loopStart = 5000;  // changed alone, past the loop end
  const auto out = RunToEnd(channel, 44100 * 10);
  EXPECT_EQ(channel.playing, 0) << "an endless loop of nothing would never end";
  // What was decoded before plays out: the old loop until the refill that
  // found the new start yields nothing (thirty passes in all), then silence.
  std::vector<int16_t> passes;
  // The ring of 88200 frames holds 29 passes of 3000 and 1200 frames of the thirtieth. The next
  // refill adds the remaining 1800, then jumps to the new start and gets nothing, which makes
  // 90000 frames.
  for (int p = 0; p < 30; ++p) {
    auto pass = IndexFrames(0, 3000);
    passes.insert(passes.end(), pass.begin(), pass.end());
  }
  ExpectStartsWith(out, passes);
  EXPECT_TRUE(IsSilent(out, passes.size()));
  // The end must come within three seconds, well before the ten that RunToEnd was allowed.
  EXPECT_LT(out.size() / 2, 44100u * 3);
}

TEST_F(SoundChannel, PauseKeepsThePlaceAndStopRewinds) {
  WriteIndexWav("s.wav", 44100 * 4);
  qnSoundChannel channel(&device_);
  ASSERT_EQ(channel.Load("s.wav", qnSoundChannel::kLoadStream), 1);
  ASSERT_EQ(channel.Play(1, 0, -1), 1);
  ExpectStartsWith(Run(channel, 44100), IndexFrames(0, 44100));
  ASSERT_EQ(channel.Pause(), 1);
  EXPECT_EQ(channel.playing, 0);
  EXPECT_TRUE(IsSilent(Run(channel, 22050), 0));
  // Play is given start 0 again, yet goes on at frame 44100: after a pause the arguments do not
  // rewind, and the silent half second has not moved the place.
  ASSERT_EQ(channel.Play(1, 0, -1), 1);
  ExpectStartsWith(Run(channel, 44100), IndexFrames(44100, 88200));
  // Stops at frame 88200 of 176400, so the restart from frame 0 below comes from Stop and not from
  // reaching the end.
  ASSERT_EQ(channel.Stop(), 1);
  EXPECT_TRUE(IsSilent(Run(channel, 4410), 0));
  ASSERT_EQ(channel.Play(1, 0, -1), 1);
  ExpectStartsWith(Run(channel, 44100), IndexFrames(0, 44100));
}

TEST_F(SoundChannel, WholeSoundsRepeatByTheirLoopCount) {
  WriteIndexWav("s.wav", 5000);
  for (int32_t loops : {3, 0}) {
    SCOPED_TRACE(loops);
    qnSoundChannel channel(&device_);
    ASSERT_EQ(channel.Load("s.wav", qnSoundChannel::kLoadStatic), 1);
    ASSERT_EQ(channel.Play(loops, 100, 200), 1);  // loop points do not apply to whole sounds
    const auto out = RunToEnd(channel, 44100);
    // The passes, with the gaps the handler's reaction leaves between them.
    std::vector<int16_t> heard;
    // Drops frames that are zero on both sides, which removes the gaps. It relies on no index
    // frame being zero on both sides, since such a frame would be lost from heard too.
    for (size_t i = 0; i < out.size(); i += 2) {
      if (out[i] != 0 || out[i + 1] != 0) {
        heard.push_back(out[i]);
        heard.push_back(out[i + 1]);
      }
    }
    // The endless run is cut off by the limit of 44100 frames, so only the passes counted as
    // finished are expected. A last partial pass may follow in heard, which ExpectStartsWith
    // allows.
    const int passes = loops == 0 ? channel.playCount : 3;
    std::vector<int16_t> expected;
    for (int p = 0; p < passes; ++p) {
      auto pass = IndexFrames(0, 5000);
      expected.insert(expected.end(), pass.begin(), pass.end());
    }
    ExpectStartsWith(heard, expected);
    if (loops == 3) {
      EXPECT_EQ(channel.playing, 0);
      EXPECT_EQ(channel.playCount, 3);
      EXPECT_EQ(heard.size(), expected.size());
    } else {
      EXPECT_EQ(channel.playing, 1);
      EXPECT_GE(channel.playCount, 5);
    }
  }
}

TEST_F(SoundChannel, VolumesFollowTheLogarithmicCurve) {
  qnSoundChannel channel(&device_);
  // Each halving of the percentage takes off 10 dB, in hundredths: 1000 * log2(0.5) is -1000 and
  // 1000 * log2(0.1) rounds to -3322. Values above 100 count as 100, and 0 or less gives the floor
  // of -10000.
  const std::vector<std::pair<int32_t, int32_t>> curve = {{100, 0},   {150, 0},    {50, -1000}, {10, -3322},
                                                          {1, -6644}, {0, -10000}, {-5, -10000}};
  for (auto [percent, hundredths] : curve) EXPECT_EQ(channel.PercentToHundredthsDb(percent), hundredths) << percent;

  WriteIndexWav("s.wav", 1000);
  ASSERT_EQ(channel.Load("s.wav", qnSoundChannel::kLoadStream), 1);
  struct Case {
    // The pan is the volume curve applied to the side being turned down: pan 90 leaves that side
    // 10 percent, so 3322, with the sign giving the direction. Pans beyond 100 are held at 100.
    int32_t pan, buffer_pan;
  };
  for (Case c : {Case{0, 0},
                 {50, 1000},
                 {-50, -1000},
                 {100, 10000},
                 {-100, -10000},
                 {120, 10000},
                 {99, 6644},
                 {-99, -6644},
                 {90, 3322}}) {
    channel.SetPan(c.pan);
    // Starts at a value that no case expects, so a GetPan that wrote nothing would fail even for
    // pan 0.
    int32_t value = 1;
    channel.buffer->GetPan(&value);
    EXPECT_EQ(value, c.buffer_pan) << c.pan;
  }
  channel.SetVolume(1);
  int32_t volume = 0;
  channel.buffer->GetVolume(&volume);
  EXPECT_EQ(volume, -6644);
  // Volume and pan set before a load apply to it.
  qnSoundChannel other(&device_);
  other.SetVolume(50);
  other.SetPan(-50);
  ASSERT_EQ(other.Load("s.wav", qnSoundChannel::kLoadStream), 1);
  other.buffer->GetVolume(&volume);
  EXPECT_EQ(volume, -1000);
  int32_t pan = 0;
  other.buffer->GetPan(&pan);
  EXPECT_EQ(pan, -1000);
  // Without 3D a position becomes the pan of its direction.
  other.SetPosition3D(1, 0, 1);
  // The direction (1, 0, 1) has length 1.414, so x is 0.707 of it and the pan of 70.7 is cut to
  // 70.
  EXPECT_EQ(other.pan, 70);
}

TEST_F(SoundChannel, ThreeDPansSoundLikePlainPans) {
  qvrauthor::WavLayout layout;
  layout.channels = 1;
  std::vector<int16_t> tone(4410);
  // About 100 samples make one period, so the 4410 frames hold almost exactly 44 periods and the
  // endless loop joins with hardly a step.
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(std::lround(16000 * std::sin(i * 0.0627)));
  Write("mono.wav", qvrauthor::WriteWav(layout, qvrauthor::Pcm16Bytes(tone)));
  qnSoundChannel plain(&device_);
  qnSoundChannel spatial(&device_);
  ASSERT_EQ(plain.Load("mono.wav", qnSoundChannel::kLoadStream), 1);
  ASSERT_EQ(spatial.Load("mono.wav", qnSoundChannel::kLoadStream | qnSoundChannel::kLoad3D), 1);
  EXPECT_EQ(plain.buffer3D, nullptr);
  ASSERT_NE(spatial.buffer3D, nullptr);
  EXPECT_EQ(spatial.buffer3D->GetMaxDistance(), 100.0f);
  // The pans stay short of 100 because the comparison below divides levels and takes a logarithm,
  // which needs some sound left on the quieter side.
  for (int32_t p : {-80, -30, 0, 45, 90}) {
    SCOPED_TRACE(p);
    plain.SetPan(p);
    spatial.SetPan(p);
    double level[2][2];
    for (int which = 0; which < 2; ++which) {
      qnSoundChannel& ch = which == 0 ? plain : spatial;
      // Stop rewinds, so both channels are measured from the same first frame at each pan.
      ch.Stop();
      ch.Play(0, 0, -1);
      auto out = Run(ch, 4410);
      // Both channels share one device, so this one is paused before the other is measured.
      ch.Pause();
      level[which][0] = qvrtest::Rms(out, 0);
      level[which][1] = qvrtest::Rms(out, 1);
    }
    for (int side = 0; side < 2; ++side) {
      // The levels are compared as a ratio in decibels; 0.05 dB is a difference of about 0.6
      // percent.
      EXPECT_NEAR(20 * std::log10(level[1][side] / level[0][side]), 0.0, 0.05) << "side " << side;
    }
  }
}

TEST_F(SoundChannel, LoadsRefuseWhatTheyCannotPlayAndReuseMatchingBuffers) {
  qnSoundChannel channel(&device_);
  Write("text.wav", "this is not a sound at all, not even close");
  qvrauthor::WavLayout float_layout;
  // Tag 3 is the WAV format code for floating-point samples: a well-formed file in a format the
  // channel does not play.
  float_layout.tag = 3;
  float_layout.bits = 32;
  Write("float.wav", qvrauthor::WriteWav(float_layout, std::vector<uint8_t>(64)));
  // Three kinds of failure: no file, a file that is not a sound, and a sound in a refused format.
  // Each must leave the channel without a decoder.
  for (const char* name : {"missing.wav", "text.wav", "float.wav"}) {
    EXPECT_EQ(channel.Load(name, qnSoundChannel::kLoadStream), 0) << name;
    EXPECT_EQ(channel.decoder, nullptr) << name;
  }
  EXPECT_EQ(channel.Play(1, 0, -1), 0) << "nothing loaded";

  WriteIndexWav("a.wav", 1000);
  WriteIndexWav("b.wav", 2000);
  ASSERT_EQ(channel.Load("a.wav", qnSoundChannel::kLoadStream), 1);
  // Kept only to compare addresses; the channel still owns the buffer.
  const pf::MixerBuffer* first = channel.buffer.get();
  ASSERT_EQ(channel.Load("b.wav", qnSoundChannel::kLoadStream), 1);
  EXPECT_EQ(channel.buffer.get(), first) << "same flags and format: the buffer stays";
  ASSERT_EQ(channel.Load("b.wav", qnSoundChannel::kLoadStatic), 1);
  // Other flags call for another buffer, now sized to the whole sound: 2000 frames of 4 bytes.
  EXPECT_EQ(channel.buffer->size(), 8000u);

  // A whole sound longer than the cap streams: its length comes from the
  // file, and a buffer of it would hold the whole sound in memory.
  qvrauthor::WavLayout big;
  // Four bytes over the cap, the smallest excess in whole stereo 16-bit frames.
  Write("big.wav", qvrauthor::WriteWav(big, std::vector<uint8_t>(qnSoundChannel::kStaticMaxBytes + 4, 0)));
  ASSERT_EQ(channel.Load("big.wav", qnSoundChannel::kLoadStatic), 1);
  // The flag that was asked for stays set and the stream flag is added, so the two together mark a
  // whole sound that streams.
  EXPECT_EQ(channel.bufferFlags, qnSoundChannel::kLoadStatic | qnSoundChannel::kLoadStream);
  EXPECT_EQ(channel.buffer->size(), 4u * 88200u);

  // A whole sound of no length falls back to streaming.
  Write("empty.wav", qvrauthor::WriteWav(qvrauthor::WavLayout{}, {}));
  ASSERT_EQ(channel.Load("empty.wav", qnSoundChannel::kLoadStatic), 1);
  EXPECT_EQ(channel.bufferFlags, qnSoundChannel::kLoadStatic | qnSoundChannel::kLoadStream);
  EXPECT_EQ(channel.notifyCount, 4);
  ASSERT_EQ(channel.Play(1, 0, -1), 1);
  // A stream with no frames must still end by itself rather than wait for data.
  RunToEnd(channel, 44100 * 5);
  EXPECT_EQ(channel.playing, 0);
}

}  // namespace
