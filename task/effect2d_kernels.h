// The per-pixel work of the screen transitions: the weight tables that turn
// an elapsed time into a weight per rule level, and the loops that blend,
// switch or fade 32-bit pixels (bytes B, G, R, A) by those weights. The
// loops know nothing of images or tasks: callers pass rows that they have
// checked to lie inside their pictures.
#pragma once

#include <cstdint>

namespace qn {

// A w x h block of 32-bit pixels: the first row and the bytes from one row
// to the next.
struct PixelRows {
  uint8_t* first = nullptr;
  uint64_t stride = 0;
  uint8_t* Row(int32_t y) const { return first + uint64_t(y) * stride; }
};

// Weight of each rule level (0 to 256: 0 shows the before picture, 256 the
// after picture).
using LevelWeights = uint16_t[256];

// A soft wipe of duration `duration` (at least 1) at elapsed time e: a band
// 256 levels wide sweeps from the highest levels to the lowest.
void SweepWeights(uint32_t elapsed, int32_t duration, LevelWeights out);
// The start time of each level of a timed-level wipe: level 255 at 0, level
// 0 at `spread`.
void LevelStartTimes(int32_t spread, uint32_t out[256]);
// Each level changes linearly over `change_time` (at least 1) from its start.
void TimedLevelWeights(uint32_t elapsed, const uint32_t start[256], uint32_t change_time, LevelWeights out);
// The level from which a hard wipe shows the after picture: 256 at the start,
// 0 at the end.
int32_t SwitchLevel(uint32_t elapsed, int32_t duration);
// The after picture's weight of a cross-fade (0 to 256).
int32_t FadeWeight(uint32_t elapsed, int32_t duration);

// out = a x (256 - w) + b x w, >> 8, per byte, with w the weight of the rule
// pixel's level (its blue byte).
void BlendByRule(PixelRows rule, PixelRows a, PixelRows b, PixelRows out, int32_t width, int32_t height,
                 const LevelWeights weights);
// out = a where the rule level is below `level`, else b, whole pixels.
void SwitchByRule(PixelRows rule, PixelRows a, PixelRows b, PixelRows out, int32_t width, int32_t height,
                  int32_t level);
// Only the alpha byte of out changes: s x w >> 8 (fading in) or 255 minus
// that (fading out), with s the source pixel's alpha.
void AlphaByRule(PixelRows rule, PixelRows source, PixelRows out, int32_t width, int32_t height,
                 const LevelWeights weights, bool fade_in);
// out = a x (256 - c) + b x c, >> 8, per byte.
void CrossFade(PixelRows a, PixelRows b, PixelRows out, int32_t width, int32_t height, int32_t c);

// Where a pixel of `a` is fully transparent, it takes b's colour bytes (its
// alpha stays 0), so that a blend towards b never passes through a colour
// that was never meant to show.
void TakeColourUnderClearPixels(PixelRows a, PixelRows b, int32_t width, int32_t height);
// The same both ways: a clear pixel of a takes b's colour, else a clear
// pixel of b takes a's.
void ShareColourUnderClearPixels(PixelRows a, PixelRows b, int32_t width, int32_t height);

}  // namespace qn
