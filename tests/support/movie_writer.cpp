/*
 * Makes movie fixtures in memory: each writer fills a pf::MovieEncodeSpec and hands it to
 * EncodeOrAbort, which runs the encoder and, for the dat kind, puts a RIFF/CDXA header in front of
 * the result. Picture colours and the changing pitch come from functions of the picture index, so
 * a test can call the same functions to learn what to expect. An encoder error ends the process,
 * so callers need no error path.
 */
#include "tests/support/movie_writer.h"

#include <cstdio>
#include <cstdlib>

#include "platform/movie/ffmpeg/movie_encoder.h"

namespace qvrtest {
namespace {

// Least significant byte first, as RIFF sizes are stored, whatever the host's byte order.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies exactly four characters without looking for a terminator, so a shorter tag must be
// padded, as "fmt " is with its space.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// A video CD file's RIFF/CDXA header (format chunk left zero) and the
// system stream as its data.
std::vector<uint8_t> WrapInCdxa(const std::vector<uint8_t>& mpg) {
  constexpr uint32_t kFormatSize = 16;
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  // The RIFF size counts what follows the size field: the form type (4), the format chunk with its
  // header (8 + 16) and the data chunk with its header. A 1000-byte stream gives 1036, in a file
  // of 1044 bytes.
  Put32(out, static_cast<uint32_t>(4 + 8 + kFormatSize + 8 + mpg.size()));
  PutTag(out, "CDXA");
  PutTag(out, "fmt ");
  Put32(out, kFormatSize);
  out.insert(out.end(), kFormatSize, 0);
  PutTag(out, "data");
  Put32(out, static_cast<uint32_t>(mpg.size()));
  out.insert(out.end(), mpg.begin(), mpg.end());
  return out;
}

std::vector<uint8_t> EncodeOrAbort(const pf::MovieEncodeSpec& spec, MovieFixture kind) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!pf::EncodeMovie(spec, &bytes, &error)) {
    std::fprintf(stderr, "movie fixture %s (%s): %s\n", MovieFixtureExtension(kind), spec.muxer.c_str(), error.c_str());
    std::abort();
  }
  return kind == MovieFixture::kDat ? WrapInCdxa(bytes) : bytes;
}

}  // namespace

double MovieFixtureToneHz(int32_t index) {
  // The unsigned cast keeps the remainder within 0 to 7 even for a negative index. Picture 0 gives
  // 500 Hz, picture 7 gives 1900 Hz, and picture 8 is back at 500 Hz.
  return 500.0 + 200.0 * static_cast<double>(static_cast<uint32_t>(index) % kMovieFixtureTones);
}

std::vector<uint8_t> WriteToneTrackingMovie(MovieFixture kind, const char* muxer, int32_t width, int32_t height,
                                            int32_t frames, const MovieSoundTiming& sound) {
  pf::MovieEncodeSpec spec;
  spec.muxer = muxer;
  spec.width = width;
  spec.height = height;
  spec.frames = frames;
  spec.frames_per_second = kMovieFixtureRate;
  spec.colour = MovieFixtureColour;
  spec.tone_hz_of_picture = MovieFixtureToneHz;
  spec.audio_start_us = sound.start_us;
  spec.audio_gap_from_us = sound.gap_from_us;
  spec.audio_gap_us = sound.gap_us;
  return EncodeOrAbort(spec, kind);
}

std::vector<uint8_t> WriteMovieWithPicturesAlone(int32_t pictures) {
  std::vector<uint8_t> bytes = WriteMovieFixture(MovieFixture::kMpg);
  pf::MovieEncodeSpec spec;
  spec.audio = pf::MovieEncodeSpec::Audio::kNone;
  spec.width = 16;
  spec.height = 16;
  spec.frames = pictures;
  spec.frames_per_second = kMovieFixtureRate;
  spec.colour = MovieFixtureColour;
  // The kind passed here only names the fixture in an error message and leaves the bytes
  // unwrapped.
  const std::vector<uint8_t> alone = EncodeOrAbort(spec, MovieFixture::kMpg);
  bytes.insert(bytes.end(), alone.begin(), alone.end());
  return bytes;
}

uint32_t MovieFixtureColour(int32_t index) {
  // The number of colours must stay equal to kMovieFixtureTones, or colour and pitch no longer
  // pair up: picture 10 takes entry 2, 0x2020E0, and 900 Hz.
  static constexpr uint32_t kColours[] = {0xE02020, 0x20E020, 0x2020E0, 0xE0E020,
                                          0x20E0E0, 0xE020E0, 0xF0F0F0, 0xE08020};
  return kColours[static_cast<uint32_t>(index) % 8];
}

const char* MovieFixtureExtension(MovieFixture kind) {
  switch (kind) {
    case MovieFixture::kMpg: return "mpg";
    case MovieFixture::kMpv: return "mpv";
    case MovieFixture::kMpa: return "mpa";
    case MovieFixture::kAvi: return "avi";
    case MovieFixture::kMov: return "mov";
    case MovieFixture::kWav: return "wav";
    case MovieFixture::kDat: return "dat";
  }
  return "";
}

bool MovieFixtureHasVideo(MovieFixture kind) { return kind != MovieFixture::kMpa && kind != MovieFixture::kWav; }
bool MovieFixtureHasAudio(MovieFixture kind) { return kind != MovieFixture::kMpv; }

std::vector<uint8_t> WriteMovieFixture(MovieFixture kind, int32_t frames) {
  using Spec = pf::MovieEncodeSpec;
  Spec spec;
  spec.width = kMovieFixtureWidth;
  spec.height = kMovieFixtureHeight;
  spec.frames = frames;
  spec.frames_per_second = kMovieFixtureRate;
  spec.colour = MovieFixtureColour;
  spec.tone_hz = kMovieFixtureToneHz;
  switch (kind) {
    case MovieFixture::kMpg:
    // Both kinds are encoded alike; the dat header is added afterwards in EncodeOrAbort.
    case MovieFixture::kDat: spec.muxer = "mpeg"; break;
    case MovieFixture::kMpv:
      spec.muxer = "mpeg1video";
      spec.audio = Spec::Audio::kNone;
      break;
    case MovieFixture::kMpa:
      spec.muxer = "mp2";
      spec.video = Spec::Video::kNone;
      break;
    case MovieFixture::kAvi:
    case MovieFixture::kMov:
      spec.muxer = kind == MovieFixture::kAvi ? "avi" : "mov";
      spec.video = Spec::Video::kMpeg4;
      spec.audio = Spec::Audio::kPcm16;
      break;
    case MovieFixture::kWav:
      spec.muxer = "wav";
      spec.video = Spec::Video::kNone;
      spec.audio = Spec::Audio::kPcm16;
      break;
  }
  return EncodeOrAbort(spec, kind);
}

}  // namespace qvrtest
