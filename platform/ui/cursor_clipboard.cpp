/*
 * Passes cursor and clipboard requests to the current window server, converting clipboard text
 * between CP932 and UTF-8 on the way. Without a server, the calls do nothing or return false or an
 * empty string, though the display count still changes.
 */
#include "platform/ui/cursor_clipboard.h"

#include <mutex>

#include "platform/os/text_codec.h"
#include "platform/ui/window.h"
#include "platform/ui/window_server.h"

namespace pf {

namespace {
std::mutex g_cursor_mutex;
int g_display_count = 0;
}  // namespace

int ShowCursor(bool show) {
  std::lock_guard<std::mutex> lock(g_cursor_mutex);
  const bool was_visible = g_display_count >= 0;
  g_display_count += show ? 1 : -1;
  const bool visible = g_display_count >= 0;
  // Only crossing between -1 and 0 reaches the server: from 0, one hide gives -1 and hides the
  // cursor, a second gives -2 and sends nothing.
  if (visible != was_visible) {
    if (WindowServer* server = CurrentWindowServer()) server->SetCursorVisible(visible);
  }
  return g_display_count;
}

void UseColourCursor(HWND hwnd, bool use) {
  if (WindowServer* server = CurrentWindowServer()) server->UseWindowCursor(hwnd, use);
}

bool SetClientCursorPos(HWND hwnd, int x, int y) {
  WindowServer* server = CurrentWindowServer();
  if (!server || !IsWindow(hwnd)) return false;
  server->WarpMouse(hwnd, x, y);
  return true;
}

bool SetClipboardText(std::string_view text_cp932) {
  WindowServer* server = CurrentWindowServer();
  return server && server->SetClipboardText(SjisToUtf8Lossy(text_cp932));
}

std::string GetClipboardText() {
  WindowServer* server = CurrentWindowServer();
  return server ? Utf8ToSjisLossy(server->GetClipboardText()) : std::string();
}

}  // namespace pf
