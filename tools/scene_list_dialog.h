// Dialog 209 "シーンリスト", the scene list's window: its control ids, its
// private messages and its procedure. The procedure's parameter is the task.
#pragma once

#include "platform/ui/dialog.h"

class qnTaskSceneList;

namespace qn {

inline constexpr int32_t kSceneListDialogId = 209;

// The dialog's own messages (its private numbering, WM_USER + n).
#define QN_SCENE_LIST_DIALOG_MESSAGES(X)                                                     \
  X(kSceneListRefill, pf::UserMessageNumber(10))                                             \
  X(kSceneListFileChosen, pf::UserMessageNumber(11))  /* a double-click in the file list */  \
  X(kSceneListEntryChosen, pf::UserMessageNumber(12)) /* a double-click in the scene list */ \
  X(kSceneListDestroy, pf::UserMessageNumber(13))
PF_DEFINE_WINDOW_MESSAGES(kSceneListDialogMessages, QN_SCENE_LIST_DIALOG_MESSAGES)

inline constexpr int32_t kSceneListFiles = 1158;
inline constexpr int32_t kSceneListRefillButton = 1159;
inline constexpr int32_t kSceneListEntries = 1160;
inline constexpr int32_t kSceneListFilter = 1161;
inline constexpr int32_t kSceneListFileType = 1165;
inline constexpr int32_t kSceneListEntryType = 1166;

pf::INT_PTR SceneListDialogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);

// The scene files of the game ("vls" files of the "scene" category, sorted)
// whose names match the filter (empty: every one) with ".vls" behind it.
std::vector<std::string> ListSceneFiles(const std::string& filter);

}  // namespace qn
