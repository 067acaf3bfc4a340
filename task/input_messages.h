// The messages of the input task (type 11): 78 and 109 to 134, with the
// records some of them carry. Receivers get 4 to 7 back (task/task_numbers.h).
#pragma once

#include <cstdint>

#include "task/task_message_type.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_INPUT_MESSAGES(X)                                                                                 \
  X(kInputMsgDevicesAddress, 78)       /* p2 -> word: the input devices' address */                          \
  X(kInputMsgPointerPosition, 109)     /* p1, p2 -> words: the pointer (logical x, y) */                     \
  X(kInputMsgRegisterReceiver, 110)    /* p1 = priority, p2 -> qnInputReceiverRecord */                      \
  X(kInputMsgUnregisterReceiver, 111)  /* p2 = task id */                                                    \
  X(kInputMsgReceiverPriority, 112)    /* p1 = task id, p2 = priority */                                     \
  X(kInputMsgSetReceiverRect, 113)     /* p1 = task id, p2 -> rectangle or 0 */                              \
  X(kInputMsgGetReceiverRect, 114)     /* p1 = task id, p2 -> out rectangle */                               \
  X(kInputMsgDeviceMask, 115)          /* p1 = task id, p2 = device mask */                                  \
  X(kInputMsgSetHover, 116)            /* p1 = task id, p2 = flag (nonzero clears the others') */            \
  X(kInputMsgGetHover, 117)            /* p1 = task id; out = hover flag */                                  \
  X(kInputMsgEnableReceiver, 118)      /* p1 = task id, p2 = flag */                                         \
  X(kInputMsgLastEventBits, 119)       /* out = device bits of the last delivered button event */            \
  X(kInputMsgAutoMovePointer, 120)     /* as 121, when the automatic cursor setting is on */                 \
  X(kInputMsgMovePointer, 121)         /* p1 = steps, p2 = target (x low word, y high word) */               \
  X(kInputMsgNameEntryStart, 122)      /* p2 = initial text */                                               \
  X(kInputMsgNameEntryState, 123)      /* out = 2 at start, 0 while open, 1 OK, 2 cancelled */               \
  X(kInputMsgNameEntryText, 124)       /* p2 -> buffer for the entered text */                               \
  X(kInputMsgCursorAutoHide, 125)      /* p1 = on, p2 = delay in sixtieths of a second */                    \
  X(kInputMsgInputSwitch, 126)         /* accepted, does nothing */                                          \
  X(kInputMsgButtonState, 127)         /* p1 = virtual button; out = its latched state */                    \
  X(kInputMsgClearHover, 128)                                                                                \
  X(kInputMsgHitMask, 129)             /* p1 = task id, p2 -> qnInputImageView or 0 */                       \
  X(kInputMsgCursorImage, 130)         /* p1 = cursor image name, p2 = hot spot (x low word, y high word) */ \
  X(kInputMsgCursorVisible, 131)       /* p2 -> word: the cursor-visible flag */                             \
  X(kInputMsgCursorShape, 132)         /* p2 = shape */                                                      \
  X(kInputMsgButtonEnable, 133)        /* p1 = virtual button, p2 = flag */                                  \
  X(kInputMsgButtonEnableAll, 134)
// clang-format on
QN_DEFINE_TASK_MESSAGES(kInputMessages, QN_INPUT_MESSAGES)

// The record a receiver passes with message 110: the input task copies the
// id, the device mask and the rectangle; the priority comes from p1.
struct qnInputReceiverRecord {
  int32_t task_id;
  int32_t priority;
  int32_t device_mask;  // 1 keyboard, 2 mouse, 4 joystick
  int32_t rect[4];      // left, top, right, bottom (logical); empty = everywhere
  int32_t hover;        // senders write 0
};
static_assert(sizeof(qnInputReceiverRecord) == 32);

// A picture handed to message 129: 32-bit pixels with alpha in the fourth
// byte, rows `pitch` bytes apart.
struct qnInputImageView {
  const uint8_t* pixels;
  int32_t width;
  int32_t height;
  int32_t pitch;
};

// A point as 120, 121 and 130 carry it: x in the low word, y in the high
// word, each read back as a signed 16-bit value.
inline intptr_t PackInputPoint(int32_t x, int32_t y) {
  return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFFu));
}
