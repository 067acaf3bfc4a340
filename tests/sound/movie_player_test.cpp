// The engine's movie player: the read-ahead stream on the file manager, and
// a movie from the game folder played through the platform's player into a
// recording sink and a mixer the test renders.
#include "sound/movie_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <tuple>

#include "authoring/archive_writer.h"
#include "platform/audio/mixer_device.h"
#include "sound/video_source_mem_stream.h"
#include "tests/platform/movie/movie_test_sources.h"
#include "tests/sound/sound_files_fixture.h"
#include "tests/support/movie_writer.h"

namespace qvrtest {
namespace {

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
  return bytes;
}

using MemStreamTest = SoundFiles;

TEST_F(MemStreamTest, ReadsTheWholeFileInRingOrderAcrossTheThreeBuffers) {
  const size_t size = qnVideoSourceFilter_MemStream::kBufferSize * 3 + 12345;
  const std::string bytes = Pattern(size);
  Write("big.mpg", bytes);
  qnVideoSourceFilter_MemStream stream("big.mpg");
  ASSERT_TRUE(stream.opened());
  EXPECT_EQ(stream.Size(), static_cast<int64_t>(size));
  // A seek fills all three buffers at once; with all three full the worker
  // reads nothing more until one is taken.
  ASSERT_TRUE(stream.SetPointer(1));
  const uint64_t first = stream.fills();
  ASSERT_TRUE(stream.SetPointer(0));
  const uint64_t seeked = stream.fills();
  EXPECT_EQ(seeked - first, 3u);
  // The same position again keeps what was read ahead.
  ASSERT_TRUE(stream.SetPointer(0));
  EXPECT_EQ(stream.fills(), seeked);

  std::string read(size, '\0');
  size_t at = 0;
  for (int guard = 0; at < size && guard < 100000; ++guard) {
    const int32_t n = stream.Read(read.data() + at, 300000);
    ASSERT_GT(n, 0) << "at " << at;
    at += static_cast<size_t>(n);
  }
  EXPECT_EQ(at, size);
  EXPECT_TRUE(read == bytes);
  EXPECT_EQ(stream.Read(read.data(), 10), 0);
  EXPECT_EQ(stream.fills(), seeked + 1);
}

TEST_F(MemStreamTest, AnotherPositionRefillsFromThere) {
  const std::string bytes = Pattern(5000000);
  Write("m.mpg", bytes);
  qnVideoSourceFilter_MemStream stream("m.mpg");
  ASSERT_TRUE(stream.SetPointer(0));
  ASSERT_TRUE(stream.SetPointer(4000000));
  EXPECT_EQ(stream.position(), 4000000);
  EXPECT_EQ(stream.read_index(), 0);
  char got[100];
  ASSERT_EQ(stream.Read(got, sizeof got), 100);
  EXPECT_EQ(std::string(got, 100), bytes.substr(4000000, 100));
  // Past the size, and negative, are refused; the very end reads nothing.
  EXPECT_FALSE(stream.SetPointer(5000001));
  EXPECT_FALSE(stream.SetPointer(-1));
  ASSERT_TRUE(stream.SetPointer(5000000));
  EXPECT_EQ(stream.Read(got, sizeof got), 0);
}

TEST_F(MemStreamTest, AShortFileReturnsWhatItHas) {
  Write("s.mpa", "tiny");
  qnVideoSourceFilter_MemStream stream("s.mpa");
  ASSERT_TRUE(stream.SetPointer(0));
  char got[64];
  EXPECT_EQ(stream.Read(got, sizeof got), 4);
  EXPECT_EQ(stream.Read(got, sizeof got), 0);
}

// The file gives out before the size it reported (an entry shorter than its
// record, a failed read): the reader gets what there is, then a failure,
// and never waits for the rest.
TEST_F(MemStreamTest, AFileThatEndsBeforeItsSizeEndsTheReadsWithAFailure) {
  Write("cut.mpg", Pattern(5000000));
  qnVideoSourceFilter_MemStream stream("cut.mpg");
  ASSERT_TRUE(stream.opened());
  std::filesystem::resize_file("cut.mpg", 3000000);
  ASSERT_TRUE(stream.SetPointer(0));
  std::vector<char> buffer(1 << 20);
  int64_t total = 0;
  int32_t last = 0;
  for (int guard = 0; guard < 100; ++guard) {
    last = stream.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (last <= 0) break;
    total += last;
  }
  EXPECT_EQ(total, 3000000);
  EXPECT_EQ(last, -1);
}

TEST_F(MemStreamTest, AMissingFileDoesNotOpen) {
  qnVideoSourceFilter_MemStream stream("none.mpg");
  EXPECT_FALSE(stream.opened());
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_FALSE(stream.SetPointer(0));
}

TEST(MovieVolumeTest, PercentsBecomeHundredthsOfADecibel) {
  const struct {
    int32_t percent, hundredths;
  } kCases[] = {{100, 0}, {0, -10000}, {-20, -10000}, {50, -1000}, {10, -3322}, {1, -6644}, {250, 0}};
  for (const auto& c : kCases) {
    EXPECT_NEAR(qnMoviePlayer::VolumePercentToMillibels(c.percent), c.hundredths, 1) << c.percent;
  }
}

class MoviePlayerFilesTest : public SoundFiles {
 protected:
  void SetUp() override {
    SoundFiles::SetUp();
    pf::MoviePlayer::Outputs outputs;
    outputs.video = &sink_;
    outputs.mixer = &mixer_;
    outputs.clock = &clock_;
    outputs.pace = time_.pace();
    mixer_.SetCapture(true);
    qnMoviePlayer::SetOutputsForTesting(&outputs);
  }
  void TearDown() override {
    qnMoviePlayer::SetOutputsForTesting(nullptr);
    SoundFiles::TearDown();
  }
  // Moves the movie's time on in 10 ms steps, each once the player caught
  // up, until the pictures are shown or five seconds of it passed.
  void RenderUntilShown(size_t pictures) {
    for (int i = 0; i < 500 && sink_.shown().size() < pictures; ++i) {
      ASSERT_TRUE(time_.Step()) << "the player did not catch up with its time";
    }
  }

