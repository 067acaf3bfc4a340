// The messages of the button task (type 6), 79 to 84, and the block with
// which a button registers (message 76 of the plane protocol). A button also
// answers the plane messages 40, 41, 43, 45, 46, 47 and 77.
#pragma once

#include <cstdint>

enum qnButtonMessage : int32_t {
  kButtonMsgEnable = 79,        // p2 = flag
  kButtonMsgHover = 80,         // p2 = flag
  kButtonMsgTakeResult = 81,    // p2 = 1 taken / 0 not: the owner's answer to 8, 9 or 5
  kButtonMsgEventBits = 82,     // out = the input task's current event word
  kButtonMsgNotifyTarget = 83,  // p2 = task id
  kButtonMsgHitMask = 84,       // p2 = mask picture or 0
};

// The block of message 76 sent to a button: the rectangle, the priority and
// the user value.
struct qnButtonRegistration {
  int32_t rect[4];
  int32_t priority;
  int32_t user_value;
};
static_assert(sizeof(qnButtonRegistration) == 24);
