// Stepping one stream of a movie at a time: the other stream's packets read
// on the way are kept for it, in order, and no more of them than a bound.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/movie/movie_decoder.h"
#include "tests/platform/movie/movie_test_sources.h"
#include "tests/support/movie_writer.h"

namespace qvrtest {
namespace {

using pf::MovieDecoder;
using pf::MovieStream;
using Step = pf::MovieDecoder::Step;

// What the steps of one stream gave, with a bound on the steps.
struct Stepped {
  Step last = Step::kMore;
  int steps = 0;
  std::vector<uint32_t> colours;
  std::vector<int64_t> pts_us;
  size_t sound_frames = 0;
};

// Steps `stream` until it answers anything but kMore, or until `until`
// says enough was taken.
template <typename Until>
Stepped StepStream(MovieDecoder& decoder, MovieStream stream, Until until, int max_steps = 20000) {
  Stepped got;
  const MovieDecoder::VideoOut video = [&](const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                           int64_t pts_us) {
    uint32_t centre = 0;
    std::memcpy(&centre, pixels + static_cast<size_t>(height / 2) * pitch + static_cast<size_t>(width / 2) * 4, 4);
    got.colours.push_back(centre);
    got.pts_us.push_back(pts_us);
  };
  const MovieDecoder::AudioOut audio = [&](const int16_t*, size_t frames, int64_t) { got.sound_frames += frames; };
  while (got.steps < max_steps && !until(got)) {
    ++got.steps;
    got.last = decoder.NextOf(stream, video, audio);
    if (got.last != Step::kMore) break;
  }
  return got;
}

bool Never(const Stepped&) { return false; }

TEST(MovieStreamStepsTest, SoundMuxedBehindItsPicturesIsReadOutFirstAndThePicturesFollowInOrder) {
  // At 64 x 48 the system stream's muxer puts every picture of this second
  // before any of its sound.
  MemoryMovieSource source(WriteMovieFixture(MovieFixture::kMpg));
  std::string error;
  std::unique_ptr<MovieDecoder> decoder = MovieDecoder::Open(&source, pf::MovieContainer::kMpegProgram, true, &error);
  ASSERT_NE(decoder, nullptr) << error;
  decoder->SetVideoTarget(16, 16);

  const Stepped first_sound =
      StepStream(*decoder, MovieStream::kAudio, [](const Stepped& s) { return s.sound_frames > 0; });
  EXPECT_GT(first_sound.sound_frames, 0u);
  EXPECT_TRUE(first_sound.colours.empty()) << "pictures were decoded to reach the sound";

  const Stepped pictures = StepStream(*decoder, MovieStream::kVideo, Never);
  EXPECT_EQ(pictures.last, Step::kEnd);
  ASSERT_EQ(pictures.colours.size(), static_cast<size_t>(kMovieFixtureRate));
  for (size_t i = 0; i < pictures.colours.size(); ++i) {
    EXPECT_TRUE(SameColour(pictures.colours[i], MovieFixtureColour(static_cast<int32_t>(i)))) << i;
    if (i > 0) {
      EXPECT_GT(pictures.pts_us[i], pictures.pts_us[i - 1]) << i;
    }
  }
  EXPECT_EQ(pictures.sound_frames, 0u);

  const Stepped rest = StepStream(*decoder, MovieStream::kAudio, Never);
  EXPECT_EQ(rest.last, Step::kEnd);
  // One second of sound in all, give or take the codec's last frame.
  EXPECT_NEAR(static_cast<double>(first_sound.sound_frames + rest.sound_frames), 44100.0, 1152.0 * 2);
  // Both streams ended: the movie has nothing more.
  EXPECT_EQ(decoder->Next(nullptr, nullptr), Step::kEnd);
}

TEST(MovieStreamStepsTest, AStreamWithoutPacketsForLongStopsHoldingTheOtherAtABound) {
  // A second with sound, then a long stretch of pictures alone: the sound's
  // steps must not keep every picture of the file.
  MemoryMovieSource source(WriteMovieWithPicturesAlone(5000));
  std::string error;
  std::unique_ptr<MovieDecoder> decoder = MovieDecoder::Open(&source, pf::MovieContainer::kMpegProgram, true, &error);
  ASSERT_NE(decoder, nullptr) << error;
  decoder->SetVideoTarget(16, 16);

  const Stepped sound = StepStream(*decoder, MovieStream::kAudio, Never);
  ASSERT_EQ(sound.last, Step::kHeld);
  EXPECT_GT(sound.sound_frames, 0u);
  // Held after a few thousand packets, far short of the file's end.
  EXPECT_LT(sound.steps, 4500);

  // Taking pictures makes room for a step or two of the sound (a picture
  // may take more than one packet), then the sound is held again.
  const Stepped one_picture =
      StepStream(*decoder, MovieStream::kVideo, [](const Stepped& s) { return !s.colours.empty(); });
  EXPECT_EQ(one_picture.colours.size(), 1u);
  const Stepped again = StepStream(*decoder, MovieStream::kAudio, Never);
  EXPECT_EQ(again.last, Step::kHeld);
  EXPECT_GE(again.steps, 2);
  EXPECT_LE(again.steps, 4);

  // The pictures alone still all come out, in order (the first second's
  // last picture and the second movie's first meet at the seam), then both
  // streams end.
  const Stepped rest = StepStream(*decoder, MovieStream::kVideo, Never, 20000);
  EXPECT_EQ(rest.last, Step::kEnd);
  ASSERT_GE(rest.colours.size(), 5000u);
  const size_t alone_from = rest.colours.size() - 5000;
  for (size_t i = 0; i < 5000; ++i) {
    if (!SameColour(rest.colours[alone_from + i], MovieFixtureColour(static_cast<int32_t>(i)))) {
      ADD_FAILURE() << "picture " << i << " of the stretch without sound is out of place";
      break;
    }
  }
  EXPECT_EQ(StepStream(*decoder, MovieStream::kAudio, Never).last, Step::kEnd);
}

}  // namespace
}  // namespace qvrtest
