// The command ids of the main window's menus and accelerators (menus 104 and
// 105, accelerator table 101 of the built-in resources).
#pragma once

#include <cstdint>

inline constexpr uint16_t kCmdShowDebugInfo = 113;  // in no menu; sent by other parts
inline constexpr uint16_t kCmdOnlineManual = 118;
inline constexpr uint16_t kCmdReturnToTitle = 119;
inline constexpr uint16_t kCmdQuitGame = 40002;
inline constexpr uint16_t kCmdFullScreen = 40008;
inline constexpr uint16_t kCmdWindowed = 40009;
inline constexpr uint16_t kCmdVolumeControl = 40011;
inline constexpr uint16_t kCmdToggleFullScreen = 40012;  // Alt+Enter: full screen and back
inline constexpr uint16_t kCmdSystemInfo = 40019;
inline constexpr uint16_t kCmdMinimise = 40021;
inline constexpr uint16_t kCmdSettingsSheet = 40027;
inline constexpr uint16_t kCmdCapture = 40030;
inline constexpr uint16_t kCmdResetMessageWindow = 40034;
inline constexpr uint16_t kCmdOpenSystemReport = 40037;
inline constexpr uint16_t kCmdVersion = 40041;
inline constexpr uint16_t kCmdSaveFolderSetting = 40043;
inline constexpr uint16_t kCmdOpenSaveFolder = 40045;
inline constexpr uint16_t kCmdMessageList = 40047;
inline constexpr uint16_t kCmdSaveAllImages = 40049;  // greyed: does nothing
inline constexpr uint16_t kCmdSceneList = 40052;

// Resource ids.
inline constexpr int32_t kMenuNormal = 104;
inline constexpr int32_t kMenuDebug = 105;
inline constexpr int32_t kMainAccelerators = 101;
inline constexpr int32_t kProgramIcon = 103;
// The plain text document the minimised window shows while disguised.
inline constexpr int32_t kCamouflageIcon = 151;
