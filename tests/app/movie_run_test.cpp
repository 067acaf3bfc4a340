// The real qvr, headless, on a game whose start script opens, plays, polls
// and ends a one-second movie from the game's archives: the frame dumps show
// the movie's colours in order over the window, then the game's own screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/headless_game.h"
#include "tests/support/movie_writer.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

// Opens "op" of the movie category, plays it, waits for its end and ends it;
// then idles until the window server's frame limit closes the window.
constexpr const char* kMovieStartScript = R"(
  .globals 128
  .string 32 "op"
  push 32
  native 265 4
  popto G4
  native 266 0
  popto G8
wait:
  native 65 0
  native 269 0
  jnz @wait
  native 268 0
  popto G12
idle:
  native 65 0
  jmp @idle
)";

bool IsMovieColour(uint32_t rgb) {
  for (int i = 0; i < 8; ++i) {
    if (qvrtest::ChannelsWithin(rgb, qvrtest::MovieFixtureColour(i), 40)) return true;
  }
  return false;
}

// The game, with empty folders for the frames and a home, in `dir`.
void WriteMovieGame(const qvrtest::TempDir& dir) {
  const qvrtest::XmlKeys movie_category = {
      {"INT/int01/int", "movie.int"}, {"INT/int01/ext", "mpg"}, {"INT/int01/name", "movie"}};
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("movie run", movie_category), {{"START.QNS", kMovieStartScript}});
  qvrtest::WriteScriptArchive(dir.Join("game/movie.int"), {},
                              {{"OP.MPG", qvrtest::WriteMovieFixture(qvrtest::MovieFixture::kMpg)}});
}

// Runs `binary` (the build's qvr when empty) headless in the game of `dir`
// for 480 game frames, dumping the presented ones. The game's frames go on
// while the movie decoder and its libraries load at the first open: a
// loaded machine needs the room.
qvrtest::HeadlessRun RunMovieGame(const qvrtest::TempDir& dir, const std::string& binary = "") {
  return qvrtest::RunHeadlessQvr(dir, "QVR_QUIT_AFTER_FRAMES=480", 60, true, binary);
}

TEST(MovieRun, AScriptPlaysAMovieOverTheWindowAndTheGameComesBack) {
  qvrtest::TempDir dir;
  WriteMovieGame(dir);
  if (HasFatalFailure()) return;
  const qvrtest::HeadlessRun run = RunMovieGame(dir);
  ASSERT_TRUE(qvrtest::ExitedCleanly(run));
  const std::string& log = run.log;

  const std::vector<std::string>& names = run.frames;
  std::vector<int> colours;  // the fixture colour index of each movie frame
  bool game_after_movie = false;
  for (const std::string& name : names) {
    qvrtest::RgbPicture frame;
    ASSERT_TRUE(qvrtest::ReadFrameBmp(qvrtest::TempDir::ReadFile(name), frame)) << name;
    const uint32_t centre = frame.At(frame.width / 2, frame.height / 2);
    if (IsMovieColour(centre)) {
      EXPECT_FALSE(game_after_movie) << "a movie picture after the game came back: " << name;
      // The movie fills the client area.
      EXPECT_EQ(frame.width, 320);
      EXPECT_EQ(frame.height, 240);
      EXPECT_EQ(frame.At(2, 2), centre) << name;
      colours.push_back(static_cast<int>(colours.size()));
      EXPECT_TRUE(IsMovieColour(frame.At(frame.width - 3, frame.height - 3)));
      const uint32_t want = qvrtest::MovieFixtureColour(colours.back());
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(qvrtest::Channel(centre, k), qvrtest::Channel(want, k), 40)
            << name << " picture " << colours.back();
      }
    } else if (!colours.empty()) {
      game_after_movie = true;
    }
  }
  EXPECT_EQ(colours.size(), static_cast<size_t>(qvrtest::kMovieFixtureRate)) << log;
  EXPECT_TRUE(game_after_movie) << log;
}

// A qvr away from the build tree, as installed, loads the movie decoder from
// its own folder only. Without the decoder there the movie does not open,
// the player is told why on stderr, and the game goes on.
TEST(MovieRun, AQvrAwayFromTheBuildPlaysMoviesOnlyWithTheDecoderBesideIt) {
  const std::filesystem::path decoder(QVR_MOVIE_DECODER_PATH);
  for (const bool with_decoder : {true, false}) {
    SCOPED_TRACE(with_decoder ? "the decoder beside qvr" : "no decoder beside qvr");
    qvrtest::TempDir dir;
    WriteMovieGame(dir);
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(dir.Join("bin"));
    std::filesystem::copy_file(QVR_BINARY_PATH, dir.Join("bin/qvr"));
    if (with_decoder) std::filesystem::copy_file(decoder, dir.Join("bin") / decoder.filename());

    const qvrtest::HeadlessRun run = RunMovieGame(dir, dir.Join("bin/qvr"));
    ASSERT_TRUE(qvrtest::ExitedCleanly(run));
    const std::string& log = run.log;
    const bool reported = log.find("movies cannot be played") != std::string::npos &&
                          log.find(decoder.filename().string() + " is missing") != std::string::npos;
    EXPECT_EQ(reported, !with_decoder) << log;

    size_t movie_frames = 0, game_frames = 0;
    for (const std::string& name : run.frames) {
      qvrtest::RgbPicture frame;
      ASSERT_TRUE(qvrtest::ReadFrameBmp(qvrtest::TempDir::ReadFile(name), frame)) << name;
      ++(IsMovieColour(frame.At(frame.width / 2, frame.height / 2)) ? movie_frames : game_frames);
    }
    EXPECT_EQ(movie_frames, with_decoder ? static_cast<size_t>(qvrtest::kMovieFixtureRate) : 0u) << log;
    EXPECT_GT(game_frames, 0u) << log;
  }
}

}  // namespace
