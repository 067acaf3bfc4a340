#include "task/task_numbers.h"

namespace {

constexpr const char* kClassNames[kTaskTypeLast + 1] = {
    "qnTaskBase",
    "qnTaskTop",
    "qnTaskSimplePlane",
    nullptr,
    nullptr,
    nullptr,
    "qnTaskButton",
    nullptr,
    "qnTaskStringPlane",
    nullptr,
    nullptr,
    "qnTaskInput",
    "qnTaskScript",
    "qnTaskSound",
    "qnTaskNetwork",
    "qnTaskImageList",
    "qnTaskParticle",
    "Task_Eff_UnderWater",
    "Task_Eff_Raster",
    "Task_Eff_RainDrop",
    "Task_Eff_GlassBreak",
    "Task_Eff_Wipe",
    "Task_Eff_Weather",
    "Task_Eff_WipeCircle",
    "Task_Eff_TileRev",
    "Task_Eff_Hydro",
    "Task_Eff2D_Wipe",
    "Task_Eff2D_Fade",
    "Task_Eff2D_WipeAlpha",
    "Task_Eff2D_Wipe2",
    "Task_Eff2D_Wipe3",
    "Task_Eff2D_WipeAlpha3",
    "qnTaskSceneDebug",
    "qnTaskSceneList",
    "qnTaskFEScript",
    "qnTaskRenderBlur",
    "qnTaskRenderMosaic",
    "qnTaskRenderShade",
    "qnTaskRenderDraw",
    "qnTaskRenderWipe",
    "qnTaskCtrlScroll",
    "qnTaskCtrlSlider",
    "qnTask3DView",
    "qnTaskChangeWP",
    "qnTaskMesList",
    "qnTaskStringPlane2",
};

// Types 17 to 31 in order.
constexpr int32_t kEffectSetup[15] = {227, 225, 228, 229, 230, 231, 232, 233, 234, 236, 237, 238, 236, 239, 240};

}  // namespace

uint32_t TaskTypeConstructorInputs(int32_t type) {
  switch (type) {
    case 2:
    case 6:
    case 8:
    case 15:
    case 16:
    case 18:
    case 19:
    case 20:
    case 21:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 42:
    case 45: return kTaskInputScreen;
    case 14:
    case 33:
    case 44: return kTaskInputWindow;
    case 1:
    case 11:
    case 32: return kTaskInputScreen | kTaskInputWindow;
    case 12:
    case 34: return kTaskInputScreen | kTaskInputWindow | kTaskInputScriptContext;
    case 43: return kTaskInputScreenWindow;
    default:  // 0, 13, 17, 22-25, 40, 41 and numbers without a class
      return 0;
  }
}

const char* TaskTypeClassName(int32_t type) {
  if (type < 0 || type > kTaskTypeLast) return nullptr;
  return kClassNames[type];
}

int32_t EffectSetupMessageForType(int32_t type) {
  if (type < kTaskTypeEffUnderWater || type > kTaskTypeEff2DWipeAlpha3) return 0;
  return kEffectSetup[type - kTaskTypeEffUnderWater];
}
