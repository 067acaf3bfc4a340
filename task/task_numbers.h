// The two numberings shared by every subsystem that talks to tasks: the task
// types the factory makes, and the one global numbering of task messages.
// Each number has one meaning everywhere; scripts and saved data use them as
// they stand, so none may be renumbered.
#pragma once

#include <cstdint>
#include <optional>

#include "task/task_message_range.h"
#include "task/task_message_type.h"

// Task types. Numbers without a class (3, 4, 5, 7, 9, 10 and above 45)
// construct nothing.
enum qnTaskType : int32_t {
  kTaskTypeBase = 0,              // qnTaskBase
  kTaskTypeTop = 1,               // qnTaskTop, "BASE TASK"
  kTaskTypeSimplePlane = 2,       // qnTaskSimplePlane, "FE Plane"
  kTaskTypeButton = 6,            // qnTaskButton
  kTaskTypeStringPlane = 8,       // qnTaskStringPlane
  kTaskTypeInput = 11,            // qnTaskInput, "INPUT TASK"
  kTaskTypeScript = 12,           // qnTaskScript, "START SCRIPT", "QNS Script"
  kTaskTypeSound = 13,            // qnTaskSound, "SOUND TASK"
  kTaskTypeNetwork = 14,          // qnTaskNetwork
  kTaskTypeImageList = 15,        // qnTaskImageList
  kTaskTypeParticle = 16,         // qnTaskParticle
  kTaskTypeEffUnderWater = 17,    // Task_Eff_UnderWater
  kTaskTypeEffRaster = 18,        // Task_Eff_Raster
  kTaskTypeEffRainDrop = 19,      // Task_Eff_RainDrop
  kTaskTypeEffGlassBreak = 20,    // Task_Eff_GlassBreak
  kTaskTypeEffWipe = 21,          // Task_Eff_Wipe
  kTaskTypeEffWeather = 22,       // Task_Eff_Weather
  kTaskTypeEffWipeCircle = 23,    // Task_Eff_WipeCircle
  kTaskTypeEffTileRev = 24,       // Task_Eff_TileRev
  kTaskTypeEffHydro = 25,         // Task_Eff_Hydro
  kTaskTypeEff2DWipe = 26,        // Task_Eff2D_Wipe, "FE Wipe"
  kTaskTypeEff2DFade = 27,        // Task_Eff2D_Fade, "FE Draw"
  kTaskTypeEff2DWipeAlpha = 28,   // Task_Eff2D_WipeAlpha, "FE Wipe in", "FE Wipe out"
  kTaskTypeEff2DWipe2 = 29,       // Task_Eff2D_Wipe2
  kTaskTypeEff2DWipe3 = 30,       // Task_Eff2D_Wipe3
  kTaskTypeEff2DWipeAlpha3 = 31,  // Task_Eff2D_WipeAlpha3
  kTaskTypeSceneDebug = 32,       // qnTaskSceneDebug
  kTaskTypeSceneList = 33,        // qnTaskSceneList
  kTaskTypeFEScript = 34,         // qnTaskFEScript, "FE Script"
  kTaskTypeRenderBlur = 35,       // qnTaskRenderBlur
  kTaskTypeRenderMosaic = 36,     // qnTaskRenderMosaic
  kTaskTypeRenderShade = 37,      // qnTaskRenderShade
  kTaskTypeRenderDraw = 38,       // qnTaskRenderDraw
  kTaskTypeRenderWipe = 39,       // qnTaskRenderWipe
  kTaskTypeCtrlScroll = 40,       // qnTaskCtrlScroll, "FE scroll"
  kTaskTypeCtrlSlider = 41,       // qnTaskCtrlSlider, "FE slider"
  kTaskType3DView = 42,           // qnTask3DView
  kTaskTypeChangeWP = 43,         // qnTaskChangeWP
  kTaskTypeMesList = 44,          // qnTaskMesList
  kTaskTypeStringPlane2 = 45,     // qnTaskStringPlane2
  kTaskTypeLast = 45,
};

// The class a task type makes, or null for numbers without a class.
const char* TaskTypeClassName(int32_t type);

// What a task type's constructor receives from the root besides its name, id
// and frame rate (bits of qnTaskConstructorInput); 0 for "nothing more".
enum qnTaskConstructorInput : uint32_t {
  kTaskInputScreen = 1u << 0,
  kTaskInputWindow = 1u << 1,
  // The save folder and the script variable block with its size.
  kTaskInputScriptContext = 1u << 2,
  // The window taken from the screen (the wallpaper task).
  kTaskInputScreenWindow = 1u << 3,
};
uint32_t TaskTypeConstructorInputs(int32_t type);

