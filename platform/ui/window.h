// Windows: classes, creation and destruction, window words, placement and
// visibility, in the shape the engine's window code expects.
//
// A window belongs to the thread that created it: its messages go to that
// thread's queue and only that thread destroys it. The window server (see
// window_server.h) is told of every change and shows the window; without a
// server the windows exist as records only, which is what unit tests use.
// Titles and class names are Shift-JIS (CP932), as the engine holds text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_types.h"

namespace pf {

struct WindowClass {
  std::string name;  // CP932
  WNDPROC procedure = nullptr;
  uint32_t style = 0;
  // Icon and cursor of the class; kept for the server, 0 for none.
  uintptr_t icon = 0;
  uintptr_t cursor = 0;
};

// Returns the class atom (nonzero), or 0 when the name is taken or the class
// has no procedure.
uint16_t RegisterClass(const WindowClass& window_class);
bool UnregisterClass(std::string_view name);

// The class of dialog windows (dialog.h); the window server draws them.
inline constexpr std::string_view kDialogClassName = "#dialog";

// Height of the menu strip that windowed main windows carry above their client
// area. It is part of the window, outside the client rectangle.
inline constexpr int kMenuBarHeight = 20;

struct CreateWindowParams {
  std::string class_name;  // CP932
  std::string title;       // CP932
  uint32_t style = 0;
  uint32_t ex_style = 0;
  RECT window_rect;  // outer rectangle
  HWND owner = 0;
  bool has_menu = false;
  LPARAM create_param = 0;  // lParam of WM_CREATE
};

// Creates the window on the calling thread, hidden unless the style has
// WS_VISIBLE, and sends it WM_CREATE. 0 for an unknown class.
HWND CreateWindow(const CreateWindowParams& params);
// Destroys the window and the windows it owns (those first), sending each
// WM_DESTROY and then WM_NCDESTROY. Only the owning thread may destroy a window.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
// The thread that owns the window (0 for no window).
uint32_t GetWindowThreadId(HWND hwnd);
HWND GetWindowOwner(HWND hwnd);
// The name of the window's class (CP932); false for no window.
bool GetWindowClassName(HWND hwnd, std::string& out);
// The windows the window owns, in creation order.
std::vector<HWND> OwnedWindows(HWND owner);
// Every window without an owner, in creation order.
std::vector<HWND> TopLevelWindows();

// Window words: GWL_STYLE, GWL_EXSTYLE, GWLP_USERDATA, GWLP_WNDPROC (a
// procedure address). Setting returns the previous value.
LPARAM GetWindowLongPtr(HWND hwnd, int index);
LPARAM SetWindowLongPtr(HWND hwnd, int index, LPARAM value);
LRESULT CallWindowProc(WNDPROC procedure, HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam);

bool SetWindowText(HWND hwnd, std::string_view title_cp932);
std::string GetWindowText(HWND hwnd);
// The icon the desktop shows for the window (icon.h handle; 0 the desktop's
// default). A window starts with its class's icon.
bool SetWindowIcon(HWND hwnd, uintptr_t icon);
uintptr_t GetWindowIcon(HWND hwnd);
// Shows the menu strip (windowed main window) or removes it.
bool SetWindowMenuBar(HWND hwnd, bool present);
bool HasWindowMenuBar(HWND hwnd);

bool ShowWindow(HWND hwnd, int command);
bool IsWindowVisible(HWND hwnd);
bool IsIconic(HWND hwnd);
bool SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();

// Outer rectangle in screen coordinates.
bool SetWindowPos(HWND hwnd, int x, int y, int width, int height, uint32_t flags);
bool GetWindowRect(HWND hwnd, RECT& out);
// Client rectangle: (0, 0) to the client size; the menu strip lies outside it.
bool GetClientRect(HWND hwnd, RECT& out);
bool ClientToScreen(HWND hwnd, POINT& point);
// Grows a client rectangle to the outer rectangle of a window with that style.
// Decorations are drawn by the desktop outside the window, so only the menu
// strip adds to it.
bool AdjustWindowRectEx(RECT& rect, uint32_t style, bool has_menu, uint32_t ex_style);
// SM_CXSCREEN / SM_CYSCREEN: the primary display, from the window server, or
// the virtual display while a game mode is set (display_modes.h).
int GetSystemMetrics(int index);

// Marks the window as needing WM_PAINT / clears the mark.
bool InvalidateRect(HWND hwnd);
bool ValidateRect(HWND hwnd);

// Called by the window server when the desktop minimised or restored a window
// the engine did not (see window_server.h). Returns whether the state changed.
bool NoteWindowMinimised(HWND hwnd, bool minimised);
bool NoteWindowForeground(HWND hwnd, bool foreground);

}  // namespace pf
