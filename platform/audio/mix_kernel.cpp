/*
 * Resamples one source and adds it, scaled per side, to a float accumulator that several sources
 * can share. The caller takes a step from MixStep, asks FramesBeforeEnd how far it may go and
 * passes that count to MixFrames, which picks the loop compiled for the source's layout and
 * returns the position for the next call. ClampToPcm16 turns the finished sum into samples. No
 * state is kept between calls.
 */
#include "platform/audio/mix_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pf {

namespace {

// One frame of the source as two float samples: mono feeds both sides, 8-bit
// samples are unsigned around 128 and scaled to the 16-bit range.
template <int kChannels, int kBits>
inline void ReadFrame(const uint8_t* data, uint32_t frame, float& left, float& right) {
  if constexpr (kBits == 16) {
    int16_t s[kChannels];
    std::memcpy(s, data + static_cast<size_t>(frame) * kChannels * 2, sizeof s);
    left = static_cast<float>(s[0]);
    right = static_cast<float>(s[kChannels - 1]);
  } else {
    const uint8_t* p = data + static_cast<size_t>(frame) * kChannels;
    // Bytes 0 to 255 become -32768 to 32512, so the same gains suit 8-bit and 16-bit sources.
    left = static_cast<float>((static_cast<int32_t>(p[0]) - 128) * 256);
    right = static_cast<float>((static_cast<int32_t>(p[kChannels - 1]) - 128) * 256);
  }
}

template <int kChannels, int kBits>
uint64_t MixTyped(float* acc, size_t count, const MixSource& source, uint64_t position, uint64_t step, MixGains gains) {
  const float gl = gains.left;
  const float gr = gains.right;
  if (step == kMixOneFrame && (position & 0xFFFFFFFFu) == 0) {
    // Same rate, whole frames: no interpolation, and a loop the compiler can
    // vectorise.
    const uint32_t first = static_cast<uint32_t>(position >> 32);
    for (size_t i = 0; i < count; ++i) {
      float l, r;
      ReadFrame<kChannels, kBits>(source.data, first + static_cast<uint32_t>(i), l, r);
      acc[2 * i] += l * gl;
      acc[2 * i + 1] += r * gr;
    }
    return position + static_cast<uint64_t>(count) * kMixOneFrame;
  }
  // Linear interpolation between the frame under the position and the next.
  for (size_t i = 0; i < count; ++i) {
    // The high half is the frame, the low half the fraction: position 1.5 gives frame 1 and t =
    // 0.5, so samples 100 and 200 mix as 150.
    const uint32_t frame = static_cast<uint32_t>(position >> 32);
    const float t = static_cast<float>(position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    const uint32_t next = frame + 1 < source.frames ? frame + 1 : source.after_last;
    float l0, r0, l1, r1;
    ReadFrame<kChannels, kBits>(source.data, frame, l0, r0);
    ReadFrame<kChannels, kBits>(source.data, next, l1, r1);
    acc[2 * i] += (l0 + (l1 - l0) * t) * gl;
    acc[2 * i + 1] += (r0 + (r1 - r0) * t) * gr;
    position += step;
  }
  return position;
}

}  // namespace

// 22050 played at 44100 gives 0x80000000, half a frame; a ratio that does not divide evenly is
// rounded down.
uint64_t MixStep(uint32_t source_rate, uint32_t output_rate) {
  if (output_rate == 0) return kMixOneFrame;
  return (static_cast<uint64_t>(source_rate) << 32) / output_rate;
}

size_t FramesBeforeEnd(const MixSource& source, uint64_t position, uint64_t step, size_t limit) {
  const uint64_t end = static_cast<uint64_t>(source.frames) << 32;
  if (position >= end || step == 0) return 0;
  // Rounds up, because a last start just short of the end still counts: from 0 in a 3-frame source
  // with a step of 2 frames, starts fall at 0 and 2, so n is 2.
  const uint64_t n = (end - position + step - 1) / step;
  return static_cast<size_t>(std::min<uint64_t>(n, limit));
}

uint64_t MixFrames(float* acc, size_t count, const MixSource& source, uint64_t position, uint64_t step,
                   MixGains gains) {
  if (source.channels == 2) {
    return source.bits == 16 ? MixTyped<2, 16>(acc, count, source, position, step, gains)
                             : MixTyped<2, 8>(acc, count, source, position, step, gains);
  }
  return source.bits == 16 ? MixTyped<1, 16>(acc, count, source, position, step, gains)
                           : MixTyped<1, 8>(acc, count, source, position, step, gains);
}

void ClampToPcm16(const float* acc, int16_t* out, size_t frames) {
  for (size_t i = 0; i < frames * 2; ++i) {
    // Clamped before the conversion, so a loud sum saturates instead of wrapping round in the
    // 16-bit cast.
    const float v = std::clamp(acc[i], -32768.0f, 32767.0f);
    out[i] = static_cast<int16_t>(std::lrintf(v));
  }
}

}  // namespace pf
