/*
 * Turns elapsed time into weights or a threshold and applies them to rows of 4-byte pixels. A
 * weight runs from 0, unchanged, to 256, fully changed, and must not leave that range, since the
 * blend's lanes depend on it. The rule's level is the first byte of its pixel, and alpha is the
 * fourth byte. The pixel loops check no bounds: width and height must fit every picture passed in.
 */
#include "task/effect2d_kernels.h"

#include <algorithm>
#include <cstring>

namespace qn {
namespace {

// Copying through memcpy avoids alignment and aliasing trouble when bytes are read as a 32-bit
// word.
uint32_t LoadPixel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void StorePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// (a x (256 - w) + b x w) >> 8 for the four bytes at once, two bytes per
// 32-bit lane pair: each 16-bit lane holds at most 255 x 256, so no lane
// carries into the next and the bytes come out exactly as one by one.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t keep = 256 - w;
  const uint32_t blue_red = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  // These two bytes were shifted down by 8 before the multiplication, so the products already lie
  // in place and need only the mask. For one byte, a = 100, b = 200 and w = 64 give (19200 +
  // 12800) >> 8 = 125.
  const uint32_t green_alpha = (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
  return blue_red | green_alpha;
}

// min(e, duration) x scale / duration, with the duration at least 1.
int64_t Progress(uint32_t elapsed, int32_t duration, int64_t scale) {
  const int64_t d = std::max<int64_t>(duration, 1);
  // Elapsed time is limited to the duration first, so the result stays at scale once the time is
  // over.
  return std::min<int64_t>(elapsed, d) * scale / d;
}

}  // namespace

void SweepWeights(uint32_t elapsed, int32_t duration, LevelWeights out) {
  const int64_t n = std::clamp<int64_t>(Progress(elapsed, duration, 512), 0, 512);
  // A ramp 256 levels wide moves across the levels, the highest first. Halfway, n is 256 and level
  // v has weight v; level 0 reaches 256 only when n is 512.
  for (int v = 0; v < 256; ++v) out[v] = uint16_t(std::clamp<int64_t>(n - 256 + v, 0, 256));
}

void LevelStartTimes(int32_t spread, uint32_t out[256]) {
  // Higher levels start earlier: a spread of 1000 starts level 255 at 0, level 51 at 800 and level
  // 0 at 1000.
  for (int v = 0; v < 256; ++v) out[v] = uint32_t(int64_t{spread} - int64_t{spread} * v / 255);
}

// Each level rises evenly from 0 to 256 over change_time, counted from its own start. With a start
// of 800 and a change_time of 200, elapsed 850 gives 50 * 256 / 200 = 64. The sums and products
// use 64 bits because they can pass 32.
void TimedLevelWeights(uint32_t elapsed, const uint32_t start[256], uint32_t change_time, LevelWeights out) {
  const uint64_t b = std::max<uint32_t>(change_time, 1);
  for (int v = 0; v < 256; ++v) {
    if (elapsed < start[v]) {
      out[v] = 0;
    } else if (uint64_t{elapsed} > uint64_t{start[v]} + b) {
      out[v] = 256;
    } else {
      out[v] = uint16_t((uint64_t{elapsed - start[v]} * 256) / b);
    }
  }
}

// The threshold falls from 256 to 0, and SwitchByRule shows b where the level is not below it.
// After a quarter of the duration it is 192, so levels 192 to 255 have switched.
int32_t SwitchLevel(uint32_t elapsed, int32_t duration) { return int32_t(256 - Progress(elapsed, duration, 256)); }

int32_t FadeWeight(uint32_t elapsed, int32_t duration) {
  return int32_t(std::clamp<int64_t>(Progress(elapsed, duration, 256), 0, 256));
}

void BlendByRule(PixelRows rule, PixelRows a, PixelRows b, PixelRows out, int32_t width, int32_t height,
                 const LevelWeights weights) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* r = rule.Row(y);
    const uint8_t* pa = a.Row(y);
    const uint8_t* pb = b.Row(y);
    uint8_t* po = out.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t w = weights[r[4 * x]];
      StorePixel(po + 4 * x, Lerp(LoadPixel(pa + 4 * x), LoadPixel(pb + 4 * x), w));
    }
  }
}

void SwitchByRule(PixelRows rule, PixelRows a, PixelRows b, PixelRows out, int32_t width, int32_t height,
                  int32_t level) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* r = rule.Row(y);
    const uint8_t* pa = a.Row(y);
    const uint8_t* pb = b.Row(y);
    uint8_t* po = out.Row(y);
    for (int32_t x = 0; x < width; ++x) std::memcpy(po + 4 * x, (int32_t{r[4 * x]} < level ? pa : pb) + 4 * x, 4);
  }
}

void AlphaByRule(PixelRows rule, PixelRows source, PixelRows out, int32_t width, int32_t height,
                 const LevelWeights weights, bool fade_in) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* r = rule.Row(y);
    const uint8_t* s = source.Row(y);
    uint8_t* po = out.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      // Only alpha is written, so the colours in out must already be there. A source alpha of 200
      // at weight 128 gives 100, stored as 100 when fading in and as 155 otherwise.
      const uint32_t shown = (uint32_t{s[4 * x + 3]} * weights[r[4 * x]]) >> 8;
      po[4 * x + 3] = uint8_t(fade_in ? shown : 255 - shown);
    }
  }
}

void CrossFade(PixelRows a, PixelRows b, PixelRows out, int32_t width, int32_t height, int32_t c) {
  // A weight above 256 would make Lerp's unsigned 256 - w wrap round.
  const uint32_t w = uint32_t(std::clamp(c, 0, 256));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* pa = a.Row(y);
    const uint8_t* pb = b.Row(y);
    uint8_t* po = out.Row(y);
    for (int32_t x = 0; x < width; ++x) StorePixel(po + 4 * x, Lerp(LoadPixel(pa + 4 * x), LoadPixel(pb + 4 * x), w));
  }
}

// Changes a in place, copying three bytes so that its alpha stays 0 and the pixel stays clear.
void TakeColourUnderClearPixels(PixelRows a, PixelRows b, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* pa = a.Row(y);
    const uint8_t* pb = b.Row(y);
    for (int32_t x = 0; x < width; ++x)
      if (pa[4 * x + 3] == 0) std::memmove(pa + 4 * x, pb + 4 * x, 3);  // a and b may be one picture
  }
}

void ShareColourUnderClearPixels(PixelRows a, PixelRows b, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* pa = a.Row(y);
    uint8_t* pb = b.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      // When both pixels are clear, only a changes, and the colours agree afterwards all the same.
      // Where neither is clear, both stay as they are.
      if (pa[4 * x + 3] == 0) {
        std::memmove(pa + 4 * x, pb + 4 * x, 3);
      } else if (pb[4 * x + 3] == 0) {
        std::memmove(pb + 4 * x, pa + 4 * x, 3);
      }
    }
  }
}

}  // namespace qn
