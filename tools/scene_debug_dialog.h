// Dialog 207 "デバッグダイアログ", the scene debug view's window: its control
// ids, private messages and procedure. The procedure's parameter is the task.
#pragma once

#include "platform/ui/dialog.h"

namespace qn {

inline constexpr int32_t kSceneDebugDialogId = 207;

// The dialog's own messages (its private numbering, WM_USER + n).
enum : pf::UINT {
  kSceneDebugRedraw = pf::WM_USER + 10,        // lParam: the parts (kSceneDebugPart...)
  kSceneDebugEditVariable = pf::WM_USER + 11,  // lParam: the double-click's point in the variables list
  kSceneDebugStringClicked = pf::WM_USER + 12,
  kSceneDebugGraphicsRow = pf::WM_USER + 13,   // lParam -> qnGraphicsParamRecord; sent
  kSceneDebugHistoryAdd = pf::WM_USER + 14,    // lParam -> the line; sent
  kSceneDebugHistoryClear = pf::WM_USER + 15,  // sent
  kSceneDebugStackValue = pf::WM_USER + 16,    // lParam: the value; sent
  kSceneDebugDestroy = pf::WM_USER + 17,
  kSceneDebugMakeColumns = pf::WM_USER + 18,
};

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

pf::INT_PTR SceneDebugDialogProc(pf::HWND dialog, pf::UINT message, pf::WPARAM wParam, pf::LPARAM lParam);

}  // namespace qn
