// The main window's private messages (WM_USER + n), as the start-up stages,
// the quit sequence, the game thread's requests and the window hooks of the
// cursor and the movie player use them. Each is named once here; the
// numbers are those the main window has always used.
#pragma once

#include "platform/ui/ui_types.h"

#define QN_MAIN_WINDOW_MESSAGES(X)                                                                   \
  X(kMsgOpenWebPage, 1034)    /* open WEB/url, leaving full screen first */                          \
  X(kMsgSetDisplayMode, 1035) /* start-up stage: window or full screen */                            \
  X(kMsgStartGame, 1036)      /* start-up stage: sound, game thread, archives */                     \
  X(kMsgDebuggerHello, 1037)                                                                         \
  X(kMsgRunGame, 1038) /* start-up stage: show and run the start script */                           \
  X(kMsgQuit, 1040)    /* the quit sequence */                                                       \
  X(kMsgRedrawDesktop, 1041)                                                                         \
  X(kMsgMinimised, 1042) /* camouflage, leave full screen */                                         \
  X(kMsgRestored, 1043)  /* end the camouflage, full screen again */                                 \
  X(kMsgRestoreSound, 1044)                                                                          \
  X(kMsgQuitFromScript, 1075)                                                                        \
  /* Shows (lParam 1) or hides (0) the system cursor; posted so that the */                          \
  /* cursor changes on the user-interface thread (core/input_devices.h). */                          \
  X(kMsgShowCursor, 1076)                                                                            \
  /* Posted when the custom cursor is switched on, so that the window thread */                      \
  /* applies the cursor shape through the hook. lParam carries the shape of */                       \
  /* the moment it was posted; the hook applies the shape set last (graphics/screen.h). */           \
  X(kMsgApplyCursorShape, 1078)                                                                      \
  X(kMsgEnableReturnToTitle, 1124) /* lParam 0 greys the return-to-title command, else enables it */ \
  X(kMsgOpenSettingsSheet, 1125)                                                                     \
  X(kMsgRebuildMenu, 1126) /* the debug-mode flag changed: menu 105 or 104 again */                  \
  /* From the game thread: the start script could not be loaded; the reason */                       \
  /* waits in TakeStartScriptFailure (core/start_script_failure.h). */                               \
  X(kMsgStartScriptNotLoaded, 1127)                                                                  \
  /* The movie player's events are announced with it (sound/movie_player.h). */                      \
  X(kMovieNotifyMessage, 1134)
PF_DEFINE_WINDOW_MESSAGES(kMainWindowMessages, QN_MAIN_WINDOW_MESSAGES)
