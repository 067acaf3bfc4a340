// The real qvr, headless, on a game whose start script opens, plays, polls
// and ends a one-second movie from the game's archives: the frame dumps show
// the movie's colours in order over the window, then the game's own screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/archive_writer.h"
#include "tests/support/movie_writer.h"
#include "tests/support/qns_assemble_checked.h"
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
    const uint32_t want = qvrtest::MovieFixtureColour(i);
    bool same = true;
    for (int k = 0; k < 3 && same; ++k) same = std::abs(qvrtest::Channel(rgb, k) - qvrtest::Channel(want, k)) <= 40;
    if (same) return true;
  }
  return false;
}

// The game, with empty folders for the frames and a home, in `dir`.
void WriteMovieGame(const qvrtest::TempDir& dir) {
  const std::string game = dir.Join("game");
  std::filesystem::create_directories(dir.Join("frames"));
  std::filesystem::create_directories(dir.Join("home"));
  const qvrtest::XmlKeys keys = {
      {"APP/title", "movie run"},      {"APP/mutex", "qvr_movie_run_" + std::to_string(getpid())},
      {"SCREEN/width", "320"},         {"SCREEN/height", "240"},
      {"SCREEN/v_width", "320"},       {"SCREEN/v_height", "240"},
      {"INT/int00/int", "script.int"}, {"INT/int00/ext", "qns"},
      {"INT/int00/name", "qns"},       {"INT/int01/int", "movie.int"},
      {"INT/int01/ext", "mpg"},        {"INT/int01/name", "movie"},
      {"SCRIPT/start", "start"},
  };
  dir.WriteFile("game/startup.xml", qvrtest::SettingsXml(keys));
  qvrauthor::ArchiveWriter scripts;
  const std::vector<uint8_t> start = qvrtest::AssembleQns(kMovieStartScript);
  ASSERT_FALSE(start.empty());
  scripts.Add("START.QNS", std::string(start.begin(), start.end()));
  scripts.WriteTo(game + "/script.int");
  qvrauthor::ArchiveWriter movies;
  const std::vector<uint8_t> movie = qvrtest::WriteMovieFixture(qvrtest::MovieFixture::kMpg);
  movies.Add("OP.MPG", std::string(movie.begin(), movie.end()));
  movies.WriteTo(game + "/movie.int");
}

// Runs `binary` headless in the game of `dir` for 480 game frames, dumping
// the presented ones; the exit status of the shell, with the program's
// output in log.txt. The game's frames go on while the movie decoder and its
// libraries load at the first open: a loaded machine needs the room.
int RunQvr(const std::string& binary, const qvrtest::TempDir& dir) {
  const std::string command = "cd '" + dir.Join("game") + "' && HOME='" + dir.Join("home") +
                              "' XDG_CONFIG_HOME= QVR_HEADLESS=1 QVR_QUIT_AFTER_FRAMES=480 QVR_FRAME_DIR='" +
                              dir.Join("frames") + "' timeout -k 5 60 '" + binary + "' > '" + dir.Join("log.txt") +
                              "' 2>&1";
  return std::system(command.c_str());
}

// The dumped frames in order.
std::vector<std::string> FrameNames(const qvrtest::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Join("frames"))) {
    names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(MovieRun, AScriptPlaysAMovieOverTheWindowAndTheGameComesBack) {
  qvrtest::TempDir dir;
  WriteMovieGame(dir);
  if (HasFatalFailure()) return;
  const int status = RunQvr(QVR_BINARY_PATH, dir);
  const std::string log = qvrtest::TempDir::ReadFile(dir.Join("log.txt"));
  ASSERT_EQ(status & 0x7F, 0) << log;
  EXPECT_EQ((status >> 8) & 0xFF, 0) << log;

  const std::vector<std::string> names = FrameNames(dir);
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

    const int status = RunQvr(dir.Join("bin/qvr"), dir);
    const std::string log = qvrtest::TempDir::ReadFile(dir.Join("log.txt"));
    ASSERT_EQ(status & 0x7F, 0) << log;
    EXPECT_EQ((status >> 8) & 0xFF, 0) << log;
    const bool reported = log.find("movies cannot be played") != std::string::npos &&
                          log.find(decoder.filename().string() + " is missing") != std::string::npos;
    EXPECT_EQ(reported, !with_decoder) << log;

    size_t movie_frames = 0, game_frames = 0;
    for (const std::string& name : FrameNames(dir)) {
      qvrtest::RgbPicture frame;
      ASSERT_TRUE(qvrtest::ReadFrameBmp(qvrtest::TempDir::ReadFile(name), frame)) << name;
      ++(IsMovieColour(frame.At(frame.width / 2, frame.height / 2)) ? movie_frames : game_frames);
    }
    EXPECT_EQ(movie_frames, with_decoder ? static_cast<size_t>(qvrtest::kMovieFixtureRate) : 0u) << log;
    EXPECT_GT(game_frames, 0u) << log;
  }
}

}  // namespace
