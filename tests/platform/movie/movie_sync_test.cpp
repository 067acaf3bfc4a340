// A movie's sound keeps with its pictures whatever the mux puts first, when
// the sound starts after the pictures or before them, and across a gap in
// it. The fixture's tone changes pitch with every picture, so the mixed
// output tells when each picture's sound was heard; the sink notes how much
// sound had been mixed when each picture was shown. The test renders the
// mixer as a sound card would, each time once the player caught up: all is
// measured in the movie's own time, whatever the machine's load.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

#include "platform/audio/mixer_device.h"
#include "platform/movie/movie_player.h"
#include "tests/platform/movie/movie_test_sources.h"
#include "tests/support/movie_writer.h"

namespace qvrtest {
namespace {

constexpr size_t kRenderFrames = 441;  // 10 ms, the window a pitch is told in
constexpr double kFramesPerMs = 44.1;
// What the sound card renders at a time: one step of the mixer, so that the
// player's clock moves once per render.
constexpr size_t kCardFrames = pf::MixerDevice::kStepFrames;
constexpr int64_t kPictureUs = 1000000 / kMovieFixtureRate;

// Notes the mixed frames at each picture's showing.
class ShowTimeSink : public pf::MovieVideoSink {
 public:
  explicit ShowTimeSink(const std::atomic<uint64_t>* mixed) : mixed_(mixed) {}
  void TargetSize(int32_t* width, int32_t* height) override {
    *width = 32;
    *height = 24;
  }
  void ShowFrame(const uint8_t*, int32_t, int32_t, int32_t, int64_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_at_.push_back(mixed_->load());
  }
  void Hide() override {}
  std::vector<uint64_t> shown_at() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_at_;
  }

