// The messages of the image plane (task type 2), 36 to 77. The button task
// and the string planes answer the visibility and position messages among
// them (40-47, 54, 55); 57 is the note a button sends its owner. Parameters
// marked "->" are addresses of the sender's memory.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_PLANE_MESSAGES(X)                                                                                \
  X(kPlaneMsgImageRect, 36)          /* p2 -> qnPlaneGeometry: a textured rectangle */                      \
  X(kPlaneMsgSolidRect, 37)          /* p2 -> qnPlaneGeometry: a rectangle of one colour */                 \
  X(kPlaneMsgCallbackPlane, 38)      /* a plane without geometry, drawn by render tasks */                  \
  X(kPlaneMsgPatternGrid, 39)        /* p2 -> qnPlanePattern */                                             \
  X(kPlaneMsgVisible, 40)            /* p2 = visible (0/1) */                                               \
  X(kPlaneMsgParentVisible, 41)      /* p2 = the parent's visibility, passed down */                        \
  X(kPlaneMsgOrigin, 42)             /* p1 = selector, p2 -> x, y, depth */                                 \
  X(kPlaneMsgParentOrigin, 43)       /* p1 = selector; a parent moved */                                    \
  X(kPlaneMsgTranslation, 44)        /* p1 = selector, p2 -> x, y, z */                                     \
  X(kPlaneMsgParentTranslation, 45)  /* p1 = selector, p2 -> x, y, z */                                     \
  X(kPlaneMsgAttach, 46)             /* p2 -> offset x, y, z: follow the parent */                          \
  X(kPlaneMsgDetach, 47)                                                                                    \
  X(kPlaneMsgRotation, 48)           /* p1 = selector, p2 -> three angles */                                \
  X(kPlaneMsgParentRotation, 49)                                                                            \
  X(kPlaneMsgMatrix, 50)             /* p1 = selector, p2 -> 64-byte matrix */                              \
  X(kPlaneMsgParentMatrix, 51)                                                                              \
  X(kPlaneMsgFlatColour, 52)         /* p1 = on, p2 = ARGB */                                               \
  X(kPlaneMsgNoEffect, 53)           /* accepted, does nothing */                                           \
  X(kPlaneMsgGetOrigin, 54)          /* p1 = selector, p2 -> out x, y, depth */                             \
  X(kPlaneMsgGetTranslation, 55)     /* p1 = selector, p2 -> out x, y, z */                                 \
  X(kPlaneMsgAlpha, 56)              /* p2 = alpha 0-255 */                                                 \
  X(kPlaneMsgButtonHover, 57)        /* button to owner: p1 = button id, p2 = 1 entered / 0 left */         \
  X(kPlaneMsgScale, 58)              /* p2 -> x, y, z */                                                    \
  X(kPlaneMsgParentScale, 59)                                                                               \
  X(kPlaneMsgRemove, 60)                                                                                    \
  X(kPlaneMsgMeshFile, 61)           /* p2 -> file name: textured mesh */                                   \
  X(kPlaneMsgShapeFile, 62)          /* p2 -> file name: untextured mesh */                                 \
  X(kPlaneMsgModelName, 63)          /* p1 = value, p2 -> model path; builds nothing */                     \
  X(kPlaneMsgStateTable, 64)         /* p1 -> qnPlaneStateImage[], p2 = user value: register as a button */ \
  X(kPlaneMsgSetState, 65)           /* p2 = state, bit 31 = lock */                                        \
  X(kPlaneMsgGetState, 66)           /* out = state, bit 31 while locked */                                 \
  X(kPlaneMsgGetSize, 67)            /* p1, p2 -> out width, height (floats) */                             \
  X(kPlaneMsgGetLocalRect, 68)       /* p1, p2 -> out three floats each */                                  \
  X(kPlaneMsgTooltipTask, 69)        /* p2 = task id */                                                     \
  X(kPlaneMsgTooltipFlag, 70)        /* p2 = on */                                                          \
  X(kPlaneMsgCells, 71)              /* p1 = create, p2 -> qnPlaneCellBlock */                              \
  X(kPlaneMsgPushCellState, 72)      /* p2 -> qnPlaneCellRecord */                                          \
  X(kPlaneMsgBlendPreset, 73)        /* p2 = preset 1-5, else 0 */                                          \
  X(kPlaneMsgCoordMode, 74)          /* p2 = perspective coordinate mode */                                 \
  X(kPlaneMsgPieces, 75)             /* p1 = count, p2 -> 80-byte pieces */                                 \
  X(kPlaneMsgRegisterButton, 76)     /* p2 = user value (planes) or -> qnButtonRegistration (buttons) */    \
  X(kPlaneMsgUnregisterButton, 77)
// clang-format on
QN_DEFINE_TASK_MESSAGES(kPlaneMessages, QN_PLANE_MESSAGES)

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
