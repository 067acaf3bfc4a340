// The movie player on FFmpeg, driven with fixtures written by FFmpeg's own
// encoders: the extension table, every container's pictures in order with
// their colours and its tone in the mix, the clock, volume, stop and the
// events of an end and of a broken stream.
#include "platform/movie/movie_player.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/mixer_device.h"
#include "tests/platform/movie/movie_test_sources.h"
#include "tests/support/looping_thread.h"
#include "tests/support/movie_writer.h"

namespace qvrtest {
namespace {

using pf::MovieContainer;

// Plays generated fixtures through the movie player and checks the pictures, sound, clock and
// events that come out. MovieRun joins a byte source, a recording sink, a mixer and a manual clock
// to one player. A typical test opens it, calls Run, steps the time by hand until an event comes,
// and then reads what the sink recorded and the mixer captured. The last test leaves MovieRun
// aside and closes players while another thread renders the mix they play into.
TEST(MovieContainerTest, ExtensionsChooseTheContainerWhateverTheirCase) {
  const struct {
    const char* name;
    std::optional<MovieContainer> container;
  } kCases[] = {
      {"op.mpg", MovieContainer::kMpegProgram},
      {"OP.MPG", MovieContainer::kMpegProgram},
      {"a.Mpa", MovieContainer::kMpegAudio},
      {"a.mpv", MovieContainer::kMpegVideo},
      {"vcd.DAT", MovieContainer::kVideoCd},
      {"x.avi", MovieContainer::kAvi},
      {"x.mov", MovieContainer::kQuickTime},
      {"x.wav", MovieContainer::kWave},
      {"clip.wmv", std::nullopt},
      {"mpg", std::nullopt},
      {"movie\\a.mpg.bak", std::nullopt},
      {"dir.mpg\\file", std::nullopt},
      {"\x83\x5C\\op.mpg", MovieContainer::kMpegProgram},  // ソ: its second byte is '\'
      {"op.\x95\x5C", std::nullopt},
      {"", std::nullopt},
      {"x.mpeg", std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(pf::MovieContainerForName(c.name), c.container) << c.name;
}

// The lookup is dereferenced without a check, so a new fixture kind needs an extension that
// MovieContainerForName knows.
MovieContainer ContainerOf(MovieFixture kind) {
  return *pf::MovieContainerForName(std::string("f.") + MovieFixtureExtension(kind));
}

// The movie's time moved by hand in 10 ms steps, each once the player caught
// up with the last: the mixer renders (its sound is the clock of a movie
// with sound) and the test clock moves (the clock of one without).
class MovieRun {
 public:
  // claimed_size goes to the source beside the bytes. A test passes the full size with half of the
  // bytes to play an entry that ends too early.
  MovieRun(MovieFixture kind, std::vector<uint8_t> bytes, int64_t claimed_size = -1)
      : source_(std::move(bytes), claimed_size), sink_(32, 24) {
    // Capture is on before the player exists, so none of its sound can be missed.
    mixer_.SetCapture(true);
    pf::MoviePlayer::Outputs outputs;
    outputs.video = &sink_;
    outputs.mixer = &mixer_;
    outputs.clock = &clock_;
    outputs.pace = time_.pace();
    // A failed open leaves player_ null and its reason in error_, so tests check player() before
    // they use it.
    player_ = pf::MoviePlayer::Open(&source_, ContainerOf(kind), outputs, &error_);
  }
  // The player was handed pointers to the other members, so it goes first, whatever order the
  // fields are declared in.
  ~MovieRun() { player_.reset(); }

  pf::MoviePlayer* player() { return player_.get(); }
  const std::string& error() const { return error_; }
  RecordingVideoSink& sink() { return sink_; }
  pf::MixerDevice& mixer() { return mixer_; }

  // Steps; a player that does not catch up fails the test.
  void Step() { ASSERT_TRUE(time_.Step()) << "the player did not catch up with its time"; }
  void CatchUp() { ASSERT_TRUE(time_.CatchUp()) << "the player did not catch up with its time"; }

  // Steps until an event comes (its code) or six seconds of the movie's
  // time pass (0).
  int32_t RunToEvent(int max_steps = 600) {
    for (int i = 0; i < max_steps; ++i) {
      // Catching up before asking lets the player tell of the time already reached. An event that
      // is waiting is returned without moving the time any further.
      CatchUp();
      pf::MovieEvent event;
      if (player_->GetEvent(&event)) return event.code;
      Step();
      // A failed ASSERT inside Step returns from Step alone, so the loop has to look for the
      // failure itself. Without this it would go on stepping a player that is stuck.
      if (::testing::Test::HasFatalFailure()) return 0;
    }
    return 0;
  }

 private:
  MemoryMovieSource source_;
  RecordingVideoSink sink_;
  ManualMovieClock clock_;
  pf::MixerDevice mixer_;
  // Built from mixer_ and clock_, so it stays declared after them.
  HandMovedMovieTime time_{&mixer_, &clock_};
  std::unique_ptr<pf::MoviePlayer> player_;
  std::string error_;
};

// An empty capture gives 0, just as silence does, so a peak of 0 does not show by itself that
// anything was rendered.
int16_t Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return static_cast<int16_t>(peak);
}

class MovieFixtureTest : public ::testing::TestWithParam<MovieFixture> {};

TEST_P(MovieFixtureTest, PlaysItsPicturesInOrderAndItsToneThenCompletes) {
  const MovieFixture kind = GetParam();
  MovieRun run(kind, WriteMovieFixture(kind));
  ASSERT_NE(run.player(), nullptr) << run.error();
  EXPECT_EQ(run.player()->has_video(), MovieFixtureHasVideo(kind));
  EXPECT_EQ(run.player()->has_audio(), MovieFixtureHasAudio(kind));
  ASSERT_TRUE(run.player()->Run());
  EXPECT_EQ(run.RunToEvent(), pf::kMovieEventComplete);

  const std::vector<ShownPicture> shown = run.sink().shown();
  if (MovieFixtureHasVideo(kind)) {
    // A fixture written without a picture count holds kMovieFixtureRate pictures, so a picture
    // lost or shown twice changes the size.
    ASSERT_EQ(shown.size(), static_cast<size_t>(kMovieFixtureRate));
    for (size_t i = 0; i < shown.size(); ++i) {
      // The expected colour follows from the index, which checks the order as well as the number.
      EXPECT_TRUE(SameColour(shown[i].centre_bgra, MovieFixtureColour(static_cast<int32_t>(i))))
          << "picture " << i << std::hex << " shows " << shown[i].centre_bgra;
      EXPECT_EQ(shown[i].width, 32);
      EXPECT_EQ(shown[i].height, 24);
      if (i > 0) {
        EXPECT_GT(shown[i].pts_us, shown[i - 1].pts_us);
      }
    }
  } else {
    EXPECT_TRUE(shown.empty());
  }
  if (MovieFixtureHasAudio(kind)) {
    const std::vector<int16_t> mixed = run.mixer().TakeCaptured();
    EXPECT_NEAR(TonePitch(mixed), kMovieFixtureToneHz, kMovieFixtureToneHz * 0.03);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryContainer, MovieFixtureTest,
                         ::testing::Values(MovieFixture::kMpg, MovieFixture::kMpv, MovieFixture::kMpa,
                                           MovieFixture::kAvi, MovieFixture::kMov, MovieFixture::kWav,
                                           MovieFixture::kDat),
                         [](const ::testing::TestParamInfo<MovieFixture>& info) {
                           // GoogleTest wants these names unique and made of letters, digits and
                           // underscores, so each kind listed needs an extension of its own.
                           return std::string(MovieFixtureExtension(info.param));
                         });

TEST(MoviePlayerTest, AnEntryShorterThanItsSizeEndsWithAStreamError) {
  std::vector<uint8_t> bytes = WriteMovieFixture(MovieFixture::kMpg);
  // Taken before the resize: the source goes on claiming the whole size while its bytes stop
  // halfway, which must be told as a stream error and not as an ordinary end.
  const auto full = static_cast<int64_t>(bytes.size());
  bytes.resize(bytes.size() / 2);
  MovieRun run(MovieFixture::kMpg, bytes, full);
  ASSERT_NE(run.player(), nullptr) << run.error();
  run.player()->Run();
  EXPECT_EQ(run.RunToEvent(), pf::kMovieEventStreamErrorStopped);
}

TEST(MoviePlayerTest, AFileCutShortPlaysWhatItHoldsAndEnds) {
  std::vector<uint8_t> bytes = WriteMovieFixture(MovieFixture::kMpg);
  bytes.resize(bytes.size() * 2 / 3);
  MovieRun run(MovieFixture::kMpg, bytes);
  ASSERT_NE(run.player(), nullptr) << run.error();
  run.player()->Run();
  const int32_t code = run.RunToEvent();
  // No larger size is claimed here, so either ending is accepted. What must not happen is
  // RunToEvent giving up with 0.
  EXPECT_TRUE(code == pf::kMovieEventComplete || code == pf::kMovieEventStreamErrorStopped) << code;
}

TEST(MoviePlayerTest, BytesThatAreNoMovieDoNotOpen) {
  for (MovieFixture kind : {MovieFixture::kMpg, MovieFixture::kAvi, MovieFixture::kMov, MovieFixture::kWav}) {
    // The container comes from the fixture's kind and not from the bytes, so the same junk is
    // offered to four different containers.
    MovieRun run(kind, std::vector<uint8_t>(4096, 0x5A));
    EXPECT_EQ(run.player(), nullptr) << MovieFixtureExtension(kind);
  }
}

TEST(MoviePlayerTest, VolumeZeroIsFullScaleAndTheLowestIsSilence) {
  // Each run has its own mixer and clock, so the quiet movie stands still while the loud one plays
  // to its end, and neither capture holds the other's sound.
  MovieRun loud(MovieFixture::kWav, WriteMovieFixture(MovieFixture::kWav));
  MovieRun quiet(MovieFixture::kWav, WriteMovieFixture(MovieFixture::kWav));
  ASSERT_NE(loud.player(), nullptr);
  ASSERT_NE(quiet.player(), nullptr);
  // The volume is set before Run because the peak is taken over the whole capture, where a few
  // samples at another level would count.
  EXPECT_TRUE(loud.player()->SetVolume(0));
  EXPECT_TRUE(quiet.player()->SetVolume(-10000));
  loud.player()->Run();
  quiet.player()->Run();
  EXPECT_EQ(loud.RunToEvent(), pf::kMovieEventComplete);
  EXPECT_EQ(quiet.RunToEvent(), pf::kMovieEventComplete);
  // The fixture's tone is at half of full scale.
  EXPECT_NEAR(Peak(loud.mixer().TakeCaptured()), 16384, 200);
  EXPECT_EQ(Peak(quiet.mixer().TakeCaptured()), 0);
}

TEST(MoviePlayerTest, PauseHoldsTheClockAndStopKeepsThePosition) {
  MovieRun run(MovieFixture::kMpv, WriteMovieFixture(MovieFixture::kMpv));
  ASSERT_NE(run.player(), nullptr) << run.error();
  run.player()->Run();
  for (int i = 0; i < 30; ++i) run.Step();
  run.player()->Pause();
  const int64_t held = run.player()->clock_us();
  // 30 steps of 10 ms make 300000 microseconds, and the tolerance is two steps either way.
  EXPECT_NEAR(static_cast<double>(held), 300000, 20000);
  for (int i = 0; i < 10; ++i) run.Step();
  // Ten more steps moved the test clock by 100 ms, yet the movie's clock must match exactly.
  EXPECT_EQ(run.player()->clock_us(), held);

  run.player()->Stop();
  EXPECT_GE(run.sink().hides(), 1);
  // Counted once Stop has returned, so a picture shown during the stop itself is not held against
  // the player.
  const size_t shown_at_stop = run.sink().shown().size();
  for (int i = 0; i < 10; ++i) run.Step();
  EXPECT_EQ(run.sink().shown().size(), shown_at_stop);
  run.player()->Run();
  EXPECT_EQ(run.RunToEvent(), pf::kMovieEventComplete);
  // Played on from where it stopped: every picture once.
  EXPECT_EQ(run.sink().shown().size(), static_cast<size_t>(kMovieFixtureRate));
}

TEST(MoviePlayerTest, RunAfterTheEndTellsTheEndAgain) {
  MovieRun run(MovieFixture::kMpv, WriteMovieFixture(MovieFixture::kMpv, 5));
  ASSERT_NE(run.player(), nullptr);
  run.player()->Run();
  ASSERT_EQ(run.RunToEvent(), pf::kMovieEventComplete);
  run.player()->Stop();
  run.player()->Run();
  pf::MovieEvent event;
  // No step lies between Run and this question, so the second end has to be waiting when Run
  // returns.
  ASSERT_TRUE(run.player()->GetEvent(&event));
  EXPECT_EQ(event.code, pf::kMovieEventComplete);
}

TEST(MoviePlayerTest, ClosingWhilePlayingJoinsTheWorkerAndRemovesTheSound) {
  auto bytes = WriteMovieFixture(MovieFixture::kMpg);
  // Mixer and sink outlive all three rounds, so a stream left behind by an earlier player would
  // still be in the mix at the end.
  pf::MixerDevice mixer;
  RecordingVideoSink sink(16, 16);
  for (int round = 0; round < 3; ++round) {
    MemoryMovieSource source(bytes);
    pf::MoviePlayer::Outputs outputs;
    outputs.video = &sink;
    outputs.mixer = &mixer;
    auto player = pf::MoviePlayer::Open(&source, MovieContainer::kMpegProgram, outputs);
    ASSERT_NE(player, nullptr);
    player->Run();
    // The mixer renders before, while and after the player closes: the
    // close waits until the renders have begun, and the renders go on until
    // many have run after it.
    qvrtest::LoopingThread render([&] {
      int16_t out[256 * 2];
      mixer.Render(out, 256);
    });
    constexpr int64_t kRenders = 20;
    ASSERT_TRUE(qvrtest::WaitUntil([&] { return render.steps() >= kRenders; }))
        << "round " << round << ": " << render.steps() << " renders before the close of " << kRenders;
    // The other thread may be inside Render at this moment, so the player's stream has to leave
    // the mixer without disturbing a render under way.
    player.reset();
    // Read after the close has returned, so renders that finished while it ran are not counted
    // among the 20 that must follow.
    const int64_t at_close = render.steps();
    ASSERT_TRUE(qvrtest::WaitUntil([&] { return render.steps() >= at_close + kRenders; }))
        << "round " << round << ": " << render.steps() - at_close << " renders after the close of " << kRenders;
    // Stopped in every round, which leaves the mixer to this thread alone for the last render
    // below.
    render.Stop();
  }
  // With every stream gone the mix is silence.
  int16_t out[64 * 2];
  mixer.Render(out, 64);
  for (int16_t s : out) EXPECT_EQ(s, 0);
}

}  // namespace
}  // namespace qvrtest
