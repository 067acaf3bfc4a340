#include "task/task_numbers.h"

namespace {

constexpr const char* kClassNames[kTaskTypeLast + 1] = {
    "qnTaskBase",           "qnTaskTop",            "qnTaskSimplePlane",     nullptr,
    nullptr,                nullptr,                "qnTaskButton",          nullptr,
    "qnTaskStringPlane",    nullptr,                nullptr,                 "qnTaskInput",
    "qnTaskScript",         "qnTaskSound",          "qnTaskNetwork",         "qnTaskImageList",
    "qnTaskParticle",       "Task_Eff_UnderWater",  "Task_Eff_Raster",       "Task_Eff_RainDrop",
    "Task_Eff_GlassBreak",  "Task_Eff_Wipe",        "Task_Eff_Weather",      "Task_Eff_WipeCircle",
    "Task_Eff_TileRev",     "Task_Eff_Hydro",       "Task_Eff2D_Wipe",       "Task_Eff2D_Fade",
    "Task_Eff2D_WipeAlpha", "Task_Eff2D_Wipe2",     "Task_Eff2D_Wipe3",      "Task_Eff2D_WipeAlpha3",
    "qnTaskSceneDebug",     "qnTaskSceneList",      "qnTaskFEScript",        "qnTaskRenderBlur",
    "qnTaskRenderMosaic",   "qnTaskRenderShade",    "qnTaskRenderDraw",      "qnTaskRenderWipe",
    "qnTaskCtrlScroll",     "qnTaskCtrlSlider",     "qnTask3DView",          "qnTaskChangeWP",
    "qnTaskMesList",        "qnTaskStringPlane2",
};

// Types 17 to 31 in order.
constexpr int32_t kEffectSetup[15] = {227, 225, 228, 229, 230, 231, 232, 233, 234, 236, 237, 238, 236, 239, 240};

}  // namespace

const char* TaskTypeClassName(int32_t type) {
  if (type < 0 || type > kTaskTypeLast) return nullptr;
  return kClassNames[type];
}

int32_t EffectSetupMessageForType(int32_t type) {
  if (type < kTaskTypeEffUnderWater || type > kTaskTypeEff2DWipeAlpha3) return 0;
  return kEffectSetup[type - kTaskTypeEffUnderWater];
}
