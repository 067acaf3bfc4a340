// The up-down control: two arrows that step a number within a range and
// write it into its buddy edit field. The template's up-down takes the edit
// field just before it as its buddy.
#pragma once

#include <cstdint>

#include "platform/ui/controls.h"

namespace pf {

// UDM_SETRANGE: lParam low word the upper end, high word the lower end.
#define PF_UP_DOWN_MESSAGES(X)                                                              \
  X(UDM_SETRANGE, pf::UserMessageNumber(101))                                               \
  X(UDM_GETRANGE, pf::UserMessageNumber(102))                                               \
  /* UDM_SETPOS: lParam the position; UDM_GETPOS returns it in the low word, */             \
  /* and 1 in the high word when the buddy's text is no number in the range. */             \
  X(UDM_SETPOS, pf::UserMessageNumber(103))                                                 \
  X(UDM_GETPOS, pf::UserMessageNumber(104))                                                 \
  X(UDM_SETBUDDY, pf::UserMessageNumber(105)) /* wParam the edit field */                   \
  X(UDM_GETBUDDY, pf::UserMessageNumber(106))                                               \
  X(UDM_SETRANGE32, pf::UserMessageNumber(111)) /* wParam lower, lParam upper */            \
  X(UDM_GETRANGE32, pf::UserMessageNumber(112)) /* wParam, lParam: int32_t* lower, upper */ \
  X(UDM_SETPOS32, pf::UserMessageNumber(113))                                               \
  X(UDM_GETPOS32, pf::UserMessageNumber(114)) /* lParam: bool* error, may be null */
PF_DEFINE_WINDOW_MESSAGES(kUpDownWindowMessages, PF_UP_DOWN_MESSAGES)

// Sent before a step: the procedure may change iDelta, or refuse the step by
// answering nonzero. Then the position moves, the buddy shows it, and
// WM_VSCROLL tells of the new position (SB_THUMBPOSITION, then SB_ENDSCROLL).
inline constexpr UINT UDN_FIRST = static_cast<UINT>(-721);
inline constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;
inline constexpr UINT SB_THUMBPOSITION = 4;
inline constexpr UINT SB_ENDSCROLL = 8;

struct NMUPDOWN {
  NMHDR hdr;
  int32_t iPos = 0;
  int32_t iDelta = 0;
};

}  // namespace pf