// Task messages. Single numbers carry their meaning in the name; the ranges
// below the list are owned by one class each, whose own header
// (task/<class>_messages.h, script/script_task_messages.h) names the numbers
// inside. A number is named in one place only: the build refuses one named
// twice (task/task_message_numbering.h).
// X(name, number): each message of the list once; the list makes the constants.
// clang-format off
#define QN_TASK_MESSAGES(X)                                                                                     \
  X(kTaskMsgFEScriptRequest, 0)         /* qnTaskFEScript's internal request */                                 \
  X(kTaskMsgCreate, 1)                  /* target = parent id, p1 = task type, p2 = name; out = new task */     \
  X(kTaskMsgAddChild, 2)                /* p1 = new id, p2 = new task */                                        \
  X(kTaskMsgDelete, 3)                  /* mark for deletion */                                                 \
  X(kTaskMsgReceiverButton, 4)          /* input task to a receiver: p1 = button index, p2 = state */           \
  X(kTaskMsgReceiverDrag, 5)            /* input task to a receiver: pointer dragged */                         \
  X(kTaskMsgReceiverEnter, 6)                                                                                   \
  X(kTaskMsgReceiverLeave, 7)                                                                                   \
  X(kTaskMsgButtonPressed, 8)           /* button to its owner */                                               \
  X(kTaskMsgButtonReleased, 9)                                                                                  \
  X(kTaskMsgBroadcast, 10)              /* p2 = inner message, delivered to the whole subtree */                \
  X(kTaskMsgBroadcastType, 11)          /* p1 = task type, p2 = inner message */                                \
  X(kTaskMsgQueryType, 12)              /* out = task type */                                                   \
  X(kTaskMsgStringPlaneService, 13)                                                                             \
  X(kTaskMsgSaveSize, 14)               /* out = bytes of the save records */                                   \
  X(kTaskMsgSaveWrite, 15)              /* p1 = bytes available at p2, p2 = destination; out = bytes written */ \
  X(kTaskMsgIgnored, 16)                                                                                        \
  X(kTaskMsgDisplayChanged, 17)                                                                                 \
  X(kTaskMsgSettingsChanged, 18)                                                                                \
  X(kTaskMsgResetMessageWindow, 19)                                                                             \
  X(kTaskMsgReturnToTitle, 20)                                                                                  \
  X(kTaskMsgScriptEvent, 21)                                                                                    \
  X(kTaskMsgQueryIndex, 22)             /* out = index */                                                       \
  X(kTaskMsgGetText, 23)                                                                                        \
  X(kTaskMsgSetText, 24)                                                                                        \
  X(kTaskMsgControlValue, 25)                                                                                   \
  X(kTaskMsgControlHover, 26)                                                                                   \
  X(kTaskMsgSetVariableBlock, 27)       /* root: p1 = size, p2 = block */                                       \
  X(kTaskMsgIsKnownId, 28)              /* root: out = 1 when p1 is a known id */                               \
  X(kTaskMsgInputTaskId, 29)            /* root: out = input task id */                                         \
  X(kTaskMsgSoundTaskId, 30)            /* root: out = sound task id */                                         \
  X(kTaskMsgWriteStateFile, 31)         /* root: p1 = header value, p2 = file name */                           \
  X(kTaskMsgSetSaveFolder, 32)          /* root: p2 = text */                                                   \
  X(kTaskMsgGetSaveFolder, 33)          /* root: p2 = 260-byte buffer */                                        \
  X(kTaskMsgStopAllSounds, 34)          /* root: sends 169 to the sound task */                                 \
  X(kTaskMsgClockHold, 35)              /* root: clock hold = p2 */                                             \
  /* 78 is the input task's, in task/input_messages.h. */                                                       \
  X(kTaskMsgStartScript, 135)           /* p2 = script name */                                                  \
  X(kTaskMsgRunScript, 136)             /* p1 = the script task's id, p2 = run mode */                          \
  X(kTaskMsgStopScripts, 137)                                                                                   \
  X(kTaskMsgScriptVariableBlock, 146)   /* p1 = size, p2 = block */                                             \
  X(kTaskMsgEffectStart, 219)                                                                                   \
  X(kTaskMsgEffectStop, 220)                                                                                    \
  X(kTaskMsgEffectRunning, 221)         /* out = running flag */                                                \
  X(kTaskMsgEffectImages, 222)          /* p2 = block with replacement image words */                           \
  X(kTaskMsgEffectFinish, 223)                                                                                  \
  X(kTaskMsgUnclaimedBlock, 224)        /* a native sends a 64-byte block; no class takes it */                 \
  X(kTaskMsgRasterSetup, 225)                                                                                   \
  X(kTaskMsgRasterAdjust, 226)                                                                                  \
  X(kTaskMsgUnderWaterSetup, 227)                                                                               \
  X(kTaskMsgRainDropSetup, 228)                                                                                 \
  X(kTaskMsgGlassBreakSetup, 229)                                                                               \
  X(kTaskMsgWipeSetup, 230)                                                                                     \
  X(kTaskMsgWeatherSetup, 231)                                                                                  \
  X(kTaskMsgWipeCircleSetup, 232)                                                                               \
  X(kTaskMsgTileRevSetup, 233)                                                                                  \
  X(kTaskMsgHydroSetup, 234)                                                                                    \
  X(kTaskMsgHydroAdjust, 235)                                                                                   \
  X(kTaskMsgEff2DWipeSetup, 236)        /* Task_Eff2D_Wipe and Task_Eff2D_Wipe2 */                              \
  X(kTaskMsgEff2DFadeSetup, 237)                                                                                \
  X(kTaskMsgEff2DWipeAlphaSetup, 238)                                                                           \
  X(kTaskMsgEff2DWipe3Setup, 239)                                                                               \
  X(kTaskMsgEff2DWipeAlpha3Setup, 240)                                                                          \
  X(kTaskMsgSceneList, 279)                                                                                     \
  X(kTaskMsgSceneListShow, 280)                                                                                 \
  X(kTaskMsgScriptRequest, 281)                                                                                 \
  X(kTaskMsgRenderEnabled, 302)                                                                                 \
  X(kTaskMsgUnclaimedRender, 314)       /* a render native sends it; no render task answers */                  \
  /* The 3D view's scene state for save data: p2 -> a record of */                                              \
  /* kTask3DSceneStateSize bytes (its first word the size); out = 1 when the */                                 \
  /* view took (341) or filled (342) it. */                                                                     \
  X(kTaskMsg3DRestoreSceneState, 341)                                                                           \
  X(kTaskMsg3DWriteSceneState, 342)                                                                             \
  X(kTaskMsgMesListShow, 344)                                                                                   \
  X(kTaskMsgMesListJump, 347)                                                                                   \
  X(kTaskMsgWallpaperCopy, 348)                                                                                 \
  X(kTaskMsgWallpaperIdle, 349)