  RecordingVideoSink sink_{40, 30};
  pf::MixerDevice mixer_;
  ManualMovieClock clock_;
  HandMovedMovieTime time_{&mixer_, &clock_};
};

TEST_F(MoviePlayerFilesTest, PlaysAMovieOfTheGameFolder) {
  const std::vector<uint8_t> movie = WriteMovieFixture(MovieFixture::kMpg);
  Write("OP.MPG", std::string(movie.begin(), movie.end()));
  qnMoviePlayer player;
  EXPECT_EQ(player.Play(), 0);
  ASSERT_EQ(player.Open("op.mpg", 0), 1);
  EXPECT_EQ(player.opened(), 1);
  EXPECT_EQ(player.playing(), 0);
  EXPECT_EQ(player.Stop(), 0);
  ASSERT_EQ(player.Play(), 1);
  EXPECT_EQ(player.playing(), 1);
  EXPECT_EQ(player.Play(), 0);
  RenderUntilShown(kMovieFixtureRate);
  if (HasFatalFailure()) return;
  const std::vector<ShownPicture> shown = sink_.shown();
  ASSERT_EQ(shown.size(), static_cast<size_t>(kMovieFixtureRate));
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_TRUE(SameColour(shown[i].centre_bgra, MovieFixtureColour(static_cast<int32_t>(i)))) << i;
  }
  EXPECT_EQ(player.Stop(), 1);
  EXPECT_EQ(player.playing(), 0);
  player.Close();
  EXPECT_EQ(player.opened(), 0);
}

TEST_F(MoviePlayerFilesTest, RefusesOtherExtensionsAndMissingFiles) {
  Write("clip.wmv", "whatever");
  qnMoviePlayer player;
  EXPECT_EQ(player.Open("clip.wmv", 0), 0);
  EXPECT_EQ(player.Open("missing.mpg", 0), 0);
  EXPECT_EQ(player.Open(nullptr, 0), 0);
  EXPECT_EQ(player.opened(), 0);
}

// Every kind of movie, as a loose file of the game folder and as an entry of
// an archive, read through the file manager and the read-ahead stream.
class MovieFromGameFilesTest : public MoviePlayerFilesTest,
                               public ::testing::WithParamInterface<std::tuple<MovieFixture, bool>> {};

TEST_P(MovieFromGameFilesTest, ShowsItsPicturesInOrderAndPlaysItsTone) {
  const auto [kind, archived] = GetParam();
  const std::vector<uint8_t> movie = WriteMovieFixture(kind);
  const std::string entry = std::string("CLIP.") + MovieFixtureExtension(kind);
  std::string name = entry;
  if (archived) {
    qvrauthor::ArchiveWriter archive;
    archive.Add(entry, std::string(movie.begin(), movie.end()));
    archive.WriteTo(dir_.Join("movie.int"));
    ASSERT_GE(manager_.Mount("movie.int", MovieFixtureExtension(kind), nullptr, nullptr), 0);
    name = "movie.int/" + entry;
  } else {
    Write(entry, std::string(movie.begin(), movie.end()));
  }
  qnMoviePlayer player;
  ASSERT_EQ(player.Open(name.c_str(), 0), 1) << name;
  ASSERT_EQ(player.Play(), 1);
  // The movie's second and more: all of its sound, and its pictures (the
  // bound is far beyond them).
  const size_t pictures = MovieFixtureHasVideo(kind) ? static_cast<size_t>(kMovieFixtureRate) : 0;
  for (int i = 0; i < 600 && (i < 160 || sink_.shown().size() < pictures); ++i) {
    ASSERT_TRUE(time_.Step()) << "the player did not catch up with its time";
  }
  const std::vector<ShownPicture> shown = sink_.shown();
  if (MovieFixtureHasVideo(kind)) {
    ASSERT_EQ(shown.size(), static_cast<size_t>(kMovieFixtureRate)) << name;
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_TRUE(SameColour(shown[i].centre_bgra, MovieFixtureColour(static_cast<int32_t>(i)))) << name << " " << i;
    }
  } else {
    EXPECT_TRUE(shown.empty()) << name;
  }
  if (MovieFixtureHasAudio(kind)) {
    EXPECT_NEAR(TonePitch(mixer_.TakeCaptured()), kMovieFixtureToneHz, kMovieFixtureToneHz * 0.03) << name;
  }
  player.Close();
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindFromFolderAndArchive, MovieFromGameFilesTest,
    ::testing::Combine(::testing::Values(MovieFixture::kMpg, MovieFixture::kMpv, MovieFixture::kMpa, MovieFixture::kAvi,
                                         MovieFixture::kMov, MovieFixture::kWav, MovieFixture::kDat),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<MovieFixture, bool>>& info) {
      return std::string(MovieFixtureExtension(std::get<0>(info.param))) +
             (std::get<1>(info.param) ? "_archive" : "_folder");
    });

}  // namespace
}  // namespace qvrtest
