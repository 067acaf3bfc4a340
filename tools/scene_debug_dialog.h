// Dialog 207 "デバッグダイアログ", the scene debug view's window: its control
// ids, private messages and procedure. The procedure's parameter is the task.
#pragma once

#include "platform/ui/dialog.h"

namespace qn {

inline constexpr int32_t kSceneDebugDialogId = 207;

// The dialog's own messages (its private numbering, WM_USER + n).
#define QN_SCENE_DEBUG_DIALOG_MESSAGES(X)                                                                            \
  X(kSceneDebugRedraw, pf::UserMessageNumber(10))       /* lParam: the parts (kSceneDebugPart...) */                 \
  X(kSceneDebugEditVariable, pf::UserMessageNumber(11)) /* lParam: the double-click's point in the variables list */ \
  X(kSceneDebugStringClicked, pf::UserMessageNumber(12))                                                             \
  X(kSceneDebugGraphicsRow, pf::UserMessageNumber(13))  /* lParam -> qnGraphicsParamRecord; sent */                  \
  X(kSceneDebugHistoryAdd, pf::UserMessageNumber(14))   /* lParam -> the line; sent */                               \
  X(kSceneDebugHistoryClear, pf::UserMessageNumber(15)) /* sent */                                                   \
  X(kSceneDebugStackValue, pf::UserMessageNumber(16))   /* lParam: the value; sent */                                \
  X(kSceneDebugDestroy, pf::UserMessageNumber(17))                                                                   \
  X(kSceneDebugMakeColumns, pf::UserMessageNumber(18))
PF_DEFINE_WINDOW_MESSAGES(kSceneDebugDialogMessages, QN_SCENE_DEBUG_DIALOG_MESSAGES)

// The parts a redraw names.
enum : uint32_t {
  kSceneDebugPartSceneName = 1,
  kSceneDebugPartLine = 2,
  kSceneDebugPartVariables = 4,
  kSceneDebugPartStrings = 8,
  kSceneDebugPartTexture = 16,
};

inline constexpr int32_t kSceneDebugSceneName = 1144;
inline constexpr int32_t kSceneDebugVariables = 1148;
inline constexpr int32_t kSceneDebugLine = 1149;
inline constexpr int32_t kSceneDebugDecimal = 1151;
inline constexpr int32_t kSceneDebugHex = 1152;
inline constexpr int32_t kSceneDebugStrings = 1153;
inline constexpr int32_t kSceneDebugGraphics = 1156;
inline constexpr int32_t kSceneDebugHistory = 1157;
inline constexpr int32_t kSceneDebugStack = 1163;
inline constexpr int32_t kSceneDebugTexture = 1167;
inline constexpr int32_t kSceneDebugRefresh = 1168;

pf::INT_PTR SceneDebugDialogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);

}  // namespace qn
