// The tab control: a row of tabs, one of them selected.
#pragma once

#include <cstdint>

#include "platform/ui/controls.h"

namespace pf {

inline constexpr UINT TCM_FIRST = 0x1300;
#define PF_TAB_MESSAGES(X)             \
  X(TCM_GETITEMCOUNT, TCM_FIRST + 4)   \
  X(TCM_GETITEM, TCM_FIRST + 5)        \
  X(TCM_SETITEM, TCM_FIRST + 6)        \
  X(TCM_INSERTITEM, TCM_FIRST + 7)     \
  X(TCM_DELETEITEM, TCM_FIRST + 8)     \
  X(TCM_DELETEALLITEMS, TCM_FIRST + 9) \
  X(TCM_GETCURSEL, TCM_FIRST + 11)     \
  X(TCM_SETCURSEL, TCM_FIRST + 12)
PF_DEFINE_WINDOW_MESSAGES(kTabWindowMessages, PF_TAB_MESSAGES)

inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_PARAM = 0x0008;

struct TCITEM {
  UINT mask = 0;
  char* pszText = nullptr;  // CP932
  int32_t cchTextMax = 0;
  LPARAM lParam = 0;
};

// A player's click on another tab: TCN_SELCHANGING first (answering nonzero
// keeps the old tab), then TCN_SELCHANGE once it is selected.
inline constexpr UINT TCN_FIRST = static_cast<UINT>(-550);
inline constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
inline constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

}  // namespace pf
