// The software mixer: what buffers sound like, how their cursors and
// notifications move, and what the device refuses.
#include "platform/audio/mixer_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/mixer_gains.h"
#include "platform/os/sync.h"
#include "tests/platform/audio/mixer_test_util.h"

namespace {

using qvrtest::MakeBuffer;
using qvrtest::PcmFormat;
using qvrtest::Render;
using qvrtest::Rms;
using qvrtest::WriteBytes;

// Interleaved stereo frames whose left sample is the frame index and whose
// right one is its negation minus one: any lost, repeated or swapped frame shows.
std::vector<int16_t> IndexFrames(size_t frames) {
  std::vector<int16_t> s(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    // The remainder keeps the index within 16 bits. The left side runs from 0 to 32767 and the
    // right from -1 to -32768, so the two sides never hold the same value.
    s[2 * i] = static_cast<int16_t>(i % 32768);
    s[2 * i + 1] = static_cast<int16_t>(-1 - static_cast<int>(i % 32768));
  }
  return s;
}

TEST(MixerDevice, PlaysSixteenBitStereoAtTheOutputRateBitForBit) {
  pf::MixerDevice device;
  const auto format = PcmFormat(2, 16, 44100);
  const auto frames = IndexFrames(3000);
  auto buffer = MakeBuffer(device, format, 3000 * 4);
  WriteBytes(*buffer, 0, frames.data(), 3000 * 4);
  ASSERT_EQ(buffer->Play(0, 0, pf::kPlayLooping), pf::kSoundOk);
  // Odd render sizes cross the ring's end and the mixer's own step size.
  std::vector<int16_t> out;
  // The sizes add up to 6000 frames, exactly two passes of the 3000-frame buffer.
  for (size_t chunk : {1u, 255u, 256u, 257u, 1000u, 3000u, 1231u}) {
    auto part = Render(device, chunk);
    out.insert(out.end(), part.begin(), part.end());
  }
  ASSERT_EQ(out.size(), 6000u * 2);
  for (size_t i = 0; i < 6000; ++i) {
    // The comparison is exact: at the output rate, full volume and centre pan, neither resampling
    // nor gain may change a single bit.
    ASSERT_EQ(out[2 * i], frames[2 * (i % 3000)]) << "frame " << i;
    ASSERT_EQ(out[2 * i + 1], frames[2 * (i % 3000) + 1]) << "frame " << i;
  }
}

TEST(MixerDevice, MonoFeedsBothSidesAndEightBitIsCentredOn128) {
  struct Case {
    uint16_t channels, bits;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> expected;  // stereo output of the whole buffer
  };
  // An 8-bit sample v becomes (v - 128) x 256: 0xFF gives 127 x 256 = 32512, 0x00 gives -32768 and
  // 0x80 is silence. 16-bit samples are little-endian, so the bytes 34 12 read as 0x1234. A mono
  // sample appears twice in the output, once for each side.
  const std::vector<Case> cases = {
      {1, 8, {0x80, 0xFF, 0x00, 0x81}, {0, 0, 32512, 32512, -32768, -32768, 256, 256}},
      {2, 8, {0x80, 0xFF, 0x00, 0x81}, {0, 32512, -32768, 256}},
      {1, 16, {0x34, 0x12, 0x00, 0x80}, {0x1234, 0x1234, -32768, -32768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
    pf::MixerDevice device;
    auto buffer = MakeBuffer(device, PcmFormat(c.channels, c.bits, 44100), static_cast<uint32_t>(c.bytes.size()));
    WriteBytes(*buffer, 0, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    buffer->Play(0, 0, 0);
    auto out = Render(device, c.expected.size() / 2);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(MixerDevice, SumsBuffersAndClampsToSixteenBits) {
  pf::MixerDevice device;
  const auto format = PcmFormat(1, 16, 44100);
  const int16_t a[] = {30000, -30000, 100, 0};
  const int16_t b[] = {10000, -10000, -300, 0};
  auto first = MakeBuffer(device, format, 8);
  auto second = MakeBuffer(device, format, 8);
  WriteBytes(*first, 0, a, 8);
  WriteBytes(*second, 0, b, 8);
  first->Play(0, 0, 0);
  second->Play(0, 0, 0);
  // 30000 + 10000 is 40000, which is held at 32767, and the negative pair at -32768; without the
  // clamp both would wrap around to the other sign. 100 - 300 fits and stays -200.
  EXPECT_EQ(Render(device, 4), (std::vector<int16_t>{32767, 32767, -32768, -32768, -200, -200, 0, 0}));
}

TEST(MixerDevice, VolumesAndPansGiveTheirLevels) {
  struct Case {
    // Both are in hundredths of a decibel. A positive pan lowers the left side and a negative one
    // the right, on top of the volume: volume -300 with pan 500 gives -3 - 5 = -8 dB on the left
    // and -3 dB on the right.
    int32_t volume, pan;
    double left_db, right_db;  // -inf: silent
  };
  const double kSilent = -INFINITY;
  const std::vector<Case> cases = {
      {0, 0, 0, 0},
      {-1000, 0, -10, -10},
      {-600, 0, -6, -6},
      {-2000, 0, -20, -20},
      {-10000, 0, kSilent, kSilent},
      {0, 1000, -10, 0},
      {0, -1000, 0, -10},
      {-300, 500, -8, -3},
      {0, 10000, kSilent, 0},
      {0, -10000, 0, kSilent},
  };
  const uint32_t frames = 4410;
  std::vector<int16_t> sine(frames);
  // One period of 441 Hz is 100 frames, so the buffer holds 44.1 periods, enough for its level to
  // lie within the tolerance of the ideal 20000 / sqrt(2) used below.
  for (uint32_t i = 0; i < frames; ++i)
    sine[i] = static_cast<int16_t>(std::lround(20000 * std::sin(2 * std::numbers::pi * 441 * i / 44100.0)));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
    pf::MixerDevice device;
    auto buffer = MakeBuffer(device, PcmFormat(1, 16, 44100), frames * 2);
    WriteBytes(*buffer, 0, sine.data(), frames * 2);
    ASSERT_EQ(buffer->SetVolume(c.volume), pf::kSoundOk);
    ASSERT_EQ(buffer->SetPan(c.pan), pf::kSoundOk);
    buffer->Play(0, 0, pf::kPlayLooping);
    auto out = Render(device, frames);
    const double reference = 20000 / std::sqrt(2.0);
    const double expected[2] = {c.left_db, c.right_db};
    for (int side = 0; side < 2; ++side) {
      const double rms = Rms(out, side);
      // Silence is checked as an exact 0, since the logarithm of 0 is not a finite level to
      // compare.
      if (std::isinf(expected[side])) {
        EXPECT_EQ(rms, 0.0) << "side " << side;
      } else {
        EXPECT_NEAR(20 * std::log10(rms / reference), expected[side], 0.05) << "side " << side;
      }
    }
  }
}

TEST(MixerDevice, NotificationsComeOncePerPassInCursorOrder) {
  pf::MixerDevice device;
  const auto format = PcmFormat(2, 16, 44100);
  auto buffer = MakeBuffer(device, format, 1000 * 4);
  std::vector<std::unique_ptr<pf::Event>> events;
  for (int i = 0; i < 3; ++i) events.push_back(std::make_unique<pf::Event>(true));
  // Given out of order; the last frame, the first frame and the middle.
  const std::vector<pf::NotifyPosition> positions = {
      {3996, events[0].get()}, {0, events[1].get()}, {2000, events[2].get()}};
  ASSERT_EQ(buffer->SetNotificationPositions(positions), pf::kSoundOk);
  buffer->Play(0, 0, pf::kPlayLooping);
  EXPECT_EQ(buffer->SetNotificationPositions(positions), pf::kSoundErrInvalidCall) << "only while stopped";
  std::vector<int> order;
  // Positions 0, 2000 and 3996 are frames 0, 500 and 999, at least a step of 50 apart except
  // across the loop, where 999 and 1000 fall into different steps. So at most one event is raised
  // per step, and the recorded order is the cursor's and not that of the inner loop.
  for (int step = 0; step < 3500 / 50; ++step) {
    Render(device, 50);
    for (int i = 0; i < 3; ++i) {
      if (events[i]->IsSignalled()) {
        order.push_back(i);
        // Without the reset the event would still read as signalled in the following steps and be
        // counted again.
        events[i]->Reset();
      }
    }
  }
  // Three and a half passes: the middle of the fourth is not reached.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 1, 2, 0, 1, 2, 0, 1}));
  // Frames 0 to 3499 are played: three full passes with three notifications each, and the start of
  // the fourth.
  EXPECT_EQ(buffer->NotificationsRaised(), 10u);
}

TEST(MixerDevice, AOneShotBufferPlaysOnceAndStopsAtItsEnd) {
  pf::MixerDevice device;
  const auto frames = IndexFrames(500);
  auto buffer = MakeBuffer(device, PcmFormat(2, 16, 44100), 500 * 4);
  WriteBytes(*buffer, 0, frames.data(), 500 * 4);
  pf::Event end(true);
  // The offset of the last frame, so the event is raised just before the buffer stops.
  const pf::NotifyPosition last{499 * 4, &end};
  buffer->SetNotificationPositions({&last, 1});
  buffer->Play(0, 0, 0);
  uint32_t status = 0;
  buffer->GetStatus(&status);
  EXPECT_EQ(status, pf::kBufferStatusPlaying);
  // 300 frames more than the buffer holds, so the silence after its end is part of the output.
  auto out = Render(device, 800);
  EXPECT_TRUE(std::equal(frames.begin(), frames.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + 1000, out.end(), [](int16_t s) { return s == 0; }));
  EXPECT_TRUE(end.IsSignalled());
  buffer->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  // Both start at 1, so the zeros below must have been written by the call. A buffer that has
  // played to its end puts its cursor back at the start.
  uint32_t play = 1, write = 1;
  buffer->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 0u);
}

TEST(MixerDevice, ResamplingKeepsPitchAndDuration) {
  struct Case {
    uint32_t rate, frequency;  // the format's rate and the frequency set (0: the format's)
    size_t expected_frames;    // output frames before the buffer stops
  };
  // Half a second of a 1 kHz tone at the format's rate.
  for (const Case& c :
       {Case{22050, 0, 22050}, Case{11025, 0, 22050}, Case{48000, 0, 22050}, Case{22050, 44100, 11025}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz set to " << c.frequency);
    pf::MixerDevice device;
    // At 48000 Hz these are 24000 source frames, which become 22050 at the output rate. With 22050
    // Hz set to 44100, the 11025 source frames go out one for one and last half as long.
    const uint32_t frames = c.rate / 2;
    std::vector<int16_t> tone(frames);
    for (uint32_t i = 0; i < frames; ++i)
      tone[i] = static_cast<int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * 1000 * i / c.rate)));
    auto buffer = MakeBuffer(device, PcmFormat(1, 16, c.rate), frames * 2);
    WriteBytes(*buffer, 0, tone.data(), frames * 2);
    ASSERT_EQ(buffer->SetFrequency(c.frequency), pf::kSoundOk);
    buffer->Play(0, 0, 0);
    // Longer than the longest case of 22050 frames, so the point where the buffer stops lies
    // within the output.
    auto out = Render(device, 30000);
    size_t last = 0;
    int crossings = 0;
    for (size_t i = 1; i < 30000; ++i) {
      // The output is zero once the buffer has stopped, so the last sample that is not zero marks
      // its end. The tone can itself touch zero there, which the tolerance of two frames allows
      // for.
      if (out[2 * i] != 0) last = i;
      if (out[2 * (i - 1)] < 0 && out[2 * i] >= 0) ++crossings;
    }
    EXPECT_NEAR(double(last + 1), double(c.expected_frames), 2.0);
    // A 1 kHz tone crosses zero upwards once a millisecond of the source.
    const double seconds = double(c.expected_frames) / 44100;
    // Setting 22050 Hz to 44100 doubles the pitch to 2000 Hz over a quarter of a second, which
    // makes 500 upward crossings. The unchanged cases also make 500, from 1000 Hz over half a
    // second.
    const double expected_pitch = 1000.0 * (c.frequency ? double(c.frequency) / c.rate : 1.0);
    EXPECT_NEAR(crossings / seconds, expected_pitch, expected_pitch * 0.01);
  }
}

TEST(MixerDevice, LockHandsOutTwoPartsAcrossTheEndAndKeepsWhatIsNotWritten) {
  pf::MixerDevice device;
  auto buffer = MakeBuffer(device, PcmFormat(1, 8, 44100), 100);
  void *p1, *p2;
  uint32_t n1, n2;
  // 20 bytes from offset 90 of a 100-byte buffer: 10 up to the end and 10 more from the start.
  ASSERT_EQ(buffer->Lock(90, 20, &p1, &n1, &p2, &n2, 0), pf::kSoundOk);
  EXPECT_EQ(n1, 10u);
  EXPECT_EQ(n2, 10u);
  EXPECT_EQ(static_cast<uint8_t*>(p1)[0], 0x80) << "new buffers are silent";
  void *q1, *q2;
  uint32_t m1, m2;
  EXPECT_EQ(buffer->Lock(0, 4, &q1, &m1, &q2, &m2, 0), pf::kSoundErrInvalidCall) << "one lock at a time";
  std::memset(p1, 0xA0, n1);
  std::memset(p2, 0xB0, n2);
  // The unlock says how much was written. Bytes 0 to 4 of the buffer take the 0xB0, while byte 5
  // keeps its 0x80 although the memory handed out was filled there too.
  ASSERT_EQ(buffer->Unlock(p1, n1, p2, 5), pf::kSoundOk);  // only 5 bytes of the second part
  // With this flag the offset and the size are not used; the same two zeros without it are refused
  // below.
  ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, pf::kLockEntireBuffer), pf::kSoundOk);
  ASSERT_EQ(n1, 100u);
  EXPECT_EQ(n2, 0u);
  EXPECT_EQ(p2, nullptr);
  const auto* b = static_cast<uint8_t*>(p1);
  EXPECT_EQ(b[4], 0xB0);
  EXPECT_EQ(b[5], 0x80);
  EXPECT_EQ(b[95], 0xA0);
  // Ends the lock and reports nothing as written. If it stayed open, the calls below would be
  // refused for the second lock and not for their ranges.
  buffer->Unlock(p1, 0, nullptr, 0);
  // Offset 100 is one past the last byte, a length of 0 is no range, and 101 bytes are more than
  // the buffer holds.
  for (auto [offset, bytes] : {std::pair{100u, 4u}, {0u, 0u}, {0u, 101u}}) {
    EXPECT_EQ(buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0), pf::kSoundErrInvalidParam) << offset << "+" << bytes;
  }
}

