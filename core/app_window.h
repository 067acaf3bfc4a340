// The engine's one top-level window: its class, the record that describes it,
// its creation centred with a client area of the game's size, the switch
// between the windowed and the full-screen style, and the message loop of the
// user-interface thread, which also watches the settings event and feeds
// modeless dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/input_devices.h"
#include "core/popup_menu_window.h"
#include "core/wnd_menu.h"
#include "platform/os/sync.h"
#include "platform/ui/accelerator.h"
#include "platform/ui/ui_types.h"

// The window class "Marrowline2"; unregistered at exit when registered.
struct qnWindowClassRecord {
  std::string name = "Marrowline2";
  uint16_t atom = 0;
  uintptr_t icon = 0;

  // Registers the class with the main window procedure; the atom (0 on failure).
  uint16_t Register(uintptr_t large_icon);
  void Unregister();
};

class qnAppWindow {
 public:
  static constexpr uint32_t kWindowedStyle = pf::WS_CAPTION | pf::WS_SYSMENU | pf::WS_MINIMIZEBOX;
  static constexpr uint32_t kFullScreenStyle = pf::WS_POPUP | pf::WS_SYSMENU | pf::WS_MINIMIZEBOX;

  qnAppWindow() = default;
  // Deletes the input devices, removes the menu and destroys the window when
  // it still exists.
  ~qnAppWindow();
  qnAppWindow(const qnAppWindow&) = delete;
  qnAppWindow& operator=(const qnAppWindow&) = delete;

  // rect: x, y, client width and client height (right and bottom hold the size).
  pf::HWND Create(const pf::RECT& rect, qnWindowClassRecord* class_record, qnWndMenu* menu);
  // The new input devices, or null when they exist already.
  qnInputDevices* CreateInputDevices();
  int Show();
  void ResizeClient(int width, int height);
  int SetMenuObject(qnWndMenu* menu);
  int SetWindowedStyle(uint32_t style);
  int SetFullScreenStyle(uint32_t style);
  void AddModelessDialog(pf::HWND dialog);
  int RunMessageLoop();

  // The window procedure's own handling of a message for this record's window.
  pf::LRESULT HandleOwnMessage(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam,
                               bool& handled);
  // A pointer move over the full-screen window: the top row brings the popup
  // menu, a move below the popup's rows takes it away. The shown popup
  // covers those rows, so a move there that still reaches this window came
  // before the popup took the pointer (the bar learns of the pointer a frame
  // late, or two moves were on their way at once) and leaves it shown.
  void TrackPopupMenu(pf::LPARAM point);

  pf::HWND window = 0;
  qnWindowClassRecord* class_record = nullptr;
  qnInputDevices* input_devices = nullptr;  // owned
  // A borrowed copy of input_devices held elsewhere (the application block),
  // cleared whenever the devices are deleted so no copy dangles.
  qnInputDevices** input_devices_copy = nullptr;
  const pf::AcceleratorTable* accelerators = nullptr;
  qnWndMenu* menu = nullptr;
  int32_t client_width = 0;
  int32_t client_height = 0;
  uint32_t windowed_style = kWindowedStyle;
  uint32_t full_screen_style = kFullScreenStyle;
  uint32_t windowed_ex_style = 0;
  uint32_t full_screen_ex_style = 0;
  int32_t full_screen_active = 0;
  qnPopupMenuWindow* popup_menu = nullptr;  // owned; made with a menu object
  int32_t popup_shown = 0;
  std::vector<pf::HWND> modeless_dialogs;
  pf::CriticalSection dialog_lock;
  pf::Waitable* settings_event = nullptr;
  void (*settings_callback)(void* user) = nullptr;
  void* settings_user = nullptr;

 private:
  void DeleteInputDevices();
};

// The procedure of the "Marrowline2" class.
pf::LRESULT MainWindowProc(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);
// The input devices of the window's record, or null.
qnInputDevices* GetWindowInputDevices(pf::HWND hwnd);
