// The up-down control: two arrows that step a number within a range and
// write it into its buddy edit field. The template's up-down takes the edit
// field just before it as its buddy.
#pragma once

#include <cstdint>

#include "platform/ui/controls.h"

namespace pf {

// UDM_SETRANGE: lParam low word the upper end, high word the lower end.
inline constexpr UINT UDM_SETRANGE = WM_USER + 101;
inline constexpr UINT UDM_GETRANGE = WM_USER + 102;
// UDM_SETPOS: lParam the position; UDM_GETPOS returns it in the low word,
// and 1 in the high word when the buddy's text is no number in the range.
inline constexpr UINT UDM_SETPOS = WM_USER + 103;
inline constexpr UINT UDM_GETPOS = WM_USER + 104;
inline constexpr UINT UDM_SETBUDDY = WM_USER + 105;  // wParam the edit field
inline constexpr UINT UDM_GETBUDDY = WM_USER + 106;
inline constexpr UINT UDM_SETRANGE32 = WM_USER + 111;  // wParam lower, lParam upper
inline constexpr UINT UDM_GETRANGE32 = WM_USER + 112;  // wParam, lParam: int32_t* lower, upper
inline constexpr UINT UDM_SETPOS32 = WM_USER + 113;
inline constexpr UINT UDM_GETPOS32 = WM_USER + 114;  // lParam: bool* error, may be null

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
