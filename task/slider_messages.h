// The messages of the slider control (type 41), 296 to 301, and the block
// that sets it up. The slider reports each new value to its parent with
// message 25 (kTaskMsgControlValue), p2 = the value.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_SLIDER_MESSAGES(X)                                                                          \
  X(kSliderMsgSetup, 296)        /* p2 -> qnSliderSetup */                                             \
  X(kSliderMsgVisible, 297)      /* p2 = flag; the knob is a layer of the image list: nothing to do */ \
  X(kSliderMsgEnable, 298)       /* p2 = flag: input on or off for both buttons */                     \
  X(kSliderMsgRange, 299)        /* p2 -> int32_t[2] {minimum, maximum} */                             \
  X(kSliderMsgValue, 300)        /* p2 = value */                                                      \
  X(kSliderMsgOrientation, 301)  /* out = 1 vertical, 0 horizontal */
// clang-format on
QN_DEFINE_TASK_MESSAGES(kSliderMessages, QN_SLIDER_MESSAGES)

// Message 296's block, copied whole.
struct qnSliderSetup {
  int32_t image_list;  // id of the task that draws the knob layer
  char file[260];      // the knob picture: frames 0 normal, 2 hover, 3 pressed
  int32_t layer;       // knob layer; the track's input priority (the knob's is layer + 1)
  int32_t track[4];    // left, top, right, bottom on the screen
  int32_t knob_dx, knob_dy;
};
static_assert(sizeof(qnSliderSetup) == 292);