// clang-format on
QN_DEFINE_TASK_MESSAGES(kTaskMessages, QN_TASK_MESSAGES)

// The range each class owns, first and last number.
namespace qn {
inline constexpr TaskMessageRange kPlaneMessageRange{36, 77};            // the planes (task/plane_messages.h)
inline constexpr TaskMessageRange kButtonMessageRange{79, 84};           // the buttons
inline constexpr TaskMessageRange kStringPlaneMessageRange{85, 107};     // the string plane
inline constexpr TaskMessageRange kInputMessageRange{109, 134};          // the input task (78 is its too)
inline constexpr TaskMessageRange kDebuggerMessageRange{138, 145};       // the script task's external debugger
inline constexpr TaskMessageRange kScriptControlMessageRange{147, 153};  // the script task's control and queries
inline constexpr TaskMessageRange kSoundMessageRange{154, 185};          // the sound task
inline constexpr TaskMessageRange kNetworkMessageRange{186, 208};        // the network task
inline constexpr TaskMessageRange kScriptEventMessageRange{209, 218};    // the script task's events
inline constexpr TaskMessageRange kEffectSetupMessageRange{225, 240};    // the effect tasks' setups (named above)
inline constexpr TaskMessageRange kImageListMessageRange{241, 264};      // the image list
inline constexpr TaskMessageRange kParticleMessageRange{265, 272};       // the particles
inline constexpr TaskMessageRange kSceneDebugMessageRange{273, 278};     // the scene debugger
inline constexpr TaskMessageRange kFEScriptMessageRange{282, 290};       // the UI script task
inline constexpr TaskMessageRange kScrollMessageRange{291, 295};         // the scroll control
inline constexpr TaskMessageRange kSliderMessageRange{296, 301};         // the slider control
inline constexpr TaskMessageRange kRenderMessageRange{303, 313};         // the render tasks
inline constexpr TaskMessageRange k3DMessageRange{315, 342};             // the 3D view
inline constexpr TaskMessageRange kMesListMessageRange{343, 346};        // the message list
inline constexpr TaskMessageRange kStringPlane2MessageRange{350, 360};   // the second string plane
}  // namespace qn

// The bytes of the 3D view's scene-state record (messages 341 and 342).
inline constexpr uint32_t kTask3DSceneStateSize = 2084;

// The setup message of an effect task type (17 to 31), the first one where a
// class takes two; none for other types. Scripts ask a task its type with
// message 12 and send the message this gives.
std::optional<qnTaskMessageType> EffectSetupMessageForType(int32_t type);
