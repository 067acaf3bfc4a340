/*
 * Answers three questions about a task type number: its class name, what its constructor needs
 * beyond the common arguments, and which message sets its effect up. All three are lookups over
 * constant data and keep no state. Two read arrays whose positions follow the type numbering,
 * behind range checks; the third is a switch. An unknown number gives null, 0 or nullopt.
 */
#include "task/task_numbers.h"

namespace {

// The position is the type number, so each gap needs its nullptr: dropping the one at 7 would move
// qnTaskStringPlane from 8 to 7 and shift all later names. A list that is too short still compiles
// and leaves null at the end.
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

// The set-up message of each effect type, from kTaskTypeEffUnderWater to
// kTaskTypeEff2DWipeAlpha3 in order.
constexpr qnTaskMessageType kEffectSetup[kTaskTypeEff2DWipeAlpha3 - kTaskTypeEffUnderWater + 1] = {
    kTaskMsgUnderWaterSetup, kTaskMsgRasterSetup,     kTaskMsgRainDropSetup,        kTaskMsgGlassBreakSetup,
    kTaskMsgWipeSetup,       kTaskMsgWeatherSetup,    kTaskMsgWipeCircleSetup,      kTaskMsgTileRevSetup,
    kTaskMsgHydroSetup,      kTaskMsgEff2DWipeSetup,  kTaskMsgEff2DFadeSetup,       kTaskMsgEff2DWipeAlphaSetup,
    kTaskMsgEff2DWipeSetup,  kTaskMsgEff2DWipe3Setup, kTaskMsgEff2DWipeAlpha3Setup,
};

}  // namespace

// A type added without a case falls to the default and gives 0, the same answer as a number
// without a class, so 0 does not tell whether the type exists.
uint32_t TaskTypeConstructorInputs(int32_t type) {
  switch (type) {
    case kTaskTypeSimplePlane:
    case kTaskTypeButton:
    case kTaskTypeStringPlane:
    case kTaskTypeImageList:
    case kTaskTypeParticle:
    case kTaskTypeEffRaster:
    case kTaskTypeEffRainDrop:
    case kTaskTypeEffGlassBreak:
    case kTaskTypeEffWipe:
    case kTaskTypeEff2DWipe:
    case kTaskTypeEff2DFade:
    case kTaskTypeEff2DWipeAlpha:
    case kTaskTypeEff2DWipe2:
    case kTaskTypeEff2DWipe3:
    case kTaskTypeEff2DWipeAlpha3:
    case kTaskTypeRenderBlur:
    case kTaskTypeRenderMosaic:
    case kTaskTypeRenderShade:
    case kTaskTypeRenderDraw:
    case kTaskTypeRenderWipe:
    case kTaskType3DView:
    case kTaskTypeStringPlane2: return kTaskInputScreen;
    case kTaskTypeNetwork:
    case kTaskTypeSceneList:
    case kTaskTypeMesList: return kTaskInputWindow;
    case kTaskTypeTop:
    case kTaskTypeInput:
    case kTaskTypeSceneDebug: return kTaskInputScreen | kTaskInputWindow;
    case kTaskTypeScript:
    case kTaskTypeFEScript: return kTaskInputScreen | kTaskInputWindow | kTaskInputScriptContext;
    // A bit of its own, 8, and not the screen and window bits together, which would be 3.
    case kTaskTypeChangeWP: return kTaskInputScreenWindow;
    default:  // the base, sound, the remaining effects, scroll, slider, and numbers without a class
      return 0;
  }
}

// A gap such as 7 passes the range check and gets its null from the table.
const char* TaskTypeClassName(int32_t type) {
  if (type < 0 || type > kTaskTypeLast) return nullptr;
  return kClassNames[type];
}

std::optional<qnTaskMessageType> EffectSetupMessageForType(int32_t type) {
  if (type < kTaskTypeEffUnderWater || type > kTaskTypeEff2DWipeAlpha3) return std::nullopt;
  // Type 29 gives index 12, which holds kTaskMsgEff2DWipeSetup, the same message as index 9 for
  // type 26.
  return kEffectSetup[type - kTaskTypeEffUnderWater];
}
