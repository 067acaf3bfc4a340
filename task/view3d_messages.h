// The messages of the 3D view task (type 42), 315 to 342, and the records
// some of them carry by address in p2. Texts go by address too; a node
// reference is "model:part" (see SplitNodeReference in the view). Answers go
// to the out word. 341 and 342 (the scene state for save data) are numbered
// with the task messages every task knows, in task_numbers.h.
#pragma once

#include <cstdint>

#include "task/task_numbers.h"

enum qn3DViewMessage : int32_t {
  k3DMsgSetup = 315,           // p2 -> qn3D_ViewSetupRecord (only its depth is used)
  k3DMsgLoad = 316,            // p2 = model path; the first load shows the plane
  k3DMsgLoadUnder = 317,       // p1 = model path, p2 = parent node name
  k3DMsgRemoveNode = 318,      // p1 = model name (null: the root's), p2 = node name
  k3DMsgSetVisible = 319,      // p1 = node reference, p2 = flag
  k3DMsgIsVisible = 320,       // p1 = node reference; out = 1 when it and its ancestors are visible
  k3DMsgSetDrawEnabled = 321,  // p2 = flag
  k3DMsgDrawEnabled = 322,     // out = flag
  k3DMsgSelectCamera = 323,    // p1 = camera name
  // A value message a native sends that no view answers (it reaches the
  // base handling); p2 = the value.
  k3DMsgUnansweredValue = 324,
  k3DMsgMoveNode = 325,    // p1 = node reference, p2 = new parent reference (null: the root)
  k3DMsgAdjustNode = 326,  // p1 = node reference, p2 -> qn3D_NodeAdjustRecord
  // The adjustment in the form no view answers (it reaches the base
  // handling); carries what 326 carries.
  k3DMsgUnansweredAdjust = 327,
  k3DMsgReparentNode = 328,      // p1 = node reference, p2 = new parent reference
  k3DMsgSetTexture = 329,        // p1 = slot, p2 = texture path
  k3DMsgClearTexture = 330,      // p1 = slot
  k3DMsgSetParameter = 331,      // p1 = node reference, p2 = value text (null clears)
  k3DMsgSetFog = 332,            // p1 = far << 16 | near, p2 = ARGB colour
  k3DMsgSetMaterialColor = 333,  // p1 = material id, p2 -> float[4]
  k3DMsgGetMaterialColor = 334,  // p1 = material id, p2 -> float[4] (out)
  k3DMsgUpdateNow = 335,
  k3DMsgPlayAnimation = 337,                         // p1 = node reference, p2 = length (0 stops)
  k3DMsgIsAnimating = 338,                           // p1 = node reference; out = 1/0
  k3DMsgSeekAnimation = 339,                         // p1 = node reference, p2 = position; out = 0
  k3DMsgAnimationPosition = 340,                     // p1 = node reference; out = position
  k3DMsgRestoreState = kTaskMsg3DRestoreSceneState,  // p2 -> qn3D_SceneState; out = 1/0
  k3DMsgWriteState = kTaskMsg3DWriteSceneState,      // p2 -> qn3D_SceneState (out); out = 1/0
};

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
