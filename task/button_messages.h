// The messages of the button task (type 6), 79 to 84, and the block with
// which a button registers (message 76 of the plane protocol). A button also
// answers the plane messages 40, 41, 43, 45, 46, 47 and 77.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_BUTTON_MESSAGES(X)                                                                \
  X(kButtonMsgEnable, 79)        /* p2 = flag */                                             \
  X(kButtonMsgHover, 80)         /* p2 = flag */                                             \
  X(kButtonMsgTakeResult, 81)    /* p2 = 1 taken / 0 not: the owner's answer to 8, 9 or 5 */ \
  X(kButtonMsgEventBits, 82)     /* out = the input task's current event word */             \
  X(kButtonMsgNotifyTarget, 83)  /* p2 = task id */                                          \
  X(kButtonMsgHitMask, 84)       /* p2 = mask picture or 0 */
// clang-format on
QN_DEFINE_TASK_MESSAGES(kButtonMessages, QN_BUTTON_MESSAGES)

// The block of message 76 sent to a button: the rectangle, the priority and
// the user value.
struct qnButtonRegistration {
  int32_t rect[4];
  int32_t priority;
  int32_t user_value;
};
static_assert(sizeof(qnButtonRegistration) == 24);