TEST(MixerDevice, TheWriteCursorLeadsThePlayCursorOnlyWhilePlaying) {
  pf::MixerDevice device;
  const auto format = PcmFormat(2, 16, 44100);
  auto buffer = MakeBuffer(device, format, format.avg_bytes_per_sec * 2);
  uint32_t play, write;
  // 4003 is not a multiple of the 4-byte frame, so the cursor goes to 4000.
  buffer->SetCurrentPosition(1000 * 4 + 3);  // rounded down to a frame
  buffer->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 4000u);
  EXPECT_EQ(write, 4000u);
  buffer->Play(0, 0, pf::kPlayLooping);
  Render(device, 100);
  buffer->GetCurrentPosition(&play, &write);
  // 100 frames of 4 bytes were played, from 4000 to 4400.
  EXPECT_EQ(play, 4400u);
  EXPECT_GT(write, play);
  EXPECT_EQ((write - play) % 4, 0u);
  // A twentieth of a second, 8820 bytes at this format. A streaming writer needs a lead much
  // shorter than the segment it fills.
  EXPECT_LT(write - play, format.avg_bytes_per_sec / 20) << "well below a half-second segment";
  buffer->Stop();
  Render(device, 100);
  buffer->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 4400u) << "stop keeps the cursor";
  // An offset equal to the buffer's size is the first one outside it.
  EXPECT_EQ(buffer->SetCurrentPosition(format.avg_bytes_per_sec * 2), pf::kSoundErrInvalidParam);
}

