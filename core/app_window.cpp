/*
 * Ties a window to its qnAppWindow through the window's user data, which MainWindowProc reads back
 * to find the record. A message goes first to the hook registry, where the menu object is hooked
 * too, then to the record's own handling, and last to the default procedure. The flag
 * full_screen_active selects which of the two stored styles applies, and a display change can flip
 * it. Create has to come first, since showing, restyling and menu changes return 0 without a
 * window. Destroying the window posts the quit message that ends RunMessageLoop.
 */
#include "core/app_window.h"

#include <algorithm>
#include <mutex>

#include "core/hook_registry.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace {

// Null until Create has stored the pointer and again once the window is being destroyed, so
// callers must check it.
qnAppWindow* RecordOf(pf::HWND hwnd) {
  return reinterpret_cast<qnAppWindow*>(pf::GetWindowLongPtr(hwnd, pf::GWLP_USERDATA));
}

}  // namespace

uint16_t qnWindowClassRecord::Register(uintptr_t large_icon) {
  pf::WindowClass cls;
  cls.name = name;
  cls.procedure = MainWindowProc;
  cls.style = pf::CS_HREDRAW | pf::CS_VREDRAW;
  cls.icon = large_icon;
  icon = large_icon;
  atom = pf::RegisterClass(cls);
  return atom;
}

void qnWindowClassRecord::Unregister() {
  // The atom doubles as the registered flag, so a failed registration or a second call does
  // nothing here.
  if (atom != 0) pf::UnregisterClass(name);
  atom = 0;
}

qnAppWindow::~qnAppWindow() {
  DeleteInputDevices();
  delete popup_menu;
  popup_menu = nullptr;
  if (window != 0 && pf::IsWindow(window)) {
    pf::SetWindowMenuBar(window, false);
    pf::HWND hwnd = window;
    // The handle and the user data are cleared before DestroyWindow, so a WM_DESTROY sent from it
    // finds no record and posts no quit message.
    window = 0;
    pf::SetWindowLongPtr(hwnd, pf::GWLP_USERDATA, 0);
    pf::DestroyWindow(hwnd);
  }
}

void qnAppWindow::DeleteInputDevices() {
  delete input_devices;
  input_devices = nullptr;
  if (input_devices_copy) *input_devices_copy = nullptr;
}

pf::HWND qnAppWindow::Create(const pf::RECT& rect, qnWindowClassRecord* record, qnWndMenu* menu_object) {
  qnHookRegistry::CreateInstance();
  class_record = record;
  menu = menu_object;
  windowed_style = kWindowedStyle;
  full_screen_style = kFullScreenStyle;
  windowed_ex_style = 0;
  full_screen_ex_style = 0;
  client_width = rect.right;
  client_height = rect.bottom;

  const int screen_width = pf::GetSystemMetrics(pf::SM_CXSCREEN);
  const int screen_height = pf::GetSystemMetrics(pf::SM_CYSCREEN);
  // Full screen is not asked for but deduced: the client size must equal the screen size in both
  // directions.
  full_screen_active = screen_width == client_width && screen_height == client_height ? 1 : 0;

  pf::CreateWindowParams params;
  params.class_name = record ? record->name : std::string("Marrowline2");
  params.title = "qnWindow";
  if (full_screen_active) {
    params.style = full_screen_style;
    params.ex_style = full_screen_ex_style;
    params.window_rect = pf::RECT{rect.left, rect.top, rect.left + client_width, rect.top + client_height};
    params.has_menu = false;
  } else {
    params.style = windowed_style;
    params.ex_style = windowed_ex_style;
    // Centres the client area and ignores rect.left and rect.top: 1280 x 720 on a 1920 x 1080
    // screen starts at (320, 180). The frame and menu bar are then added around it.
    const int x = (screen_width - client_width) / 2;
    const int y = (screen_height - client_height) / 2;
    pf::RECT r{x, y, x + client_width, y + client_height};
    pf::AdjustWindowRectEx(r, windowed_style, menu != nullptr, windowed_ex_style);
    params.window_rect = r;
    params.has_menu = menu != nullptr;
  }
  window = pf::CreateWindow(params);
  if (window == 0) return 0;
  // Set only after CreateWindow has returned, so messages handled during creation find no record
  // and pass to the default procedure.
  pf::SetWindowLongPtr(window, pf::GWLP_USERDATA, reinterpret_cast<pf::LPARAM>(this));
  if (menu) {
    pf::SetMenu(window, menu->menu());
    qnHookRegistry::AddHook(window, menu, &qnWndMenu::Dispatcher);
    popup_menu = new qnPopupMenuWindow(window, menu->menu());
    popup_menu->Create();
  }
  return window;
}

