// The inner loop of the mixer: one source buffer's frames, resampled to the
// output rate and scaled by a gain per side, added into a float accumulator
// of interleaved stereo frames.
//
// Positions are 32.32 fixed point in source frames. A step of exactly one
// frame from a whole-frame position copies samples as they are, so a 16-bit
// buffer at the output rate and full gain comes out bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pf {

inline constexpr uint64_t kMixOneFrame = uint64_t{1} << 32;

struct MixSource {
  const uint8_t* data = nullptr;
  uint32_t frames = 0;    // whole frames in the data
  uint16_t channels = 1;  // 1 or 2
  uint16_t bits = 16;     // 8 (unsigned) or 16 (signed little-endian)
  // The frame that follows the last one, for interpolation across the end:
  // the loop's first frame for a looping buffer, the last frame otherwise.
  uint32_t after_last = 0;
};

struct MixGains {
  float left = 1.0f;
  float right = 1.0f;
};

// The 32.32 step that plays `source_rate` frames per second at `output_rate`.
uint64_t MixStep(uint32_t source_rate, uint32_t output_rate);

// How many output frames, at most `limit`, start before the source's end
// when mixing begins at `position` with `step` (position must be inside).
size_t FramesBeforeEnd(const MixSource& source, uint64_t position, uint64_t step, size_t limit);

// Adds `count` output frames to acc[0 .. 2 * count), reading the source from
// `position` on; every frame read must lie inside the source (see
// FramesBeforeEnd). Returns the position after the last frame.
uint64_t MixFrames(float* acc, size_t count, const MixSource& source, uint64_t position, uint64_t step, MixGains gains);

// Rounds and clamps the accumulator into 16-bit samples (2 * frames of them).
void ClampToPcm16(const float* acc, int16_t* out, size_t frames);

}  // namespace pf
