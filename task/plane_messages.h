// The messages of the image plane (task type 2), 36 to 77. The button task
// and the string planes answer the visibility and position messages among
// them (40-47, 54, 55); 57 is the note a button sends its owner. Parameters
// marked "->" are addresses of the sender's memory.
#pragma once

#include <cstdint>

enum qnPlaneMessage : int32_t {
  kPlaneMsgImageRect = 36,          // p2 -> qnPlaneGeometry: a textured rectangle
  kPlaneMsgSolidRect = 37,          // p2 -> qnPlaneGeometry: a rectangle of one colour
  kPlaneMsgCallbackPlane = 38,      // a plane without geometry, drawn by render tasks
  kPlaneMsgPatternGrid = 39,        // p2 -> qnPlanePattern
  kPlaneMsgVisible = 40,            // p2 = visible (0/1)
  kPlaneMsgParentVisible = 41,      // p2 = the parent's visibility, passed down
  kPlaneMsgOrigin = 42,             // p1 = selector, p2 -> x, y, depth
  kPlaneMsgParentOrigin = 43,       // p1 = selector; a parent moved
  kPlaneMsgTranslation = 44,        // p1 = selector, p2 -> x, y, z
  kPlaneMsgParentTranslation = 45,  // p1 = selector, p2 -> x, y, z
  kPlaneMsgAttach = 46,             // p2 -> offset x, y, z: follow the parent
  kPlaneMsgDetach = 47,
  kPlaneMsgRotation = 48,  // p1 = selector, p2 -> three angles
  kPlaneMsgParentRotation = 49,
  kPlaneMsgMatrix = 50,  // p1 = selector, p2 -> 64-byte matrix
  kPlaneMsgParentMatrix = 51,
  kPlaneMsgFlatColour = 52,      // p1 = on, p2 = ARGB
  kPlaneMsgNoEffect = 53,        // accepted, does nothing
  kPlaneMsgGetOrigin = 54,       // p1 = selector, p2 -> out x, y, depth
  kPlaneMsgGetTranslation = 55,  // p1 = selector, p2 -> out x, y, z
  kPlaneMsgAlpha = 56,           // p2 = alpha 0-255
  kPlaneMsgButtonHover = 57,     // button to owner: p1 = button id, p2 = 1 entered / 0 left
  kPlaneMsgScale = 58,           // p2 -> x, y, z
  kPlaneMsgParentScale = 59,
  kPlaneMsgRemove = 60,
  kPlaneMsgMeshFile = 61,        // p2 -> file name: textured mesh
  kPlaneMsgShapeFile = 62,       // p2 -> file name: untextured mesh
  kPlaneMsgModelName = 63,       // p1 = value, p2 -> model path; builds nothing
  kPlaneMsgStateTable = 64,      // p1 -> qnPlaneStateImage[], p2 = user value: register as a button
  kPlaneMsgSetState = 65,        // p2 = state, bit 31 = lock
  kPlaneMsgGetState = 66,        // out = state, bit 31 while locked
  kPlaneMsgGetSize = 67,         // p1, p2 -> out width, height (floats)
  kPlaneMsgGetLocalRect = 68,    // p1, p2 -> out three floats each
  kPlaneMsgTooltipTask = 69,     // p2 = task id
  kPlaneMsgTooltipFlag = 70,     // p2 = on
  kPlaneMsgCells = 71,           // p1 = create, p2 -> qnPlaneCellBlock
  kPlaneMsgPushCellState = 72,   // p2 -> qnPlaneCellRecord
  kPlaneMsgBlendPreset = 73,     // p2 = preset 1-5, else 0
  kPlaneMsgCoordMode = 74,       // p2 = perspective coordinate mode
  kPlaneMsgPieces = 75,          // p1 = count, p2 -> 80-byte pieces
  kPlaneMsgRegisterButton = 76,  // p2 = user value (planes) or -> qnButtonRegistration (buttons)
  kPlaneMsgUnregisterButton = 77,
};

// Messages 36 and 37: the rectangle and its colour.
struct qnPlaneGeometry {
  float x, y, z, width, height;
  int32_t layer_a, layer_b;  // used by the software layer path only
  uint32_t argb;             // message 37 only
};
static_assert(sizeof(qnPlaneGeometry) == 32);

// Message 39: a geometry block whose rectangle is one pattern cell, then the
// number of columns and rows.
struct qnPlanePattern {
  qnPlaneGeometry cell;
  int32_t columns, rows;
};
static_assert(sizeof(qnPlanePattern) == 40);

// One state image of message 64: present flag and the translation it puts
// the plane at. The table holds four: normal, over, pressed, disabled.
struct qnPlaneStateImage {
  int32_t present, x, y;
};
static_assert(sizeof(qnPlaneStateImage) == 12);

// Messages 71 and 72 carry the records of task/plane_cells.h.