qnInputDevices* qnAppWindow::CreateInputDevices() {
  if (input_devices) return nullptr;
  input_devices = new qnInputDevices(window);
  return input_devices;
}

int qnAppWindow::Show() {
  if (window == 0) return 0;
  pf::ShowWindow(window, pf::SW_SHOW);
  pf::SetForegroundWindow(window);
  return 1;
}

void qnAppWindow::ResizeClient(int width, int height) {
  // The size is kept even without a window. ResizeClient is also called with these same fields to
  // fit the frame again after a style or menu change.
  client_width = width;
  client_height = height;
  if (window == 0) return;
  const bool full = full_screen_active != 0;
  pf::RECT r{0, 0, width, height};
  pf::AdjustWindowRectEx(r, full ? full_screen_style : windowed_style, menu != nullptr && !full,
                         full ? full_screen_ex_style : windowed_ex_style);
  // Only the size of r matters: its corner may be negative once the frame is added, and SWP_NOMOVE
  // keeps the window where it is.
  pf::SetWindowPos(window, 0, 0, r.width(), r.height(), pf::SWP_NOMOVE | pf::SWP_NOZORDER);
}

int qnAppWindow::SetMenuObject(qnWndMenu* menu_object) {
  if (window == 0) return 0;
  if (menu_object) {
    menu = menu_object;
    pf::SetMenu(window, menu->menu());
    if (popup_menu) popup_menu->SetMenu(menu->menu());
    if (!full_screen_active) pf::SetWindowMenuBar(window, true);
    // The menu bar takes its rows from the window, so the outer size is worked out again to keep
    // the client area unchanged.
    ResizeClient(client_width, client_height);
    qnHookRegistry::AddHook(window, menu, &qnWndMenu::Dispatcher);
  } else {
    pf::SetWindowMenuBar(window, false);
    pf::SetMenu(window, 0);
    if (popup_menu) popup_menu->SetMenu(0);
    // The hook is removed while menu still holds the object it was added with.
    if (menu) qnHookRegistry::RemoveHook(window, menu, &qnWndMenu::Dispatcher);
    menu = nullptr;
  }
  return 1;
}

int qnAppWindow::SetWindowedStyle(uint32_t style) {
  if (window == 0) return 0;
  // The style is remembered in either mode but reaches the window only in windowed mode; the
  // switch back from full screen applies it later.
  windowed_style = style;
  if (!full_screen_active) {
    pf::SetWindowLongPtr(window, pf::GWL_STYLE, static_cast<pf::LPARAM>(style));
    pf::SetWindowMenuBar(window, menu != nullptr);
  }
  return 1;
}

int qnAppWindow::SetFullScreenStyle(uint32_t style) {
  if (window == 0) return 0;
  full_screen_style = style;
  if (full_screen_active) {
    pf::SetWindowLongPtr(window, pf::GWL_STYLE, static_cast<pf::LPARAM>(style));
    pf::SetWindowMenuBar(window, false);
  }
  return 1;
}

void qnAppWindow::AddModelessDialog(pf::HWND dialog) {
  std::lock_guard<pf::CriticalSection> lock(dialog_lock);
  modeless_dialogs.push_back(dialog);
}

int qnAppWindow::RunMessageLoop() {
  for (;;) {
    if (settings_event) {
      pf::Waitable* objects[1] = {settings_event};
      // A signalled settings event runs the callback and waits again; any other result means there
      // may be messages to drain.
      if (pf::MsgWaitForMultipleObjects(objects, pf::kInfinite) == pf::kWaitObject0) {
        if (settings_callback) settings_callback(settings_user);
        continue;
      }
    } else {
      // Nothing else to watch: sleep until a message comes instead of polling.
      pf::WaitMessage();
    }
    pf::MSG msg;
    // Empties the queue before the next wait, so a settings event raised meanwhile is served
    // afterwards. Peeking leaves the message for GetMessage, whose false result marks the quit
    // message and its exit code.
    while (pf::PeekMessage(msg, pf::PM_NOREMOVE)) {
      if (!pf::GetMessage(msg)) return static_cast<int>(msg.wParam);
      if (accelerators && pf::TranslateAccelerator(window, *accelerators, msg)) continue;
      bool taken = false;
      {
        std::lock_guard<pf::CriticalSection> lock(dialog_lock);
        for (auto it = modeless_dialogs.begin(); it != modeless_dialogs.end();) {
          // Closed dialogs are dropped here as the list is walked, so nobody has to unregister
          // them.
          if (!pf::IsWindow(*it)) {
            it = modeless_dialogs.erase(it);
            continue;
          }
          if (pf::IsDialogMessage(*it, msg)) {
            taken = true;
            break;
          }
          ++it;
        }
      }
      if (!taken) {
        pf::TranslateMessage(msg);
        pf::DispatchMessage(msg);
      }
    }
  }
}

