// The messages of the string plane (type 8) that scripts send it: the
// plane's setup, its text, the reveal and the glyph sheet. The plane
// answers 92 and writes 103's word; the others answer nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "task/task_message_type.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_STRING_PLANE_MESSAGES(X)                                                              \
  X(kStringPlaneMsgSetup, 85)           /* p2 = the 1,128-byte setup block */                    \
  X(kStringPlaneMsgAppendText, 87)      /* p2 = Shift-JIS text */                                \
  X(kStringPlaneMsgClear, 88)                                                                    \
  X(kStringPlaneMsgMarkup, 89)          /* p2 = on/off */                                        \
  X(kStringPlaneMsgRevealMode, 90)      /* p1 = mode, p2 = character delay */                    \
  X(kStringPlaneMsgLineSpacing, 91)     /* p2 */                                                 \
  X(kStringPlaneMsgIsRevealDone, 92)    /* out = 1 when nothing is being revealed */             \
  X(kStringPlaneMsgRevealAll, 93)                                                                \
  X(kStringPlaneMsgSize, 94)            /* p2 */                                                 \
  X(kStringPlaneMsgVerticalAlign, 95)   /* p2 */                                                 \
  X(kStringPlaneMsgMessageMark, 96)                                                              \
  X(kStringPlaneMsgMessageCount, 97)    /* p2 = more messages to reveal; -1: all */              \
  X(kStringPlaneMsgCodeList, 98)        /* p1 = a number, p2 = 0-ended 16-bit codes */           \
  X(kStringPlaneMsgUnhandledValue, 99)  /* p2 = a number; the plane takes no action */           \
  X(kStringPlaneMsgGlyphSheet, 100)     /* p2 = the sheet picture (qnImage) */                   \
  X(kStringPlaneMsgSheetGlyph, 101)     /* p2 = qnSheetGlyphRecord */                            \
  X(kStringPlaneMsgPen, 102)            /* p1, p2 = pen position */                              \
  X(kStringPlaneMsgTextImage, 103)      /* p2 = int32 word for the text image's script handle */ \
  X(kStringPlaneMsgBracketIndent, 104)  /* p2 */                                                 \
  X(kStringPlaneMsgShadowColour, 105)   /* p2 */                                                 \
  X(kStringPlaneMsgColour, 106)         /* p2 = current and default colour */                    \
  X(kStringPlaneMsgSizes, 107)          /* p2 = five sizes */
// clang-format on
QN_DEFINE_TASK_MESSAGES(kStringPlaneMessages, QN_STRING_PLANE_MESSAGES)

// Message 101: a rectangle of the glyph sheet drawn in place of a code.
struct qnSheetGlyphRecord {
  uint16_t code;
  uint16_t unused;
  int32_t x, y, w, h;
};
static_assert(sizeof(qnSheetGlyphRecord) == 20);

// Message 85: 24 words of settings followed by the two kinsoku tables, each
// a count and 256 16-bit codes (1,128 bytes).
inline constexpr int32_t kKinsokuTableSize = 256;
struct qnStringPlaneSetup {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t bytes_per_pixel;
  int32_t attach;
  int32_t size;
  int32_t ruby_size;
  int32_t char_spacing;
  int32_t line_spacing;
  int32_t ruby_offset;
  int32_t start_x;
  int32_t start_y;
  int32_t unused[2];
  int32_t capacity;
  uint32_t default_colour;
  int32_t reveal_mode;
  int32_t char_delay;
  int32_t vertical_align;
  int32_t markup;
  int32_t effects_mode;
  int32_t kinsoku;
  int32_t look_ahead;
  int32_t table1_count;
  uint16_t table1[kKinsokuTableSize];
  int32_t table2_count;
  uint16_t table2[kKinsokuTableSize];
};
static_assert(sizeof(qnStringPlaneSetup) == 1128);
static_assert(offsetof(qnStringPlaneSetup, table1_count) == 96);
static_assert(offsetof(qnStringPlaneSetup, table1) == 100);
static_assert(offsetof(qnStringPlaneSetup, table2_count) == 612);
static_assert(offsetof(qnStringPlaneSetup, table2) == 616);
