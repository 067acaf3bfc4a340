// The two numberings shared by every subsystem that talks to tasks: the task
// types the factory makes, and the one global numbering of task messages.
// Each number has one meaning everywhere; scripts and saved data use them as
// they stand, so none may be renumbered.
#pragma once

#include <cstdint>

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

// Task messages. Single numbers carry their meaning in the name; ranges owned
// by one class are given by their first and last number, and that class's
// own header (task/<class>_messages.h, script/script_task_messages.h) names
// the numbers inside. A number is named in one place only; a test of the
// suite (tests/source/) fails when it is named twice.
enum qnTaskMessageType : int32_t {
  kTaskMsgFEScriptRequest = 0,  // qnTaskFEScript's internal request
  kTaskMsgCreate = 1,           // target = parent id, p1 = task type, p2 = name; out = new task
  kTaskMsgAddChild = 2,         // p1 = new id, p2 = new task
  kTaskMsgDelete = 3,           // mark for deletion
  kTaskMsgReceiverButton = 4,   // input task to a receiver: p1 = button index, p2 = state
  kTaskMsgReceiverDrag = 5,     // input task to a receiver: pointer dragged
  kTaskMsgReceiverEnter = 6,
  kTaskMsgReceiverLeave = 7,
  kTaskMsgButtonPressed = 8,  // button to its owner
  kTaskMsgButtonReleased = 9,
  kTaskMsgBroadcast = 10,      // p2 = inner message, delivered to the whole subtree
  kTaskMsgBroadcastType = 11,  // p1 = task type, p2 = inner message
  kTaskMsgQueryType = 12,      // out = task type
  kTaskMsgStringPlaneService = 13,
  kTaskMsgSaveSize = 14,   // out = bytes of the save records
  kTaskMsgSaveWrite = 15,  // p1 = bytes available at p2, p2 = destination; out = bytes written
  kTaskMsgIgnored = 16,
  kTaskMsgDisplayChanged = 17,
  kTaskMsgSettingsChanged = 18,
  kTaskMsgResetMessageWindow = 19,
  kTaskMsgReturnToTitle = 20,
  kTaskMsgScriptEvent = 21,
  kTaskMsgQueryIndex = 22,  // out = index
  kTaskMsgGetText = 23,
  kTaskMsgSetText = 24,
  kTaskMsgControlValue = 25,
  kTaskMsgControlHover = 26,
  kTaskMsgSetVariableBlock = 27,  // root: p1 = size, p2 = block
  kTaskMsgIsKnownId = 28,         // root: out = 1 when p1 is a known id
  kTaskMsgInputTaskId = 29,       // root: out = input task id
  kTaskMsgSoundTaskId = 30,       // root: out = sound task id
  kTaskMsgWriteStateFile = 31,    // root: p1 = header value, p2 = file name
  kTaskMsgSetSaveFolder = 32,     // root: p2 = text
  kTaskMsgGetSaveFolder = 33,     // root: p2 = 260-byte buffer
  kTaskMsgStopAllSounds = 34,     // root: sends 169 to the sound task
  kTaskMsgClockHold = 35,         // root: clock hold = p2