pf::LRESULT qnAppWindow::HandleOwnMessage(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM, pf::LPARAM lParam,
                                          bool& handled) {
  handled = false;
  if (hwnd != window) return 0;
  if (message == pf::WM_DESTROY) {
    handled = true;
    pf::PostQuitMessage(0);
    DeleteInputDevices();
    // With window at 0 the destructor will not destroy it a second time.
    window = 0;
    pf::SetWindowLongPtr(hwnd, pf::GWLP_USERDATA, 0);
    return 0;
  }
  if (message == pf::WM_DISPLAYCHANGE) {
    handled = true;
    // With equal styles there is no mode to switch between, so the change is swallowed.
    if (windowed_style == full_screen_style) return 0;
    // The new screen size is packed as height above width: 0x02D00500 gives 1280 x 720.
    const int width = pf::LOWORD(static_cast<uintptr_t>(lParam));
    const int height = pf::HIWORD(static_cast<uintptr_t>(lParam));
    const bool game_size = width == client_width && height == client_height;
    if (game_size && !full_screen_active) {
      // The flag must change before the style setter runs, because the setter touches the window
      // only when its own mode is active.
      full_screen_active = 1;
      SetFullScreenStyle(full_screen_style);
      pf::SetWindowPos(hwnd, 0, 0, client_width, client_height, pf::SWP_NOZORDER);
    } else if (!game_size && full_screen_active) {
      full_screen_active = 0;
      SetWindowedStyle(windowed_style);
      ResizeClient(client_width, client_height);
      if (popup_menu) popup_menu->Show(false);
      popup_shown = 0;
    }
    if (!pf::IsIconic(hwnd)) Show();
    return 0;
  }
  return 0;
}

void qnAppWindow::TrackPopupMenu(pf::LPARAM point) {
  if (!full_screen_active || !popup_menu) return;
  const int y = pf::GET_Y_LPARAM(point);
  pf::RECT popup_at;
  // With a popup 24 rows high, y = 0 shows it, 1 to 23 change nothing, and 24 hides it.
  const int popup_rows = pf::GetWindowRect(popup_menu->window(), popup_at) ? popup_at.height() : pf::kMenuBarHeight;
  if (!popup_shown && y == 0) {
    popup_menu->Show(true);
    popup_shown = 1;
  } else if (popup_shown && y >= popup_rows) {
    popup_menu->Show(false);
    popup_shown = 0;
  }
}

pf::LRESULT MainWindowProc(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) {
  if (qnHookRegistry::Instance()) {
    if (const pf::LRESULT taken = qnHookRegistry::Dispatch(hwnd, message, wParam, lParam)) {
      // The window layer asks before the desktop's screen saver may start and
      // reads a nonzero answer as the refusal; everything else ends at 0.
      const bool screen_saver = message == pf::WM_SYSCOMMAND && (wParam & 0xFFF0) == pf::SC_SCREENSAVE;
      return screen_saver ? taken : 0;
    }
  }
  if (qnAppWindow* record = RecordOf(hwnd)) {
    // Tracking does not consume the move, which continues to the default procedure.
    if (message == pf::WM_MOUSEMOVE && hwnd == record->window) record->TrackPopupMenu(lParam);
    bool handled = false;
    const pf::LRESULT result = record->HandleOwnMessage(hwnd, message, wParam, lParam, handled);
    if (handled) return result;
  }
  return pf::DefWindowProc(hwnd, message, wParam, lParam);
}

qnInputDevices* GetWindowInputDevices(pf::HWND hwnd) {
  qnAppWindow* record = RecordOf(hwnd);
  return record ? record->input_devices : nullptr;
}
