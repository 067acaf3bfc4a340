// The messages of the 3D view task (type 42), 315 to 342, and the records
// some of them carry by address in p2. Texts go by address too; a node
// reference is "model:part" (see SplitNodeReference in the view). Answers go
// to the out word. 341 and 342 (the scene state for save data) are numbered
// with the task messages every task knows, in task_numbers.h.
#pragma once

#include <cstdint>

#include "task/task_message_type.h"
#include "task/task_numbers.h"

// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_VIEW3D_MESSAGES(X)                                                                               \
  X(k3DMsgSetup, 315)              /* p2 -> qn3D_ViewSetupRecord (only its depth is used) */                \
  X(k3DMsgLoad, 316)               /* p2 = model path; the first load shows the plane */                    \
  X(k3DMsgLoadUnder, 317)          /* p1 = model path, p2 = parent node name */                             \
  X(k3DMsgRemoveNode, 318)         /* p1 = model name (null: the root's), p2 = node name */                 \
  X(k3DMsgSetVisible, 319)         /* p1 = node reference, p2 = flag */                                     \
  X(k3DMsgIsVisible, 320)          /* p1 = node reference; out = 1 when it and its ancestors are visible */ \
  X(k3DMsgSetDrawEnabled, 321)     /* p2 = flag */                                                          \
  X(k3DMsgDrawEnabled, 322)        /* out = flag */                                                         \
  X(k3DMsgSelectCamera, 323)       /* p1 = camera name */                                                   \
  /* A value message a native sends that no view answers (it reaches the */                                 \
  /* base handling); p2 = the value. */                                                                     \
  X(k3DMsgUnansweredValue, 324)                                                                             \
  X(k3DMsgMoveNode, 325)           /* p1 = node reference, p2 = new parent reference (null: the root) */    \
  X(k3DMsgAdjustNode, 326)         /* p1 = node reference, p2 -> qn3D_NodeAdjustRecord */                   \
  /* The adjustment in the form no view answers (it reaches the base */                                     \
  /* handling); carries what 326 carries. */                                                                \
  X(k3DMsgUnansweredAdjust, 327)                                                                            \
  X(k3DMsgReparentNode, 328)       /* p1 = node reference, p2 = new parent reference */                     \
  X(k3DMsgSetTexture, 329)         /* p1 = slot, p2 = texture path */                                       \
  X(k3DMsgClearTexture, 330)       /* p1 = slot */                                                          \
  X(k3DMsgSetParameter, 331)       /* p1 = node reference, p2 = value text (null clears) */                 \
  X(k3DMsgSetFog, 332)             /* p1 = far << 16 | near, p2 = ARGB colour */                            \
  X(k3DMsgSetMaterialColor, 333)   /* p1 = material id, p2 -> float[4] */                                   \
  X(k3DMsgGetMaterialColor, 334)   /* p1 = material id, p2 -> float[4] (out) */                             \
  X(k3DMsgUpdateNow, 335)                                                                                   \
  X(k3DMsgPlayAnimation, 337)      /* p1 = node reference, p2 = length (0 stops) */                         \
  X(k3DMsgIsAnimating, 338)        /* p1 = node reference; out = 1/0 */                                     \
  X(k3DMsgSeekAnimation, 339)      /* p1 = node reference, p2 = position; out = 0 */                        \
  X(k3DMsgAnimationPosition, 340)  /* p1 = node reference; out = position */
// clang-format on
QN_DEFINE_TASK_MESSAGES(kView3DMessages, QN_VIEW3D_MESSAGES)

inline constexpr int k3DViewTextSize = 260;

// 315: the sender fills the mount name and default extension of the "image"
// category; the view reads only the depth.
struct qn3D_ViewSetupRecord {
  char folder[k3DViewTextSize];
  char extension[k3DViewTextSize];
  float depth;
};
static_assert(sizeof(qn3D_ViewSetupRecord) == 524);

// 326: translation, scale and rotation (x, y, z, w); the words after the two
// vectors are not read.
struct qn3D_NodeAdjustRecord {
  float offset[3];
  float unused0;
  float scale[3];
  float unused1;
  float rotation[4];
};
static_assert(sizeof(qn3D_NodeAdjustRecord) == 48);
