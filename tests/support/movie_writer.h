// Movie fixtures made with FFmpeg's encoders at test time: 64 x 48 pictures,
// each one flat colour chosen by its index, and a tone of known pitch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvrtest {

// The kinds of fixture, by the extension they are served under.
enum class MovieFixture {
  kMpg,  // MPEG-1 system stream: mpeg1video + mp2
  kMpv,  // MPEG-1 video elementary stream
  kMpa,  // MPEG audio (mp2)
  kAvi,  // mpeg4 + 16-bit PCM
  kMov,  // mpeg4 + 16-bit PCM
  kWav,  // 16-bit PCM
  kDat,  // the mpg behind a RIFF/CDXA header
};

inline constexpr int32_t kMovieFixtureWidth = 64;
inline constexpr int32_t kMovieFixtureHeight = 48;
inline constexpr int32_t kMovieFixtureRate = 25;
inline constexpr double kMovieFixtureToneHz = 1000.0;

// The colour of picture n, 0xRRGGBB: eight far-apart colours in turn.
uint32_t MovieFixtureColour(int32_t index);

// The tone's pitch while picture n is due: eight pitches of whole hundreds
// of hertz, one for each colour, so that 10 ms of sound tells the colour.
double MovieFixtureToneHz(int32_t index);
inline constexpr int32_t kMovieFixtureTones = 8;

// When a fixture's sound is heard against its pictures, in microseconds of
// the pictures' time: its start (negative: before the first picture), and
// a stretch without sound packets (only whole frames of the sound codec
// inside it are left out). The sound ends with the pictures.
struct MovieSoundTiming {
  int64_t start_us = 0;
  int64_t gap_from_us = 0;
  int64_t gap_us = 0;
};

// A system stream (kMpg, or kDat behind the RIFF header) of `frames`
// pictures of the fixture colours whose tone follows the pictures
// (MovieFixtureToneHz), with the sound timed by `sound`. `muxer` is "mpeg",
// or "vcd" for a Video CD's layout, which puts pictures well ahead of their
// sound. Aborts as WriteMovieFixture.
std::vector<uint8_t> WriteToneTrackingMovie(MovieFixture kind, const char* muxer, int32_t width, int32_t height,
                                            int32_t frames, const MovieSoundTiming& sound = {});

// The kMpg fixture (a second with sound) followed by another system stream
// of `pictures` 16 x 16 pictures of the fixture colours and no sound: a long
// stretch of one stream alone. The times start again at the seam.
std::vector<uint8_t> WriteMovieWithPicturesAlone(int32_t pictures);

// A fixture of `frames` pictures (and as long a tone); aborts the test
// program when the encoders refuse (no fixture, no test).
std::vector<uint8_t> WriteMovieFixture(MovieFixture kind, int32_t frames = kMovieFixtureRate);
// The file extension of a kind.
const char* MovieFixtureExtension(MovieFixture kind);
bool MovieFixtureHasVideo(MovieFixture kind);
bool MovieFixtureHasAudio(MovieFixture kind);

}  // namespace qvrtest
