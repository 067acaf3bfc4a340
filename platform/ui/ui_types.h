// Types and numbers of the user-interface layer: window handles, message
// parameters and the message, style and key numbers the engine depends on.
// The numbers are those the engine's code and data were written against
// (key bindings store virtual-key codes, private messages start at 1024).
#pragma once

#include <cstdint>

#include "platform/ui/window_message.h"

namespace pf {

// A window handle: a nonzero id; 0 is "no window". A destroyed window's id is
// never handed out again, so a stale handle simply stops being a window.
using HWND = uint32_t;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

using WNDPROC = LRESULT (*)(HWND, WindowMessage, WPARAM, LPARAM);

struct POINT {
  int32_t x = 0;
  int32_t y = 0;
};

struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
};

struct MSG {
  HWND hwnd = 0;
  WindowMessage message{};
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  uint32_t time = 0;
  POINT pt;
};

constexpr uint16_t LOWORD(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t HIWORD(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
// Signed coordinates packed as two 16-bit words, as mouse messages carry them.
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(
      static_cast<int32_t>((static_cast<uint32_t>(hi & 0xFFFF) << 16) | static_cast<uint32_t>(lo & 0xFFFF)));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi) {
  return static_cast<WPARAM>(
      static_cast<uint32_t>((static_cast<uint32_t>(hi & 0xFFFF) << 16) | static_cast<uint32_t>(lo & 0xFFFF)));
}
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(l))); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(l))); }
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<int16_t>(HIWORD(w)); }

// Window messages.
#define PF_SYSTEM_WINDOW_MESSAGES(X)                                              \
  X(WM_NULL, 0x0000)                                                              \
  X(WM_CREATE, 0x0001)                                                            \
  X(WM_DESTROY, 0x0002)                                                           \
  X(WM_SIZE, 0x0005)                                                              \
  X(WM_ACTIVATE, 0x0006)                                                          \
  X(WM_ENABLE, 0x000A)                                                            \
  X(WM_SETTEXT, 0x000C)                                                           \
  X(WM_GETTEXT, 0x000D)                                                           \
  X(WM_GETTEXTLENGTH, 0x000E)                                                     \
  X(WM_PAINT, 0x000F)                                                             \
  X(WM_CLOSE, 0x0010)                                                             \
  X(WM_QUIT, 0x0012)                                                              \
  /* The session ends (logout, a termination signal): wParam nonzero means the */ \
  /* program must end now, without asking the player. */                          \
  X(WM_ENDSESSION, 0x0016)                                                        \
  X(WM_SETCURSOR, 0x0020)                                                         \
  X(WM_NOTIFY, 0x004E)                                                            \
  X(WM_DISPLAYCHANGE, 0x007E)                                                     \
  X(WM_NCDESTROY, 0x0082)                                                         \
  X(WM_KEYDOWN, 0x0100)                                                           \
  X(WM_KEYUP, 0x0101)                                                             \
  X(WM_CHAR, 0x0102)                                                              \
  X(WM_SYSKEYDOWN, 0x0104)                                                        \
  X(WM_SYSKEYUP, 0x0105)                                                          \
  X(WM_INITDIALOG, 0x0110)                                                        \
  X(WM_COMMAND, 0x0111)                                                           \
  X(WM_SYSCOMMAND, 0x0112)                                                        \
  X(WM_TIMER, 0x0113)                                                             \
  X(WM_HSCROLL, 0x0114)                                                           \
  X(WM_VSCROLL, 0x0115)                                                           \
  X(WM_MOUSEMOVE, 0x0200)                                                         \
  X(WM_LBUTTONDOWN, 0x0201)                                                       \
  X(WM_LBUTTONUP, 0x0202)                                                         \
  X(WM_RBUTTONDOWN, 0x0204)                                                       \
  X(WM_RBUTTONUP, 0x0205)                                                         \
  X(WM_MBUTTONDOWN, 0x0207)                                                       \
  X(WM_MBUTTONUP, 0x0208)                                                         \
  X(WM_MOUSEWHEEL, 0x020A)                                                        \
  X(WM_XBUTTONDOWN, 0x020B)                                                       \
  X(WM_XBUTTONUP, 0x020C)                                                         \
  X(WM_ENTERMENULOOP, 0x0211)                                                     \
  X(WM_EXITMENULOOP, 0x0212)                                                      \
  X(MM_JOY1MOVE, 0x03A0)                                                          \
  X(MM_JOY1BUTTONDOWN, 0x03B5)                                                    \
  X(MM_JOY1BUTTONUP, 0x03B7)
PF_DEFINE_WINDOW_MESSAGES(kSystemWindowMessages, PF_SYSTEM_WINDOW_MESSAGES)
// The number of WM_USER + offset, a window class's own message: for the
// lists of those classes (WM_USER and the registered messages' first number
// are in window_message_numbering.h).
constexpr uint32_t UserMessageNumber(uint32_t offset) { return WM_USER + offset; }

// WM_ACTIVATE states.
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
// WM_SYSCOMMAND commands.
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_RESTORE = 0xF120;
inline constexpr WPARAM SC_SCREENSAVE = 0xF140;
// WM_SETCURSOR hit-test code for the client area.
inline constexpr LPARAM HTCLIENT = 1;
// Mouse-message key flags (low word of wParam).
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
inline constexpr WPARAM MK_XBUTTON1 = 0x0020;
inline constexpr WPARAM MK_XBUTTON2 = 0x0040;
inline constexpr int XBUTTON1 = 1;
inline constexpr int XBUTTON2 = 2;
inline constexpr int WHEEL_DELTA = 120;

// Window styles.
inline constexpr uint32_t WS_POPUP = 0x80000000u;
// A window drawn inside another (a dialog's control, an overlay of the main
// window): it has no desktop window of its own.
inline constexpr uint32_t WS_CHILD = 0x40000000u;
inline constexpr uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000u;
inline constexpr uint32_t WS_CAPTION = 0x00C00000u;
inline constexpr uint32_t WS_SYSMENU = 0x00080000u;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000u;
// Class styles.
inline constexpr uint32_t CS_VREDRAW = 0x0001;
inline constexpr uint32_t CS_HREDRAW = 0x0002;

// Window-word indexes.
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int GWLP_WNDPROC = -4;
// Dialog words: the result a dialog procedure gives a message it handled
// (WM_NOTIFY answers go there), and one word for the dialog's own use.
inline constexpr int DWLP_MSGRESULT = 0;
inline constexpr int DWLP_USER = 16;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos flags.
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_FRAMECHANGED = 0x0020;

// GetSystemMetrics indexes.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

// PeekMessage flags.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Message-box types and answers.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_ICONERROR = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONWARNING = 0x0030;
inline constexpr UINT MB_ICONINFORMATION = 0x0040;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Wait results of MsgWaitForMultipleObjects (object i is kWaitObject0 + i;
// the message queue is kWaitObject0 + count).
inline constexpr UINT QS_ALLINPUT = 0x04FF;

// Virtual-key codes the key translation produces and the engine tests for.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;  // Alt
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F10 = 0x79;

}  // namespace pf
