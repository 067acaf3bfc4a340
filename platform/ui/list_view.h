// The list view in report mode: columns with titles and widths, rows of
// cells (the item's text and its sub-items), selection, and the
// notifications a player's clicks give.
#pragma once

#include <cstdint>

#include "platform/ui/controls.h"

namespace pf {

inline constexpr UINT LVM_FIRST = 0x1000;
#define PF_LIST_VIEW_MESSAGES(X)        \
  X(LVM_GETITEMCOUNT, LVM_FIRST + 4)    \
  X(LVM_GETITEM, LVM_FIRST + 5)         \
  X(LVM_SETITEM, LVM_FIRST + 6)         \
  X(LVM_INSERTITEM, LVM_FIRST + 7)      \
  X(LVM_DELETEITEM, LVM_FIRST + 8)      \
  X(LVM_DELETEALLITEMS, LVM_FIRST + 9)  \
  X(LVM_GETNEXTITEM, LVM_FIRST + 12)    \
  X(LVM_FINDITEM, LVM_FIRST + 13)       \
  X(LVM_HITTEST, LVM_FIRST + 18)        \
  X(LVM_ENSUREVISIBLE, LVM_FIRST + 19)  \
  X(LVM_SCROLL, LVM_FIRST + 20)         \
  X(LVM_GETCOLUMN, LVM_FIRST + 25)      \
  X(LVM_INSERTCOLUMN, LVM_FIRST + 27)   \
  X(LVM_DELETECOLUMN, LVM_FIRST + 28)   \
  X(LVM_GETCOLUMNWIDTH, LVM_FIRST + 29) \
  X(LVM_SETCOLUMNWIDTH, LVM_FIRST + 30) \
  X(LVM_GETTOPINDEX, LVM_FIRST + 39)    \
  X(LVM_SETITEMSTATE, LVM_FIRST + 43)   \
  X(LVM_GETITEMSTATE, LVM_FIRST + 44)   \
  X(LVM_GETITEMTEXT, LVM_FIRST + 45)    \
  X(LVM_SETITEMTEXT, LVM_FIRST + 46)    \
  X(LVM_GETSELECTEDCOUNT, LVM_FIRST + 50)
PF_DEFINE_WINDOW_MESSAGES(kListViewWindowMessages, PF_LIST_VIEW_MESSAGES)

inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_PARAM = 0x0004;
inline constexpr UINT LVIF_STATE = 0x0008;
inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;

struct LVITEM {
  UINT mask = 0;
  int32_t iItem = 0;
  int32_t iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  char* pszText = nullptr;  // CP932; a buffer of cchTextMax bytes when reading
  int32_t cchTextMax = 0;
  LPARAM lParam = 0;
};

inline constexpr UINT LVCF_FMT = 0x0001;
inline constexpr UINT LVCF_WIDTH = 0x0002;
inline constexpr UINT LVCF_TEXT = 0x0004;
inline constexpr int32_t LVCFMT_LEFT = 0;
inline constexpr int32_t LVCFMT_RIGHT = 1;

struct LVCOLUMN {
  UINT mask = 0;
  int32_t fmt = LVCFMT_LEFT;
  int32_t cx = 0;  // pixels
  char* pszText = nullptr;
  int32_t cchTextMax = 0;
};

inline constexpr UINT LVFI_PARAM = 0x0001;
inline constexpr UINT LVFI_STRING = 0x0002;
inline constexpr UINT LVFI_PARTIAL = 0x0008;

struct LVFINDINFO {
  UINT flags = 0;
  const char* psz = nullptr;
  LPARAM lParam = 0;
};

inline constexpr UINT LVNI_ALL = 0x0000;
inline constexpr UINT LVNI_FOCUSED = 0x0001;
inline constexpr UINT LVNI_SELECTED = 0x0002;

inline constexpr UINT LVHT_NOWHERE = 0x0001;
inline constexpr UINT LVHT_ONITEMLABEL = 0x0004;

struct LVHITTESTINFO {
  POINT pt;  // in the control's client area
  UINT flags = 0;
  int32_t iItem = -1;
  int32_t iSubItem = 0;
};

// Rows have one height under a header strip; the view draws them so, and
// hit tests and scrolling count with the same numbers.
inline constexpr int32_t kListViewHeaderHeight = 20;
inline constexpr int32_t kListViewRowHeight = 16;

inline constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
inline constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;

// LVN_ITEMCHANGED, NM_CLICK and NM_DBLCLK of a list view.
struct NMLISTVIEW {
  NMHDR hdr;
  int32_t iItem = -1;
  int32_t iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
};

}  // namespace pf
