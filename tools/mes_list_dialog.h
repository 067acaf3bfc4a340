// Dialog 211 "メッセージリスト", the message list's window: its control ids,
// private messages and procedure. The procedure's parameter is the task.
#pragma once

#include "platform/ui/dialog.h"

namespace qn {

inline constexpr int32_t kMesListDialogId = 211;

// The dialog's own messages (its private numbering, WM_USER + n).
#define QN_MES_LIST_DIALOG_MESSAGES(X)                                                       \
  X(kMesListRebuild, pf::UserMessageNumber(10)) /* read the scene data again and refilter */ \
  X(kMesListDestroy, pf::UserMessageNumber(17))
PF_DEFINE_WINDOW_MESSAGES(kMesListDialogMessages, QN_MES_LIST_DIALOG_MESSAGES)

inline constexpr int32_t kMesListTextFilter = 1163;
inline constexpr int32_t kMesListLines = 1169;
inline constexpr int32_t kMesListSpeakers = 1177;

pf::INT_PTR MesListDialogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);

}  // namespace qn
