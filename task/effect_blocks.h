// The parameter blocks that scripts hand to the effect tasks with their setup
// messages (task/task_numbers.h names the messages). Each block lies in the
// script's memory as 32-bit little-endian words and arrives as a copy; the
// task copies it once more into one of these records (memcpy: the sender's
// copy need not be aligned). Image words are the script's image ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The words of a rule-image wipe after its first word (the duration of a
// plain wipe, the spread and change time of a timed-level wipe).
struct qnWipeArea {
  uint32_t image1;  // the picture before
  int32_t x1, y1;   // left and top of the used area in image 1
  uint32_t image2;  // the picture after
  int32_t x2, y2;
  uint32_t rule_image;     // its blue byte gives each pixel its level
  int32_t dest_x, dest_y;  // screen position of the region
  int32_t width, height;   // not read: the setup computes the region
  int32_t rule_x, rule_y;  // the rule image's top-left inside the region
};
static_assert(sizeof(qnWipeArea) == 52);

// Message 236 (Task_Eff2D_Wipe, Task_Eff2D_Wipe2).
struct qnWipeBlock {
  int32_t duration;
  qnWipeArea area;
};
static_assert(sizeof(qnWipeBlock) == 56 && offsetof(qnWipeBlock, area.image2) == 16);

// Message 239 (Task_Eff2D_Wipe3).
struct qnWipe3Block {
  int32_t spread;        // the last level starts this long after the first
  uint32_t change_time;  // each level takes this long to change
  qnWipeArea area;
};
static_assert(sizeof(qnWipe3Block) == 60 && offsetof(qnWipe3Block, area.image2) == 20);

// The words of an alpha wipe after its first word.
struct qnWipeAlphaArea {
  uint32_t image;  // the picture whose alpha changes
  int32_t x, y;    // the used area in the image
  uint32_t rule_image;
  int32_t dest_x, dest_y;
  int32_t width, height;  // read (unlike the rule wipes' region)
  int32_t mode;           // not 0: fades in; 0: fades out
  int32_t rule_x, rule_y;
};
static_assert(sizeof(qnWipeAlphaArea) == 44);

// Message 238 (Task_Eff2D_WipeAlpha).
struct qnWipeAlphaBlock {
  int32_t duration;
  qnWipeAlphaArea area;
};
static_assert(sizeof(qnWipeAlphaBlock) == 48);

// Message 240 (Task_Eff2D_WipeAlpha3).
struct qnWipeAlpha3Block {
  int32_t spread;
  uint32_t change_time;
  qnWipeAlphaArea area;
};
static_assert(sizeof(qnWipeAlpha3Block) == 52 && offsetof(qnWipeAlpha3Block, area.image) == 8);

// Message 237 (Task_Eff2D_Fade).
struct qnFadeBlock {
  int32_t duration;
  uint32_t image1;
  int32_t x1, y1;
  uint32_t image2;
  int32_t x2, y2;
  int32_t dest_x, dest_y;
  int32_t width, height;  // read, then limited to both images
};
static_assert(sizeof(qnFadeBlock) == 44 && offsetof(qnFadeBlock, image2) == 16);

// Messages 225 (set up) and 226 (adjust: amplitude, wavelength and period
// only) of Task_Eff_Raster.
struct qnRasterBlock {
  int32_t target;      // the task whose plane bends
  uint32_t direction;  // low 31 bits: 1 moves x by y, else y by x; top bit: time mode
  float amplitude;     // logical pixels
  float wavelength;    // pixels per wave
  float period;        // time mode: sixtieths per wave
};
static_assert(sizeof(qnRasterBlock) == 20);
inline constexpr uint32_t kRasterTimeMode = 0x80000000u;

// Message 229 (Task_Eff_GlassBreak).
struct qnGlassBreakBlock {
  int32_t target;
  float speed;
  int32_t duration;  // sixtieths
};
static_assert(sizeof(qnGlassBreakBlock) == 12);

// Message 228 (Task_Eff_RainDrop).
struct qnRainBlock {
  float width;         // drops fall over x in [0, width)
  float depth_spread;  // z in [-spread / 2, spread / 2)
  float height;        // a drop whose top passes this y starts again above
  uint32_t plane_depth;
  float longest, shortest;  // streak lengths
  float fall_speed;         // pixels per sixtieth
  int32_t drop_count;       // drops simulated and drawn
  int32_t capacity;         // drops the buffers hold
  uint32_t color;           // ARGB of every streak
};
static_assert(sizeof(qnRainBlock) == 40);

namespace qn {

// The block a message carries in p2 (a copy of the script's bytes), read
// into a record; false when the sender passed none.
template <typename Block>
bool ReadEffectBlock(intptr_t p2, Block* out) {
  const void* bytes = reinterpret_cast<const void*>(p2);
  if (!bytes) return false;
  std::memcpy(out, bytes, sizeof *out);
  return true;
}

}  // namespace qn
