// Tooltips: a tooltip window holds texts for controls of a dialog; the view
// shows a control's text while the pointer rests on it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui/controls.h"

namespace pf {

inline constexpr std::string_view TOOLTIPS_CLASS = "tooltips_class32";
inline constexpr uint32_t TTS_ALWAYSTIP = 0x01;
inline constexpr uint32_t TTS_NOPREFIX = 0x02;

#define PF_TOOLTIP_MESSAGES(X)                                                        \
  X(TTM_ACTIVATE, pf::UserMessageNumber(1))                                           \
  X(TTM_ADDTOOL, pf::UserMessageNumber(4)) /* lParam TOOLINFO*; TRUE when added */    \
  X(TTM_DELTOOL, pf::UserMessageNumber(5))                                            \
  X(TTM_UPDATETIPTEXT, pf::UserMessageNumber(12))                                     \
  X(TTM_GETTOOLCOUNT, pf::UserMessageNumber(13))                                      \
  X(TTM_SETMAXTIPWIDTH, pf::UserMessageNumber(24)) /* lParam pixels; the old width */ \
  X(TTM_GETMAXTIPWIDTH, pf::UserMessageNumber(25))
PF_DEFINE_WINDOW_MESSAGES(kTooltipWindowMessages, PF_TOOLTIP_MESSAGES)

// Only tools that are controls (uId the control's window) are kept.
inline constexpr UINT TTF_IDISHWND = 0x0001;
inline constexpr UINT TTF_SUBCLASS = 0x0010;

struct TOOLINFO {
  UINT uFlags = 0;
  HWND hwnd = 0;                   // the dialog holding the control
  uintptr_t uId = 0;               // the control
  const char* lpszText = nullptr;  // CP932
};

// A tooltip window for the dialog's controls (WS_CHILD of the dialog, so it
// needs no desktop window); destroyed with the dialog.
HWND CreateToolTip(HWND dialog, uint32_t style);

}  // namespace pf