  kTaskMsgPlaneFirst = 36,
  kTaskMsgPlaneLast = 77,
  // 78 is the input task's, in task/input_messages.h.
  kTaskMsgButtonFirst = 79,
  kTaskMsgButtonLast = 84,
  kTaskMsgStringPlaneFirst = 85,
  kTaskMsgStringPlaneLast = 107,
  kTaskMsgInputFirst = 109,
  kTaskMsgInputLast = 134,
  kTaskMsgStartScript = 135,  // p2 = script name
  kTaskMsgRunScript = 136,    // p1 = the script task's id, p2 = run mode
  kTaskMsgStopScripts = 137,
  kTaskMsgDebuggerFirst = 138,
  kTaskMsgDebuggerLast = 145,
  kTaskMsgScriptVariableBlock = 146,  // p1 = size, p2 = block
  kTaskMsgScriptControlFirst = 147,
  kTaskMsgScriptControlLast = 153,
  kTaskMsgSoundFirst = 154,
  kTaskMsgSoundLast = 185,
  kTaskMsgNetworkFirst = 186,
  kTaskMsgNetworkLast = 208,
  kTaskMsgScriptEventFirst = 209,
  kTaskMsgScriptEventLast = 218,
  kTaskMsgEffectStart = 219,
  kTaskMsgEffectStop = 220,
  kTaskMsgEffectRunning = 221,  // out = running flag
  kTaskMsgEffectImages = 222,   // p2 = block with replacement image words
  kTaskMsgEffectFinish = 223,
  kTaskMsgUnclaimedBlock = 224,  // a native sends a 64-byte block; no class takes it
  kTaskMsgEffectSetupFirst = 225,
  kTaskMsgRasterSetup = 225,
  kTaskMsgRasterAdjust = 226,
  kTaskMsgUnderWaterSetup = 227,
  kTaskMsgRainDropSetup = 228,
  kTaskMsgGlassBreakSetup = 229,
  kTaskMsgWipeSetup = 230,
  kTaskMsgWeatherSetup = 231,
  kTaskMsgWipeCircleSetup = 232,
  kTaskMsgTileRevSetup = 233,
  kTaskMsgHydroSetup = 234,
  kTaskMsgHydroAdjust = 235,
  kTaskMsgEff2DWipeSetup = 236,  // Task_Eff2D_Wipe and Task_Eff2D_Wipe2
  kTaskMsgEff2DFadeSetup = 237,
  kTaskMsgEff2DWipeAlphaSetup = 238,
  kTaskMsgEff2DWipe3Setup = 239,
  kTaskMsgEff2DWipeAlpha3Setup = 240,
  kTaskMsgEffectSetupLast = 240,
  kTaskMsgImageListFirst = 241,
  kTaskMsgImageListLast = 264,
  kTaskMsgParticleFirst = 265,
  kTaskMsgParticleLast = 272,
  kTaskMsgSceneDebugFirst = 273,
  kTaskMsgSceneDebugLast = 278,
  kTaskMsgSceneList = 279,
  kTaskMsgSceneListShow = 280,
  kTaskMsgScriptRequest = 281,
  kTaskMsgFEScriptFirst = 282,
  kTaskMsgFEScriptLast = 290,
  kTaskMsgScrollFirst = 291,
  kTaskMsgScrollLast = 295,
  kTaskMsgSliderFirst = 296,
  kTaskMsgSliderLast = 301,
  kTaskMsgRenderEnabled = 302,
  kTaskMsgRenderFirst = 303,
  kTaskMsgRenderLast = 313,
  kTaskMsgUnclaimedRender = 314,  // a render native sends it; no render task answers
  kTaskMsg3DFirst = 315,
  // The 3D view's scene state for save data: p2 -> a record of
  // kTask3DSceneStateSize bytes (its first word the size); out = 1 when the
  // view took (341) or filled (342) it.
  kTaskMsg3DRestoreSceneState = 341,
  kTaskMsg3DWriteSceneState = 342,
  kTaskMsg3DLast = 342,
  kTaskMsgMesListFirst = 343,
  kTaskMsgMesListShow = 344,
  kTaskMsgMesListLast = 346,
  kTaskMsgMesListJump = 347,
  kTaskMsgWallpaperCopy = 348,
  kTaskMsgWallpaperIdle = 349,
  kTaskMsgStringPlane2First = 350,
  kTaskMsgStringPlane2Last = 360,
};

// The bytes of the 3D view's scene-state record (messages 341 and 342).
inline constexpr uint32_t kTask3DSceneStateSize = 2084;

// The setup message of an effect task type (17 to 31), the first one where a
// class takes two; 0 for other types. Scripts ask a task its type with
// message 12 and send the number this gives.
int32_t EffectSetupMessageForType(int32_t type);
