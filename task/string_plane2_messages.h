// The messages of the string plane 2 (type 45, the message window), 350 to
// 360, and the setup block of 350 to 352. Every other message the window
// answers is the image plane's (task/plane_messages.h).
#pragma once

#include <cstdint>

#include "graphics/text_style.h"
#include "task/task_message_type.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_STRING_PLANE2_MESSAGES(X)                                                                  \
  X(kStringPlane2MsgDefaultSetup, 350)  /* p2 -> qnTextPlaneSetup: filled with the default setup */   \
  X(kStringPlane2MsgSetup, 351)         /* p2 -> qnTextPlaneSetup: a new page in this setup */        \
  X(kStringPlane2MsgRestyle, 352)       /* p2 -> qnTextPlaneSetup: the page redrawn in a new style */ \
  X(kStringPlane2MsgAppendText, 353)    /* p2 = Shift-JIS text */                                     \
  X(kStringPlane2MsgClearText, 354)                                                                   \
  X(kStringPlane2MsgAllShown, 355)      /* out = 1 when nothing is being revealed */                  \
  X(kStringPlane2MsgShowAll, 356)                                                                     \
  X(kStringPlane2MsgMessageMark, 357)                                                                 \
  X(kStringPlane2MsgMessageLimit, 358)  /* p2 = message marks the reveal may pass; -1: all */         \
  X(kStringPlane2MsgImageFile, 359)     /* p2 = qnSharedBufferRef* of the glyph images, taken over */ \
  X(kStringPlane2MsgImageGlyph, 360)    /* p1 = code, p2 = frame of the image file */
// clang-format on
QN_DEFINE_TASK_MESSAGES(kStringPlane2Messages, QN_STRING_PLANE2_MESSAGES)

// The setup block of messages 350 to 352, passed by address. A block whose
// size word is not kSize is not acted on.
struct qnTextPlaneSetup {
  static constexpr uint32_t kSize = 188;
  uint32_t size;
  qnTextStyle style;
  int32_t x, y;    // the page's top-left corner on the screen
  int32_t attach;  // non-zero: the page is copied into the screen's tiles
};
static_assert(sizeof(qnTextPlaneSetup) == qnTextPlaneSetup::kSize);
