// The render post effects' messages (303 to 313; 302, the enabled-value
// query that all five answer, is in task/task_numbers.h) and the blocks they
// carry from script memory.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_RENDER_MESSAGES(X)                                                                  \
  X(kRenderMsgBlurBlock, 303)     /* p2 -> qnBlurBlock */                                      \
  X(kRenderMsgBlurEnable, 304)    /* p2 = enabled value; the next composite skips the trail */ \
  X(kRenderMsgMosaicBlock, 305)   /* p2 -> qnMosaicBlock */                                    \
  X(kRenderMsgMosaicEnable, 306)  /* p2 = enabled value */                                     \
  X(kRenderMsgShadeBlock, 307)    /* p2 -> qnShadeBlock */                                     \
  X(kRenderMsgShadeEnable, 308)   /* p2 = enabled value */                                     \
  X(kRenderMsgDrawBlock, 309)     /* p2 -> qnRenderDrawBlock */                                \
  X(kRenderMsgDrawEnable, 310)    /* p2 = enabled value; not 0 starts the fade */              \
  X(kRenderMsgDrawAccept, 311)    /* accepted, no effect */                                    \
  X(kRenderMsgWipeBlock, 312)     /* p2 -> qnRenderWipeBlock */                                \
  X(kRenderMsgWipeEnable, 313)    /* p2 = enabled value; not 0 starts the wipe */
// clang-format on
QN_DEFINE_TASK_MESSAGES(kRenderMessages, QN_RENDER_MESSAGES)

// The mosaic area in logical pixels, its cell size in back-buffer pixels, the
// depth band it covers and the colour the cells are tinted with.
struct qnMosaicBlock {
  float x, y, width, height;
  float cell_width, cell_height;
  float depth_from, depth_to;
  uint32_t color;  // ARGB
};
static_assert(sizeof(qnMosaicBlock) == 36);

// The halo's radius in pixels (5 and above act as 4) and its depth band.
struct qnShadeBlock {
  int32_t radius;
  float depth_from, depth_to;
};
static_assert(sizeof(qnShadeBlock) == 12);

// How the previous frame is laid over the band: a row-vector matrix about the
// screen centre, then a translation, tinted by the colour (its alpha is the
// trail's strength).
struct qnBlurBlock {
  float matrix[4][4];
  float translate_x, translate_y, translate_z;
  uint32_t color;  // ARGB
  float depth_from, depth_to;
};
static_assert(sizeof(qnBlurBlock) == 88);

// The captured picture's fade: planes below the split are covered by it.
struct qnRenderDrawBlock {
  uint32_t unused;
  float depth_split;
  int32_t duration;  // frame-clock sixtieths; 0 or less counts as 1
};
static_assert(sizeof(qnRenderDrawBlock) == 12);

// The captured picture's wipe through a rule picture (a script image id, 0
// for none), high rule levels first.
struct qnRenderWipeBlock {
  uint32_t unused;
  float depth_split;
  int32_t duration;
  uint32_t rule_image;
};
static_assert(sizeof(qnRenderWipeBlock) == 16);
