// The main window's private messages (WM_USER + n), as the start-up stages,
// the quit sequence, the game thread's requests and the window hooks of the
// cursor and the movie player use them. Each is named once here; the
// numbers are those the main window has always used.
#pragma once

#include "platform/ui/ui_types.h"

#define QN_MAIN_WINDOW_MESSAGES(X)                                                                        \
  X(kMsgOpenWebPage, pf::UserMessageNumber(10))    /* open WEB/url, leaving full screen first */          \
  X(kMsgSetDisplayMode, pf::UserMessageNumber(11)) /* start-up stage: window or full screen */            \
  X(kMsgStartGame, pf::UserMessageNumber(12))      /* start-up stage: sound, game thread, archives */     \
  X(kMsgDebuggerHello, pf::UserMessageNumber(13))                                                         \
  X(kMsgRunGame, pf::UserMessageNumber(14)) /* start-up stage: show and run the start script */           \
  X(kMsgQuit, pf::UserMessageNumber(16))    /* the quit sequence */                                       \
  X(kMsgRedrawDesktop, pf::UserMessageNumber(17))                                                         \
  X(kMsgMinimised, pf::UserMessageNumber(18)) /* camouflage, leave full screen */                         \
  X(kMsgRestored, pf::UserMessageNumber(19))  /* end the camouflage, full screen again */                 \
  X(kMsgRestoreSound, pf::UserMessageNumber(20))                                                          \
  X(kMsgQuitFromScript, pf::UserMessageNumber(51))                                                        \
  /* Shows (lParam 1) or hides (0) the system cursor; posted so that the */                               \
  /* cursor changes on the user-interface thread (core/input_devices.h). */                               \
  X(kMsgShowCursor, pf::UserMessageNumber(52))                                                            \
  /* Posted when the custom cursor is switched on, so that the window thread */                           \
  /* applies the cursor shape through the hook. lParam carries the shape of */                            \
  /* the moment it was posted; the hook applies the shape set last (graphics/screen.h). */                \
  X(kMsgApplyCursorShape, pf::UserMessageNumber(54))                                                      \
  /* lParam 0 greys the return-to-title command, else enables it. */                                      \
  X(kMsgEnableReturnToTitle, pf::UserMessageNumber(100))                                                  \
  X(kMsgOpenSettingsSheet, pf::UserMessageNumber(101))                                                    \
  X(kMsgRebuildMenu, pf::UserMessageNumber(102)) /* the debug-mode flag changed: menu 105 or 104 again */ \
  /* From the game thread: the start script could not be loaded; the reason */                            \
  /* waits in TakeStartScriptFailure (core/start_script_failure.h). */                                    \
  X(kMsgStartScriptNotLoaded, pf::UserMessageNumber(103))                                                 \
  /* The movie player's events are announced with it (sound/movie_player.h). */                           \
  X(kMovieNotifyMessage, pf::UserMessageNumber(110))
PF_DEFINE_WINDOW_MESSAGES(kMainWindowMessages, QN_MAIN_WINDOW_MESSAGES)
