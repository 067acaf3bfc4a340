// The messages of the scene debug view (task type 32) and the graphics-
// parameter record that scripts report to it. The scene list's two messages
// (279, 280) and the message list's show request (344) are broadcast by the
// main window's menu too, so they are named in task/task_numbers.h.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_SCENE_DEBUG_MESSAGES(X)                                                                            \
  X(kSceneDebugMsgOpen, 273)            /* starts the dialog's thread; returns once the dialog exists */      \
  X(kSceneDebugMsgShow, 274)            /* p2 = show flag */                                                  \
  X(kSceneDebugMsgGraphicsParams, 275)  /* p2 -> qnGraphicsParamRecord (copied before the answer) */          \
  X(kSceneDebugMsgHistoryAdd, 276)      /* p2 -> a history line (at most kSceneDebugHistoryLineSize bytes) */ \
  X(kSceneDebugMsgHistoryClear, 277)                                                                          \
  X(kSceneDebugMsgStackValue, 278)      /* p2 = the script's stack depth in bytes */
// clang-format on
QN_DEFINE_TASK_MESSAGES(kSceneDebugMessages, QN_SCENE_DEBUG_MESSAGES)

// One row of the graphics-parameter table, as a script lays it out in its
// memory. The two texts need not end inside their fields.
struct qnGraphicsParamRecord {
  char type[8];
  char file[256];
  uint32_t colour;
  float bx, by, bz;
  float vx, vy, vz;
  int32_t pl;
  int32_t alpha;
  int32_t d;
  float mx, my, mz;
  float sx, sy, sz;
  float rx, ry, rz;
  int32_t tr, tg, tb;
};
static_assert(sizeof(qnGraphicsParamRecord) == 352);

// A history line with its NUL.
inline constexpr uint32_t kSceneDebugHistoryLineSize = 128;
