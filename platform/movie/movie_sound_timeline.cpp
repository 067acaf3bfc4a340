#include "platform/movie/movie_sound_timeline.h"

#include <algorithm>

namespace pf {
namespace {

// A stamp in frames, rounded to the nearest; stamps beyond a day are no
// movie's and are held there, so that nothing overflows.
int64_t StampFrames(int64_t pts_us) {
  constexpr int64_t kDayUs = int64_t{86400} * 1000000;
  const int64_t us = std::clamp(pts_us, -kDayUs, kDayUs);
  const int64_t scaled = us * MovieSoundTimeline::kRate;
  return (scaled >= 0 ? scaled + 500000 : scaled - 500000) / 1000000;
}

}  // namespace

MovieSoundTimeline::Placement MovieSoundTimeline::Place(std::optional<int64_t> pts_us, size_t frames,
                                                        int64_t laid_end) {
  Placement placement;
  if (!pts_us) return placement;
  const int64_t at = StampFrames(*pts_us) + shift_frames_;
  const int64_t late = at - laid_end;
  if (late > kLongestGapFrames || -late > kLongestOverlapFrames) {
    // The stream's times started over: from here on its stamps count from
    // where its sound has got to.
    shift_frames_ = laid_end - StampFrames(*pts_us);
    return placement;
  }
  if (late > kSlackFrames) placement.silence_frames = late;
  if (-late > kSlackFrames) placement.skipped_frames = static_cast<size_t>(std::min<int64_t>(-late, frames));
  return placement;
}

}  // namespace pf
