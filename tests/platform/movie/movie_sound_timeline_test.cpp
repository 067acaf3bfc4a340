// Decoded sound laid on the movie's time by its stamps: silence before sound
// that starts late or after a gap, the head of sound that overlaps time
// already laid dropped, and stamps that start over followed on from there.
#include "platform/movie/movie_sound_timeline.h"

#include <gtest/gtest.h>

#include <optional>

namespace qvrtest {
namespace {

using pf::MovieSoundTimeline;

TEST(MovieSoundTimelineTest, SilenceFillsUpToAStampAndOverlapsAreDropped) {
  const struct {
    const char* what;
    std::optional<int64_t> pts_us;
    size_t frames;
    int64_t laid_end;
    int64_t silence;
    size_t skipped;
  } kCases[] = {
      {"the first sound at the start", 0, 1152, 0, 0, 0},
      {"the first sound 0.99 s in", 990000, 1152, 0, 43659, 0},
      {"sound that follows on", 1000000, 1152, 44100, 0, 0},
      {"a stamp 19 ms late follows on", 1019000, 1152, 44100, 0, 0},
      {"a stamp 19 ms early follows on", 981000, 1152, 44100, 0, 0},
      {"a gap of 0.3 s", 1300000, 1152, 44100, 13230, 0},
      {"the longest gap", 61000000, 1152, 44100, 44100 * 60, 0},
      {"a stamp 0.1 s into sound laid", 900000, 8820, 44100, 0, 4410},
      {"a stamp wholly inside sound laid", 500000, 1152, 44100, 0, 1152},
      {"the longest overlap", 0, 88200, 44100, 0, 44100},
      {"sound without a stamp", std::nullopt, 1152, 1000, 0, 0},
      {"stamps further ahead than any gap start over", 62000000, 1152, 44100, 0, 0},
      {"stamps further back than any overlap start over", 0, 1152, 88200, 0, 0},
      {"a stamp beyond a day is no movie's", INT64_MAX, 1152, 0, 0, 0},
      {"a stamp before a day is no movie's", INT64_MIN, 1152, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    MovieSoundTimeline timeline;
    const MovieSoundTimeline::Placement placement = timeline.Place(c.pts_us, c.frames, c.laid_end);
    EXPECT_EQ(placement.silence_frames, c.silence) << c.what;
    EXPECT_EQ(placement.skipped_frames, c.skipped) << c.what;
  }
}

TEST(MovieSoundTimelineTest, AfterTheTimesStartOverLaterStampsCountFromWhereTheSoundGot) {
  MovieSoundTimeline timeline;
  // Two seconds laid, then the stream's stamps start again from 0.5 s.
  auto placement = timeline.Place(500000, 44100, 88200);
  EXPECT_EQ(placement.silence_frames, 0);
  EXPECT_EQ(placement.skipped_frames, 0u);
  // The next second follows on; half a second without sound after it is
  // still a gap.
  placement = timeline.Place(1500000, 44100, 88200 + 44100);
  EXPECT_EQ(placement.silence_frames, 0);
  EXPECT_EQ(placement.skipped_frames, 0u);
  placement = timeline.Place(3000000, 1152, 88200 + 88200);
  EXPECT_EQ(placement.silence_frames, 22050);
  EXPECT_EQ(placement.skipped_frames, 0u);
}

}  // namespace
}  // namespace qvrtest
