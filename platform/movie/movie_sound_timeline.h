// Lays a movie's decoded sound on the movie's time line by its stamps, so
// that it is heard at the time its pictures are shown: silence before sound
// that starts after the movie's start or after a gap in the stream, and
// sound dropped where its stamps say it belongs to time already laid (or
// already played). Stamps that jump further than any gap or overlap a movie
// makes mean the stream's times started over (two streams joined): the sound
// then simply follows on, as sound without stamps does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/audio/mixer_device.h"

namespace pf {

class MovieSoundTimeline {
 public:
  // Frames of the mixer's rate, which the decoder turns all sound into.
  static constexpr int64_t kRate = MixerDevice::kOutputRate;
  // Stamps this close to where the sound laid so far ends are taken as
  // following on: the codecs' frames and the container's stamp clock round
  // by far less, and a nudge of a few milliseconds would only be a click.
  static constexpr int64_t kSlackFrames = kRate / 50;  // 20 ms
  // The longest silence a later stamp is filled with, and the most sound an
  // earlier stamp drops.
  static constexpr int64_t kLongestGapFrames = kRate * 60;
  static constexpr int64_t kLongestOverlapFrames = kRate;

  struct Placement {
    int64_t silence_frames = 0;  // to play before the chunk
    size_t skipped_frames = 0;   // of the chunk's head, not to be played
  };

  // Where a chunk of `frames` frames stamped `pts_us` (microseconds of the
  // movie; none for sound that follows on) goes, when the sound laid so far
  // ends at frame `laid_end` of the movie's time.
  Placement Place(std::optional<int64_t> pts_us, size_t frames, int64_t laid_end);

 private:
  // Frames added to every stamp since the stream's times started over.
  int64_t shift_frames_ = 0;
};

}  // namespace pf
