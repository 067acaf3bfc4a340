// The messages of the string plane (type 8) that scripts send it: the
// plane's setup, its text, the reveal and the glyph sheet. The plane
// answers 92 and writes 103's word; the others answer nothing.
#pragma once

#include <cstdint>

enum qnStringPlaneMessage : int32_t {
  kStringPlaneMsgSetup = 85,           // p2 = the 1,128-byte setup block
  kStringPlaneMsgAppendText = 87,      // p2 = Shift-JIS text
  kStringPlaneMsgClear = 88,
  kStringPlaneMsgMarkup = 89,          // p2 = on/off
  kStringPlaneMsgRevealMode = 90,      // p1 = mode, p2 = character delay
  kStringPlaneMsgLineSpacing = 91,     // p2
  kStringPlaneMsgIsRevealDone = 92,    // out = 1 when nothing is being revealed
  kStringPlaneMsgRevealAll = 93,
  kStringPlaneMsgSize = 94,            // p2
  kStringPlaneMsgVerticalAlign = 95,   // p2
  kStringPlaneMsgMessageMark = 96,
  kStringPlaneMsgMessageCount = 97,    // p2 = more messages to reveal; -1: all
  kStringPlaneMsgCodeList = 98,        // p1 = a number, p2 = 0-ended 16-bit codes
  kStringPlaneMsgValue99 = 99,         // p2 = a number
  kStringPlaneMsgGlyphSheet = 100,     // p2 = the sheet picture (qnImage)
  kStringPlaneMsgSheetGlyph = 101,     // p2 = qnSheetGlyphRecord
  kStringPlaneMsgPen = 102,            // p1, p2 = pen position
  kStringPlaneMsgTextImage = 103,      // p2 = int32 word for the text image's script handle
  kStringPlaneMsgBracketIndent = 104,  // p2
  kStringPlaneMsgShadowColour = 105,   // p2
  kStringPlaneMsgColour = 106,         // p2 = current and default colour
  kStringPlaneMsgSizes = 107,          // p2 = five sizes
};

// Message 101: a rectangle of the glyph sheet drawn in place of a code.
struct qnSheetGlyphRecord {
  uint16_t code;
  uint16_t unused;
  int32_t x, y, w, h;
};
static_assert(sizeof(qnSheetGlyphRecord) == 20);