TEST(MixerDevice, RefusesBuffersItCannotPlay) {
  pf::MixerDevice device;
  // Takes the format by value, so each case changes its own copy and the good format stays intact.
  auto with = [](pf::WaveFormat f, auto change) {
    change(f);
    return f;
  };
  const auto good = PcmFormat(2, 16, 44100);
  struct Case {
    const char* what;
    pf::WaveFormat format;
    uint32_t bytes, flags;
  };
  const std::vector<Case> cases = {
      {"tag 2", with(good, [](auto& f) { f.tag = 2; }), 64, 0},
      {"no channels", with(good, [](auto& f) { f.channels = 0; }), 64, 0},
      {"3 channels",
       with(good,
            [](auto& f) {
              f.channels = 3;
              // Keeps the block align right for three 16-bit channels, so that the channel count
              // is the only thing wrong.
              f.block_align = 6;
            }),
       64, 0},
      {"12 bits", with(good, [](auto& f) { f.bits_per_sample = 12; }), 64, 0},
      {"block align", with(good, [](auto& f) { f.block_align = 2; }), 64, 0},
      {"rate 0", with(good, [](auto& f) { f.samples_per_sec = 0; }), 64, 0},
      {"too small", good, 3, 0},
      {"too large", good, pf::kBufferSizeMax + 1, 0},
      {"3D stereo", good, 64, pf::kBufferCtrl3D},
      {"3D with pan", PcmFormat(1, 16, 44100), 64, pf::kBufferCtrl3D | pf::kBufferCtrlPan},
  };
  for (const Case& c : cases) {
    pf::BufferDesc desc;
    desc.flags = c.flags;
    desc.bytes = c.bytes;
    // The description only points at the format, which lives in the case for the length of the
    // call.
    desc.format = &c.format;
    std::unique_ptr<pf::MixerBuffer> buffer;
    EXPECT_EQ(device.CreateSoundBuffer(desc, &buffer), pf::kSoundErrInvalidParam) << c.what;
    EXPECT_EQ(buffer, nullptr) << c.what;
  }
  // The primary buffer takes the mix format; a pan-less buffer has no pan control.
  pf::BufferDesc primary_desc;
  // The primary buffer is asked for without a size or a format, which an ordinary one needs.
  primary_desc.flags = pf::kBufferPrimary;
  std::unique_ptr<pf::MixerBuffer> primary;
  ASSERT_EQ(device.CreateSoundBuffer(primary_desc, &primary), pf::kSoundOk);
  EXPECT_EQ(primary->SetFormat(pf::MixFormat()), pf::kSoundOk);
  EXPECT_EQ(primary->SetFormat(with(good, [](auto& f) { f.channels = 5; })), pf::kSoundErrInvalidParam);
  // Only the volume control is asked for, so the pan call fails for want of the control. The
  // volume call fails for its value instead: 0 is full level and a buffer cannot be made louder.
  auto plain = MakeBuffer(device, good, 64, pf::kBufferCtrlVolume);
  EXPECT_EQ(plain->SetPan(100), pf::kSoundErrControlUnavailable);
  EXPECT_EQ(plain->SetVolume(1), pf::kSoundErrInvalidParam);
  EXPECT_EQ(plain->Query3D(), nullptr);
}

