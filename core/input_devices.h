// The input devices of a window: keyboard, mouse, wheel and joystick state
// mapped onto the engine's 64 virtual buttons.
//
// Tasks never see raw keys or buttons. The user-interface thread follows the
// main window's messages (qnInputState, a window callback) and sets device
// bits in two tables of virtual buttons: the latched table keeps a press until
// the input task has read it once, so a press and release between two frames
// is still seen; the current table follows the devices. The game thread's
// input task reads both once per frame. One recursive lock guards everything,
// taken by either thread; the input task takes it while holding the engine
// lock, never the other way round.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/private_messages.h"
#include "platform/ui/ui_types.h"

struct qnButtonDefinition;

// One virtual button (48 bytes): the bindings of the settings and the state.
struct qnVirtualButton {
  int32_t defined;      // an undefined slot never reacts
  uint8_t keyboard[2];  // virtual-key codes
  uint8_t mouse[2];     // 1 L, 2 M, 3 R, 4/5 extra, 6/7 wheel forward/back
  uint8_t joypad[2];    // 1 up, 2 down, 3 left, 4 right, 5-36 buttons 1-32
  uint8_t padding[2];
  int32_t repeat;  // repeat flag of the binding that changed the button last
  int32_t rep_keyboard[2];
  int32_t rep_mouse[2];
  int32_t rep_joypad[2];
  int32_t state_a;  // device bits of the first bindings
  int32_t state_b;  // the same for the second bindings
};
static_assert(sizeof(qnVirtualButton) == 48);

// Device bits of the state words.
inline constexpr int32_t kDeviceKeyboard = 1;
inline constexpr int32_t kDeviceMouse = 2;
inline constexpr int32_t kDeviceJoystick = 4;
inline constexpr int kVirtualButtonCount = 64;

class qnInputDevices;

// The window callback and the raw device state of one window.
class qnInputState {
 public:
  static constexpr int32_t kFarAway = INT32_MIN;  // the pointer after deactivation

  qnInputState(pf::HWND window, qnInputDevices* owner);

  // The window callback (registered on the main window).
  static pf::LRESULT Callback(void* state, pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam,
                              pf::LPARAM lParam);
  pf::LRESULT OnMessage(pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);

  // Where the pointer is, in client coordinates; returns the inside flag.
  // A pointer outside the client area of the window in front releases every
  // held mouse button.
  int GetClientCursorPos(int32_t* x, int32_t* y);
  void SetClientCursorPos(int32_t x, int32_t y);
  void Reset();
  void ReleaseWheel();

  // The joystick range; without it (no joystick) nothing is ever reported.
  void SetJoystickRange(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max);
  bool joystick_present() const { return joystick_present_; }
  bool inside() const { return inside_; }
  bool tracking() const { return tracking_; }
  int cursor_shown() const { return cursor_shown_; }

 private:
  void SetMouse(int number, bool down);
  void ReleaseAllMouse();
  void OnJoystick(uint32_t buttons, int32_t x, int32_t y);

  pf::HWND window_;
  qnInputDevices* owner_;
  bool inside_ = false;
  pf::POINT pointer_{-1, -1};
  bool mouse_down_[8] = {};
  bool key_down_[256] = {};
  bool joy_down_[37] = {};  // by joystick button number
  bool tracking_ = false;
  bool joystick_present_ = false;
  int32_t joy_left_ = 0, joy_right_ = 0, joy_up_ = 0, joy_down_threshold_ = 0;
  int cursor_shown_ = 1;
  pf::POINT last_known_{kFarAway, kFarAway};
};

class qnInputDevices {
 public:
  // Registers the input state's callback on the window (when it is one).
  explicit qnInputDevices(pf::HWND window);
  // Shows the cursor again and removes the callback.
  virtual ~qnInputDevices();
  qnInputDevices(const qnInputDevices&) = delete;
  qnInputDevices& operator=(const qnInputDevices&) = delete;

  pf::HWND window() const { return window_; }
  std::recursive_mutex& lock() { return lock_; }
  qnInputState& state() { return state_; }

  // Copies a definition of the settings into both tables, state cleared.
  // 0 for a slot outside 0..63.
  int SetButton(int slot, const qnButtonDefinition& definition);
  int QueryCursor(int32_t* x, int32_t* y);
  void SetClientCursorPos(int32_t x, int32_t y);
  void ShowCursorAsync(int visible);
  void ResetState();
  void ReleaseWheel();

  // The tables as the input task reads them (hold the lock). Null outside 0..63.
  const qnVirtualButton* Latched(int button) const;
  const qnVirtualButton* Current(int button) const;
  // Copies the current table over the latched one (after the task's scan).
  void LatchCurrent();
  pf::POINT pointer() const { return pointer_; }
  int wanted_cursor_visibility() const { return wanted_cursor_; }

 private:
  friend class qnInputState;
  enum Device { kKeyboard, kMouse, kJoystick };
  // Maps one device event onto the buttons (the lock is held by the caller).
  void Report(Device device, int number, bool down);
  void ReportPointer(int32_t x, int32_t y) { pointer_ = {x, y}; }

  pf::HWND window_;
  std::recursive_mutex lock_;
  uint8_t device_state_[3][256] = {};
  qnVirtualButton latched_[kVirtualButtonCount] = {};
  qnVirtualButton current_[kVirtualButtonCount] = {};
  pf::POINT pointer_{0, 0};
  int wanted_cursor_ = 1;
  qnInputState state_;
};

// Stores the 64 button definitions of the settings (KEYCUSTOMIZE) into the
// devices; nothing when either is missing.
void StoreButtonDefinitions(qnInputDevices* devices, const struct qnSettings* settings);
