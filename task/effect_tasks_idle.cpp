/*
 * Registers the placeholder effect types with the factory and gives the idle ones their message
 * handling, which reports most messages as handled without acting.
 */
#include "task/effect_tasks_idle.h"

#include "task/task_numbers.h"

// Returning 1 passes a message on to the base and 0 swallows it. Since out is never written, a
// sender asking for a value finds its variable unchanged.
intptr_t qnIdleEffectTask::HandleMessage(int32_t, qnTaskMessageType type, intptr_t, intptr_t, intptr_t, intptr_t*) {
  switch (type) {
    case kTaskMsgAddChild:
    case kTaskMsgDelete:
    case kTaskMsgQueryType:
    case kTaskMsgSaveSize:
    case kTaskMsgSaveWrite:
    case kTaskMsgQueryIndex: return 1;
    default: return 0;
  }
}

namespace {

template <typename T>
qnTaskBase* MakePlain(const qnTaskCreateArgs& a) {
  return new T(a.frame_rate, a.id, a.name);
}

// Needs its own maker for the extra constructor argument, which is null when there is no screen
// port.
qnTaskBase* MakeWipe(const qnTaskCreateArgs& a) {
  return new Task_Eff_Wipe(a.frame_rate, a.id, a.name, a.screen_port ? a.screen_port->GetPlaneManager() : nullptr);
}

}  // namespace

void RegisterIdleEffectTypes(qnTaskFactory& factory) {
  factory.Register(kTaskTypeEffUnderWater, MakePlain<Task_Eff_UnderWater>);
  factory.Register(kTaskTypeEffWipe, MakeWipe);
  factory.Register(kTaskTypeEffWeather, MakePlain<Task_Eff_Weather>);
  factory.Register(kTaskTypeEffWipeCircle, MakePlain<Task_Eff_WipeCircle>);
  factory.Register(kTaskTypeEffTileRev, MakePlain<Task_Eff_TileRev>);
  factory.Register(kTaskTypeEffHydro, MakePlain<Task_Eff_Hydro>);
}