TEST(MixerDevice, WithoutFocusOnlyStickyBuffersSound) {
  pf::MixerDevice device;
  const auto format = PcmFormat(1, 16, 44100);
  const int16_t level[4] = {1000, 1000, 1000, 1000};
  auto plain = MakeBuffer(device, format, 8);
  auto sticky = MakeBuffer(device, format, 8, qvrtest::kAllControls | pf::kBufferStickyFocus | pf::kBufferGlobalFocus);
  WriteBytes(*plain, 0, level, 8);
  WriteBytes(*sticky, 0, level, 8);
  plain->Play(0, 0, pf::kPlayLooping);
  // Focus is lost after the buffer has started, so it goes on running and only its sound is held
  // back.
  device.SetFocus(false);
  EXPECT_EQ(Render(device, 3), std::vector<int16_t>(6, 0));
  uint32_t play = 0;
  plain->GetCurrentPosition(&play, nullptr);
  // 3 frames of 2 bytes were passed in silence, so on regaining focus the sound goes on from where
  // it would have been.
  EXPECT_EQ(play, 6u) << "the muted cursor runs on";
  sticky->Play(0, 0, pf::kPlayLooping);
  EXPECT_EQ(Render(device, 1)[0], 1000);
  device.SetFocus(true);
  // Both buffers sound again, and 1000 + 1000 gives 2000.
  EXPECT_EQ(Render(device, 1)[0], 2000);
}