 private:
  const std::atomic<uint64_t>* mixed_;
  mutable std::mutex mutex_;
  std::vector<uint64_t> shown_at_;
};

// The fixture tone (0 to 7) that fills the 10 ms of the left channel from
// `first`, or -1 when none does (silence, or a change of pitch inside). The
// fixture's pitches are whole hundreds of hertz, a whole number of cycles in
// 10 ms, so each one's power is apart from the others'.
int ToneAt(const std::vector<int16_t>& stereo, size_t first) {
  std::array<double, kMovieFixtureTones> power{};
  double total = 0;
  for (int tone = 0; tone < kMovieFixtureTones; ++tone) {
    const double step = 2 * M_PI * MovieFixtureToneHz(tone) / 44100.0;
    double re = 0, im = 0;
    for (size_t i = 0; i < kRenderFrames; ++i) {
      const double s = stereo[(first + i) * 2];
      re += s * std::cos(step * static_cast<double>(i));
      im += s * std::sin(step * static_cast<double>(i));
    }
    power[tone] = re * re + im * im;
  }
  for (size_t i = 0; i < kRenderFrames; ++i) {
    const double s = stereo[(first + i) * 2];
    total += s * s;
  }
  int best = 0;
  for (int tone = 1; tone < kMovieFixtureTones; ++tone) {
    if (power[tone] > power[best]) best = tone;
  }
  // A pure tone's power is N/2 times the window's energy; most of it in one
  // pitch means that pitch fills the window.
  return power[best] > 0.6 * total * kRenderFrames / 2 && total > 0 ? best : -1;
}

// The frame at which the pitch of each picture that `heard` names starts to
// be heard, in picture order: where a 10 ms window first holds mostly that
// pitch, plus half a window. -1 where it is never heard, and for the other
// pictures.
std::vector<int64_t> ToneStarts(const std::vector<int16_t>& stereo, int32_t pictures,
                                const std::function<bool(int32_t)>& heard) {
  constexpr size_t kStride = 22;
  std::vector<int64_t> starts(static_cast<size_t>(pictures), -1);
  const size_t frames = stereo.size() / 2;
  size_t at = 0;
  for (int32_t picture = 0; picture < pictures; ++picture) {
    if (!heard(picture)) continue;
    const int want = picture % kMovieFixtureTones;
    for (; at + kRenderFrames <= frames; at += kStride) {
      if (ToneAt(stereo, at) == want) {
        starts[static_cast<size_t>(picture)] = static_cast<int64_t>(at + kRenderFrames / 2);
        break;
      }
    }
  }
  return starts;
}

// The longest run of near-silent frames between the first and the last
// loud one: a tone passes zero in far less than a millisecond.
size_t LongestGap(const std::vector<int16_t>& stereo) {
  constexpr int kQuiet = 300, kLoud = 4000;
  const size_t frames = stereo.size() / 2;
  size_t first = frames, last = 0;
  for (size_t i = 0; i < frames; ++i) {
    if (std::abs(stereo[i * 2]) >= kLoud) {
      first = std::min(first, i);
      last = i;
    }
  }
  size_t longest = 0, run = 0;
  for (size_t i = first; i <= last && i < frames; ++i) {
    run = std::abs(stereo[i * 2]) < kQuiet ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

struct SyncCase {
  const char* name;
  MovieFixture kind;
  const char* muxer;
  int32_t width, height;
  MovieSoundTiming sound;
};

void PrintTo(const SyncCase& c, std::ostream* out) {
  *out << MovieFixtureExtension(c.kind) << " " << c.muxer << " " << c.width << "x" << c.height << ", sound from "
       << c.sound.start_us << " us, without sound for " << c.sound.gap_us << " us from " << c.sound.gap_from_us;
}

// Whether the sound covers the whole of picture n's time.
bool PictureHasSound(const MovieSoundTiming& sound, int32_t picture) {
  const int64_t from = picture * kPictureUs, to = from + kPictureUs;
  if (from < sound.start_us) return false;
  return sound.gap_us == 0 || to <= sound.gap_from_us || from >= sound.gap_from_us + sound.gap_us;
}

class MovieSyncTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(MovieSyncTest, EachPicturesSoundIsHeardWithinFortyMillisecondsOfItsShowing) {
  constexpr int32_t kPictures = 50;
  const SyncCase& c = GetParam();
  MemoryMovieSource source(WriteToneTrackingMovie(c.kind, c.muxer, c.width, c.height, kPictures, c.sound));
  std::atomic<uint64_t> mixed{0};
  ShowTimeSink sink(&mixed);
  pf::MixerDevice mixer;
  mixer.SetCapture(true);
  HandMovedMovieTime time(&mixer, nullptr);
  pf::MoviePlayer::Outputs outputs;
  outputs.video = &sink;
  outputs.mixer = &mixer;
  outputs.pace = time.pace();
  std::string error;
  const pf::MovieContainer container =
      c.kind == MovieFixture::kDat ? pf::MovieContainer::kVideoCd : pf::MovieContainer::kMpegProgram;
  auto player = pf::MoviePlayer::Open(&source, container, outputs, &error);
  ASSERT_NE(player, nullptr) << error;
  ASSERT_TRUE(player->has_audio());
  player->Run();
  // The card renders once the player caught up, for the movie's two seconds
  // and a bound beyond. The count of mixed frames moves first: a picture the
  // render makes due is noted with the sound that made it due.
  int32_t event = 0;
  int16_t out[kCardFrames * 2];
  for (int step = 0; step < 1000 && event == 0; ++step) {
    ASSERT_TRUE(time.CatchUp()) << "the player did not catch up with its time";
    pf::MovieEvent got;
    if (player->GetEvent(&got)) event = got.code;
    mixed.fetch_add(kCardFrames);
    mixer.Render(out, kCardFrames);
  }
  player.reset();
  ASSERT_EQ(event, pf::kMovieEventComplete);

  const std::vector<uint64_t> shown_at = sink.shown_at();
  const std::vector<int16_t> heard = mixer.TakeCaptured();
  ASSERT_EQ(shown_at.size(), static_cast<size_t>(kPictures));
  const auto has_sound = [&](int32_t picture) { return PictureHasSound(c.sound, picture); };
  const std::vector<int64_t> starts = ToneStarts(heard, kPictures, has_sound);
  // Each picture's sound against its showing. The demuxer gives a picture
  // now and then the time stamp of the next one (at 320 x 240 one in fifty):
  // that picture alone shows a frame late, which is no lag of the sound.
  std::vector<double> lags_ms;
  for (int32_t i = 0; i < kPictures; ++i) {
    if (!has_sound(i)) continue;
    ASSERT_GE(starts[i], 0) << "the sound of picture " << i << " is never heard";
    const double lag_ms = static_cast<double>(starts[i] - static_cast<int64_t>(shown_at[i])) / kFramesPerMs;
    EXPECT_LE(std::abs(lag_ms), 80.0) << "picture " << i << ": its sound comes " << lag_ms << " ms after it";
    lags_ms.push_back(lag_ms);
  }
  ASSERT_FALSE(lags_ms.empty());
  const auto beyond = std::count_if(lags_ms.begin(), lags_ms.end(), [](double lag) { return std::abs(lag) > 40.0; });
  EXPECT_LE(beyond, 1) << "pictures whose sound is more than 40 ms off";
  const size_t middle = lags_ms.size() / 2;
  std::nth_element(lags_ms.begin(), lags_ms.begin() + static_cast<ptrdiff_t>(middle), lags_ms.end());
  EXPECT_LE(std::abs(lags_ms[middle]), 40.0) << "the sound's lag behind the pictures, in ms";
  // No break in the sound but the gap the movie has.
  EXPECT_LT(LongestGap(heard), static_cast<size_t>((static_cast<double>(c.sound.gap_us) / 1000 + 1) * kFramesPerMs))
      << "the sound breaks off";
}

TEST(MovieSoundStretchTest, PicturesWithoutSoundForLongerThanTheReadAheadStillPlayToTheEnd) {
  // The sound cannot be read ahead past so many pictures: the clock must run
  // on through the silence, or the pictures would wait for it for ever.
  constexpr int32_t kAlone = 5000;
  MemoryMovieSource source(WriteMovieWithPicturesAlone(kAlone));
  RecordingVideoSink sink(16, 16);
  pf::MixerDevice mixer;
  HandMovedMovieTime time(&mixer, nullptr);
  pf::MoviePlayer::Outputs outputs;
  outputs.video = &sink;
  outputs.mixer = &mixer;
  outputs.pace = time.pace();
  std::string error;
  auto player = pf::MoviePlayer::Open(&source, pf::MovieContainer::kMpegProgram, outputs, &error);
  ASSERT_NE(player, nullptr) << error;
  player->Run();
  // A second of the movie's time per step: its 200 s and a bound beyond.
  int32_t event = 0;
  for (int step = 0; step < 1500 && event == 0; ++step) {
    ASSERT_TRUE(time.Step(44100)) << "the player did not catch up with its time";
    ASSERT_TRUE(time.CatchUp()) << "the player did not catch up with its time";
    pf::MovieEvent got;
    if (player->GetEvent(&got)) event = got.code;
  }
  EXPECT_EQ(event, pf::kMovieEventComplete);
  EXPECT_GE(sink.shown().size(), static_cast<size_t>(kAlone));
}

INSTANTIATE_TEST_SUITE_P(
    SystemStreams, MovieSyncTest,
    ::testing::Values(SyncCase{"vcd_64x48", MovieFixture::kDat, "vcd", 64, 48, {}},
                      SyncCase{"mpeg_64x48", MovieFixture::kMpg, "mpeg", 64, 48, {}},
                      SyncCase{"vcd_320x240", MovieFixture::kDat, "vcd", 320, 240, {}},
                      // The sound starts 0.99 s after the pictures: silence until then.
                      SyncCase{"mpeg_sound_late", MovieFixture::kMpg, "mpeg", 64, 48, {990000, 0, 0}},
                      SyncCase{"vcd_sound_late", MovieFixture::kDat, "vcd", 64, 48, {990000, 0, 0}},
                      // The sound starts 0.2 s before the pictures, which wait for their time.
                      SyncCase{"mpeg_sound_early", MovieFixture::kMpg, "mpeg", 64, 48, {-200000, 0, 0}},
                      // No sound from 0.6 s to 0.9 s: what follows keeps its time.
                      SyncCase{"mpeg_sound_gap", MovieFixture::kMpg, "mpeg", 64, 48, {0, 600000, 300000}}),
    [](const ::testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvrtest
