// The tree control: items under items, expanded or collapsed, one of them
// selected. An item handle is a number that is never handed out again.
#pragma once

#include <cstdint>

#include "platform/ui/controls.h"

namespace pf {

using HTREEITEM = intptr_t;
inline constexpr HTREEITEM TVI_ROOT = -0x10000;
inline constexpr HTREEITEM TVI_FIRST = -0x0FFFF;
inline constexpr HTREEITEM TVI_LAST = -0x0FFFE;
inline constexpr HTREEITEM TVI_SORT = -0x0FFFD;

inline constexpr UINT TV_FIRST = 0x1100;
#define PF_TREE_VIEW_MESSAGES(X)                                                            \
  X(TVM_INSERTITEM, TV_FIRST + 0) /* lParam TVINSERTSTRUCT*; the new item (0 on failure) */ \
  X(TVM_DELETEITEM, TV_FIRST + 1) /* lParam the item (TVI_ROOT: all) */                     \
  X(TVM_EXPAND, TV_FIRST + 2)     /* wParam TVE_*, lParam the item */                       \
  X(TVM_GETCOUNT, TV_FIRST + 5)                                                             \
  X(TVM_GETNEXTITEM, TV_FIRST + 10) /* wParam TVGN_*, lParam the item */                    \
  X(TVM_SELECTITEM, TV_FIRST + 11)  /* wParam TVGN_CARET, lParam the item (0: none) */      \
  X(TVM_GETITEM, TV_FIRST + 12)                                                             \
  X(TVM_SETITEM, TV_FIRST + 13)
PF_DEFINE_WINDOW_MESSAGES(kTreeViewWindowMessages, PF_TREE_VIEW_MESSAGES)

inline constexpr UINT TVIF_TEXT = 0x0001;
inline constexpr UINT TVIF_PARAM = 0x0004;
inline constexpr UINT TVIF_STATE = 0x0008;
inline constexpr UINT TVIF_HANDLE = 0x0010;
inline constexpr UINT TVIF_CHILDREN = 0x0040;
inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_EXPANDED = 0x0020;

inline constexpr UINT TVE_COLLAPSE = 0x0001;
inline constexpr UINT TVE_EXPAND = 0x0002;
inline constexpr UINT TVE_TOGGLE = 0x0003;

inline constexpr UINT TVGN_ROOT = 0x0000;
inline constexpr UINT TVGN_NEXT = 0x0001;
inline constexpr UINT TVGN_PREVIOUS = 0x0002;
inline constexpr UINT TVGN_PARENT = 0x0003;
inline constexpr UINT TVGN_CHILD = 0x0004;
inline constexpr UINT TVGN_CARET = 0x0009;

struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  char* pszText = nullptr;  // CP932
  int32_t cchTextMax = 0;
  int32_t cChildren = 0;  // 1: shows an expand box before its children come
  LPARAM lParam = 0;
};

struct TVINSERTSTRUCT {
  HTREEITEM hParent = TVI_ROOT;
  HTREEITEM hInsertAfter = TVI_LAST;
  TVITEM item;
};

// A player's selection: TVN_SELCHANGING first (answering nonzero keeps the
// old one), then TVN_SELCHANGED. A player's expand box: TVN_ITEMEXPANDING
// (nonzero keeps it as it is), then TVN_ITEMEXPANDED. A double click selects
// and then sends NM_DBLCLK.
inline constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
inline constexpr UINT TVN_SELCHANGING = TVN_FIRST - 1;
inline constexpr UINT TVN_SELCHANGED = TVN_FIRST - 2;
inline constexpr UINT TVN_ITEMEXPANDING = TVN_FIRST - 5;
inline constexpr UINT TVN_ITEMEXPANDED = TVN_FIRST - 6;
inline constexpr UINT TVC_UNKNOWN = 0;
inline constexpr UINT TVC_BYMOUSE = 1;

struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;  // TVC_* or, for expansion, TVE_*
  TVITEM itemOld;
  TVITEM itemNew;
};

}  // namespace pf