TEST(MixerDevice, ThreeDPositionsPanAndAttenuate) {
  pf::MixerDevice device;
  const auto format = PcmFormat(1, 16, 44100);
  const int16_t level[2] = {10000, 10000};
  auto buffer = MakeBuffer(device, format, 4, pf::kBufferCtrl3D | pf::kBufferCtrlVolume);
  WriteBytes(*buffer, 0, level, 4);
  pf::Mixer3DBuffer* three_d = buffer->Query3D();
  ASSERT_NE(three_d, nullptr);
  buffer->Play(0, 0, pf::kPlayLooping);
  // Up to the minimum distance the level stays full, and beyond it falls as minimum / distance: at
  // 4 it is 10000 / 4 = 2500. From the maximum distance on it falls no further, so at 50 it is
  // still 10000 / 10 = 1000.
  three_d->SetMinDistance(1, pf::k3DImmediate);
  three_d->SetMaxDistance(10, pf::k3DImmediate);
  struct Case {
    pf::SoundVector position;
    int16_t left, right;
  };
  const std::vector<Case> cases = {
      {{0, 0, 1}, 10000, 10000},                            // ahead
      {{1, 0, 0}, 0, 10000},                                // right: the left side silent
      {{-1, 0, 0}, 10000, 0},    {{0, 0, -4}, 2500, 2500},  // behind, four times the minimum distance
      {{0, 50, 0}, 1000, 1000},                             // beyond the maximum distance
  };
  for (const Case& c : cases) {
    three_d->SetPosition(c.position.x, c.position.y, c.position.z, pf::k3DImmediate);
    auto out = Render(device, 1);
    EXPECT_EQ(out[0], c.left) << c.position.x << "," << c.position.y << "," << c.position.z;
    EXPECT_EQ(out[1], c.right) << c.position.x << "," << c.position.y << "," << c.position.z;
  }
  // Deferred settings wait for the listener's commit.
  three_d->SetPosition(0, 0, 1, pf::k3DDeferred);
  three_d->SetVelocity(1, 2, 3, pf::k3DDeferred);
  device.Listener()->SetDopplerFactor(2, pf::k3DDeferred);
  // The position of the last case, beyond the maximum distance, is still in force, which gives
  // 1000 and not the 10000 of the point ahead.
  EXPECT_EQ(Render(device, 1)[0], 1000);
  EXPECT_EQ(device.Listener()->GetDopplerFactor(), 1.0f);
  // One commit on the listener applies the buffer's waiting settings as well as its own.
  device.Listener()->CommitDeferredSettings();
  EXPECT_EQ(Render(device, 1)[0], 10000);
  EXPECT_EQ(three_d->GetVelocity(), (pf::SoundVector{1, 2, 3}));
  EXPECT_EQ(device.Listener()->GetDopplerFactor(), 2.0f);
}

