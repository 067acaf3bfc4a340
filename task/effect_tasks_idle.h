// The effect types that exist as numbers but draw nothing: underwater (17),
// wipe (21), weather (22), wipe circle (23), tile reversal (24) and hydro (25).
// Scripts still create them, send them their setup messages and delete them
// with message 3, so they must take part in the tree like any task: they are
// updated (and so destroyed when marked) and answer the common messages.
#pragma once

#include <cstdint>

#include "task/task_base.h"
#include "task/task_factory.h"

class qnPlaneManager;

// Takes every message it is sent and acts on none, except the tree's own
// (add child, delete, type, save state, index), which the base answers.
class qnIdleEffectTask : public qnTaskBase {
 public:
  using qnTaskBase::qnTaskBase;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;
};

class Task_Eff_UnderWater : public qnIdleEffectTask {
 public:
  using qnIdleEffectTask::qnIdleEffectTask;
};
class Task_Eff_Weather : public qnIdleEffectTask {
 public:
  using qnIdleEffectTask::qnIdleEffectTask;
};
class Task_Eff_WipeCircle : public qnIdleEffectTask {
 public:
  using qnIdleEffectTask::qnIdleEffectTask;
};
class Task_Eff_TileRev : public qnIdleEffectTask {
 public:
  using qnIdleEffectTask::qnIdleEffectTask;
};

// Leaves every message to the base handling.
class Task_Eff_Hydro : public qnTaskBase {
 public:
  using qnTaskBase::qnTaskBase;
};

// Leaves every message to the base handling; keeps the screen's plane manager
// from its construction, unused.
class Task_Eff_Wipe : public qnTaskBase {
 public:
  Task_Eff_Wipe(uint32_t frame_rate, int32_t id, const char* name, qnPlaneManager* plane_manager)
      : qnTaskBase(frame_rate, id, name), plane_manager_(plane_manager) {}
  qnPlaneManager* plane_manager() const { return plane_manager_; }

 private:
  qnPlaneManager* plane_manager_;
};

void RegisterIdleEffectTypes(qnTaskFactory& factory);
