// The messages of the scroll bar (type 40), 291 to 295, and the block that
// sets it up. The bar reports each new value to its parent with message 25
// (kTaskMsgControlValue) and the pointer entering or leaving one of its parts
// with message 26 (kTaskMsgControlHover), p2 = the value or the hover flag.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_SCROLL_MESSAGES(X)                                                            \
  X(kScrollMsgSetup, 291)    /* p2 -> qnScrollSetup */                                   \
  X(kScrollMsgVisible, 292)  /* p2 = flag: shows or hides the planes, input on or off */ \
  X(kScrollMsgEnable, 293)   /* p2 = flag: input on or off */                            \
  X(kScrollMsgRange, 294)    /* p2 -> int32_t[3] {minimum, maximum, page} */             \
  X(kScrollMsgValue, 295)    /* p2 = value */
// clang-format on
QN_DEFINE_TASK_MESSAGES(kScrollMessages, QN_SCROLL_MESSAGES)

enum qnScrollOrientation : int32_t {
  kScrollVertical = 0,
  kScrollHorizontal = 1,
};

// Message 291's block, copied whole. The picture's frames: 0 background;
// 10, 20 and 100 the first arrow, the second arrow and the thumb button
// (each + 2 hovered, + 3 pressed); 1000, 1001, 1002 the thumb's head, body
// and tail, the body as long as the whole track.
struct qnScrollSetup {
  int32_t orientation;  // qnScrollOrientation
  int32_t image_list;   // id of the task that draws the layers
  char file[260];
  int32_t layer_x, layer_y;    // where the layers are drawn
  int32_t screen_x, screen_y;  // where the control lies on the screen
  int32_t layer_base;          // first layer; also the base of the input priorities
  int32_t depth;               // of the background plane; the thumb planes lie 100 deeper
};
static_assert(sizeof(qnScrollSetup) == 292);