TEST(MixerGains, APositionOnTheHalfCircleSoundsLikeThePanItCameFrom) {
  // The engine turns a pan percent p into (cos t, 0, -sin t) with cos t = p/100,
  // and into a buffer pan of 3322 x -log10(1 - |p|/100) without 3D.
  for (int p : {-99, -75, -50, -10, 0, 10, 50, 75, 99}) {
    const double t = std::acos(p / 100.0);
    const int32_t pan = pf::PanOfPosition({float(std::cos(t)), 0, float(-std::sin(t))});
    // For p = 50, log10(0.5) is -0.301, and -3322 times that is 1000: the far side is 10 dB lower.
    // p = -50 gives -1000.
    const double expected = p == 0 ? 0 : (p > 0 ? 1 : -1) * -3322 * std::log10(1 - std::abs(p) / 100.0);
    EXPECT_NEAR(pan, expected, 2) << p;
  }
  // A source at the listener's own place has no direction, so it is heard in the centre.
  EXPECT_EQ(pf::PanOfPosition({0, 0, 0}), 0);
  // The lowest volume is a gain of exactly 0, not the tiny value that -100 dB works out to, so
  // such a buffer is truly silent.
  EXPECT_EQ(pf::HundredthsDbToGain(-10000), 0.0f);
  EXPECT_EQ(pf::HundredthsDbToGain(0), 1.0f);
}

}  // namespace
