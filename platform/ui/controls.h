// The messages and notification codes of dialog controls, with the numbers
// the engine's dialog procedures were written against.
#pragma once

#include "platform/ui/ui_types.h"

namespace pf {

// WM_NOTIFY (wParam = the control id, lParam = the header, which starts a
// larger record for most codes). A dialog procedure answers one by setting
// DWLP_MSGRESULT and returning nonzero.
struct NMHDR {
  HWND hwndFrom = 0;
  uintptr_t idFrom = 0;
  UINT code = 0;
};
inline constexpr UINT NM_CLICK = static_cast<UINT>(-2);
inline constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);

// Buttons, check boxes and radio buttons.
#define PF_BUTTON_MESSAGES(X) \
  X(BM_GETCHECK, 0x00F0)      \
  X(BM_SETCHECK, 0x00F1)      \
  X(BM_CLICK, 0x00F5)
PF_DEFINE_WINDOW_MESSAGES(kButtonWindowMessages, PF_BUTTON_MESSAGES)
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr UINT BN_CLICKED = 0;

// Edit fields.
#define PF_EDIT_MESSAGES(X) \
  X(EM_LINESCROLL, 0x00B6)  \
  X(EM_LIMITTEXT, 0x00C5)   \
  X(EM_SETREADONLY, 0x00CF)
PF_DEFINE_WINDOW_MESSAGES(kEditWindowMessages, PF_EDIT_MESSAGES)
inline constexpr UINT EN_CHANGE = 0x0300;

// List boxes.
#define PF_LIST_BOX_MESSAGES(X)                                                  \
  X(LB_ADDSTRING, 0x0180)                                                        \
  X(LB_INSERTSTRING, 0x0181)                                                     \
  X(LB_DELETESTRING, 0x0182)                                                     \
  X(LB_RESETCONTENT, 0x0184)                                                     \
  X(LB_SETCURSEL, 0x0186)                                                        \
  X(LB_GETCURSEL, 0x0188)                                                        \
  X(LB_GETTEXT, 0x0189)                                                          \
  X(LB_GETTEXTLEN, 0x018A)                                                       \
  X(LB_GETCOUNT, 0x018B)                                                         \
  X(LB_GETITEMDATA, 0x0199)                                                      \
  /* Lists of multiple selection ("multiple" in a template): LB_SETSEL wParam */ \
  /* TRUE or FALSE, lParam the item or -1 for all; LB_GETSEL wParam the item. */ \
  X(LB_SETSEL, 0x0185)                                                           \
  X(LB_GETSEL, 0x0187)                                                           \
  X(LB_GETSELCOUNT, 0x0190)                                                      \
  X(LB_SETITEMDATA, 0x019A)
PF_DEFINE_WINDOW_MESSAGES(kListBoxWindowMessages, PF_LIST_BOX_MESSAGES)
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;
inline constexpr LRESULT LB_ERR = -1;

// Drop-down lists.
#define PF_COMBO_BOX_MESSAGES(X) \
  X(CB_ADDSTRING, 0x0143)        \
  X(CB_DELETESTRING, 0x0144)     \
  X(CB_GETCOUNT, 0x0146)         \
  X(CB_GETCURSEL, 0x0147)        \
  X(CB_GETLBTEXT, 0x0148)        \
  X(CB_GETLBTEXTLEN, 0x0149)     \
  X(CB_INSERTSTRING, 0x014A)     \
  X(CB_RESETCONTENT, 0x014B)     \
  X(CB_FINDSTRING, 0x014C)       \
  X(CB_SETCURSEL, 0x014E)        \
  X(CB_GETITEMDATA, 0x0150)      \
  X(CB_SETITEMDATA, 0x0151)
PF_DEFINE_WINDOW_MESSAGES(kComboBoxWindowMessages, PF_COMBO_BOX_MESSAGES)
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_SELENDOK = 9;
inline constexpr LRESULT CB_ERR = -1;

// Track bars (sliders): WM_HSCROLL tells the dialog of a move.
#define PF_TRACK_BAR_MESSAGES(X)               \
  X(TBM_GETPOS, pf::UserMessageNumber(0))      \
  X(TBM_GETRANGEMIN, pf::UserMessageNumber(1)) \
  X(TBM_GETRANGEMAX, pf::UserMessageNumber(2)) \
  X(TBM_SETPOS, pf::UserMessageNumber(5))      \
  X(TBM_SETRANGE, pf::UserMessageNumber(6))    \
  X(TBM_SETTICFREQ, pf::UserMessageNumber(20))
PF_DEFINE_WINDOW_MESSAGES(kTrackBarWindowMessages, PF_TRACK_BAR_MESSAGES)
inline constexpr UINT TB_THUMBPOSITION = 4;
inline constexpr UINT TB_ENDTRACK = 8;

// Progress bars.
#define PF_PROGRESS_BAR_MESSAGES(X)         \
  X(PBM_SETRANGE, pf::UserMessageNumber(1)) \
  X(PBM_SETPOS, pf::UserMessageNumber(2))
PF_DEFINE_WINDOW_MESSAGES(kProgressBarWindowMessages, PF_PROGRESS_BAR_MESSAGES)

}  // namespace pf
