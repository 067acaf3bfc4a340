// The main window's private messages (WM_USER + n), as the start-up stages,
// the quit sequence and the game thread's requests use them.
#pragma once

#include "platform/ui/ui_types.h"

inline constexpr pf::UINT kMsgOpenWebPage = 1034;     // open WEB/url, leaving full screen first
inline constexpr pf::UINT kMsgSetDisplayMode = 1035;  // start-up stage: window or full screen
inline constexpr pf::UINT kMsgStartGame = 1036;       // start-up stage: sound, game thread, archives
inline constexpr pf::UINT kMsgDebuggerHello = 1037;
inline constexpr pf::UINT kMsgRunGame = 1038;  // start-up stage: show and run the start script
inline constexpr pf::UINT kMsgQuit = 1040;     // the quit sequence
inline constexpr pf::UINT kMsgRedrawDesktop = 1041;
inline constexpr pf::UINT kMsgMinimised = 1042;  // camouflage, leave full screen
inline constexpr pf::UINT kMsgRestored = 1043;   // end the camouflage, full screen again
inline constexpr pf::UINT kMsgRestoreSound = 1044;
inline constexpr pf::UINT kMsgQuitFromScript = 1075;
inline constexpr pf::UINT kMsgEnableReturnToTitle =
    1124;  // lParam 0 greys the return-to-title command, else enables it
inline constexpr pf::UINT kMsgOpenSettingsSheet = 1125;
inline constexpr pf::UINT kMsgRebuildMenu = 1126;  // the debug-mode flag changed: menu 105 or 104 again
// From the game thread: the start script could not be loaded; the reason
// waits in TakeStartScriptFailure (core/start_script_failure.h).
inline constexpr pf::UINT kMsgStartScriptNotLoaded = 1127;
