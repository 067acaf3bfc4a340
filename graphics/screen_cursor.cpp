// The screen's cursor logic and its hook on the main window's messages.
#include <cstring>

#include "core/input_devices.h"
#include "graphics/screen.h"
#include "platform/ui/cursor_clipboard.h"
#include "platform/ui/message.h"

bool qnScreen::DrawsOwnCursor() const { return custom_cursor_ && renderer_ && renderer_->HasCursorImage(); }

int qnScreen::SetCursorImage(const char* name, int32_t hot_x, int32_t hot_y) {
  if (!active_) return 0;
  if (renderer_) renderer_->SetCursorImage(name, hot_x, hot_y);
  if (!name) {
    custom_cursor_ = false;
    pf::UseColourCursor(window_, false);
    cursor_name_[0] = '\0';
  } else {
    size_t length = strnlen(name, kCursorNameMax);
    std::memcpy(cursor_name_, name, length);
    cursor_name_[length] = '\0';
  }
  cursor_hot_x_ = hot_x;
  cursor_hot_y_ = hot_y;
  return 0;
}

int qnScreen::SetCursor(int shape) {
  if (!active_ || !renderer_) return 0;
  cursor_shape_ = shape;
  if (in_menu_loop_) return 1;
  // Without a picture of its own (none named, or it did not load) the custom
  // cursor is the system one, and hiding it must still work.
  if (DrawsOwnCursor()) {
    renderer_->ShowCursor(shape);
    renderer_->Device()->RepostSetCursor();
  } else if (input_) {
    input_->ShowCursorAsync(shape);
  }
  return 1;
}

int qnScreen::EnableCustomCursor(int flag) {
  custom_cursor_ = flag != 0;
  // The window shows the device's picture while the custom cursor is on and
  // the system arrow otherwise; the window thread applies the shape.
  pf::UseColourCursor(window_, custom_cursor_);
  if (custom_cursor_) pf::PostMessage(window_, kMsgApplyCursorShape, 0, cursor_shape_);
  return 1;
}

pf::LRESULT qnScreen::WindowHook(void* object, pf::HWND, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM) {
  auto* screen = static_cast<qnScreen*>(object);
  qnD3DRenderer* renderer = screen->renderer_.get();
  switch (message) {
    case pf::WM_ACTIVATE: screen->window_active_ = (wParam & 0xFFFF) != 0; return 0;
    case pf::WM_SETCURSOR:
      if (screen->in_menu_loop_ || !screen->DrawsOwnCursor() || !screen->window_active_ || screen->suspended_ ||
          !screen->active_)
        return 0;
      if (renderer) renderer->ShowCursor(screen->cursor_shape_);
      return 1;
    case pf::WM_DISPLAYCHANGE:
      if (screen->custom_cursor_ && renderer) renderer->RequestReset();
      return 0;
    case pf::WM_ENTERMENULOOP:
      screen->in_menu_loop_ = true;
      if (renderer && !screen->DrawsOwnCursor() && screen->cursor_shape_ == 0 && screen->input_)
        screen->input_->ShowCursorAsync(1);
      return 0;
    case pf::WM_EXITMENULOOP:
      screen->in_menu_loop_ = false;
      if (renderer && !screen->DrawsOwnCursor() && screen->cursor_shape_ == 0 && screen->input_)
        screen->input_->ShowCursorAsync(0);
      return 0;
    case kMsgApplyCursorShape:
      // The shape as it stands now, not the one the request was posted with:
      // the game thread may have set another meanwhile (a script that hides
      // the cursor as the game starts, on a busy machine), and the older one
      // would undo it for good.
      if (screen->active_) screen->SetCursor(screen->cursor_shape_.load());
      return 0;
    default: return 0;
  }
}
