/*
 * Turns window messages into the state of virtual buttons. The registered callback hands each
 * message to qnInputState, which keeps what is down on the keyboard, mouse and joystick and
 * reports only changes to qnInputDevices. Report then sets or clears a device bit in the buttons
 * bound to that key or button number. Each button exists twice: the current record follows presses
 * and releases, while the latched one keeps presses until LatchCurrent copies the current records
 * over it. One recursive lock of the owner guards both classes.
 */
#include "core/input_devices.h"

#include <cstring>

#include "core/hook_registry.h"
#include "core/settings.h"
#include "core/system_config.h"
#include "platform/ui/cursor_clipboard.h"
#include "platform/ui/joystick.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace {

// The system cursor's display count moves by one per call; a platform that
// never reaches the wanted side must not hang the user-interface thread.
constexpr int kMaxCursorSteps = 256;

bool DebugModeOn() { return g_settings && g_settings->debug_mode != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// qnInputState

qnInputState::qnInputState(pf::HWND window, qnInputDevices* owner) : window_(window), owner_(owner) {}

pf::LRESULT qnInputState::Callback(void* state, pf::HWND, pf::WindowMessage message, pf::WPARAM wParam,
                                   pf::LPARAM lParam) {
  return static_cast<qnInputState*>(state)->OnMessage(message, wParam, lParam);
}

// The thresholds lie a quarter and three quarters into the range: 0 to 65535 gives left 16383 and
// right 49151. The differences are taken in 64 bits so that extreme limits cannot overflow. An
// empty or reversed range on either axis turns the joystick off.
void qnInputState::SetJoystickRange(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max) {
  std::lock_guard<std::recursive_mutex> hold(owner_->lock());
  const int64_t x_range = int64_t{x_max} - x_min;
  const int64_t y_range = int64_t{y_max} - y_min;
  joystick_present_ = x_range > 0 && y_range > 0;
  if (!joystick_present_) return;
  joy_left_ = static_cast<int32_t>(x_range / 4);
  joy_right_ = static_cast<int32_t>(x_range * 3 / 4);
  joy_up_ = static_cast<int32_t>(y_range / 4);
  joy_down_threshold_ = static_cast<int32_t>(y_range * 3 / 4);
}

// Numbers 1 to 5 are mouse buttons, 6 and 7 the wheel up and down. A state that does not change is
// not reported, so callers may release what is already up.
void qnInputState::SetMouse(int number, bool down) {
  if (mouse_down_[number] == down) return;
  mouse_down_[number] = down;
  owner_->Report(qnInputDevices::kMouse, number, down);
}

void qnInputState::ReleaseAllMouse() {
  for (int n = 0; n < 8; ++n) SetMouse(n, false);
}

// Clears the marks without reporting releases; qnInputDevices::ResetState calls this and clears
// the button words itself.
void qnInputState::Reset() {
  std::lock_guard<std::recursive_mutex> hold(owner_->lock());
  inside_ = false;
  std::memset(mouse_down_, 0, sizeof mouse_down_);
  std::memset(key_down_, 0, sizeof key_down_);
  std::memset(joy_down_, 0, sizeof joy_down_);
}

// The wheel sends no release message, so its two numbers stay down until this call or another
// release or reset. Further notches in the same direction are not reported before then.
void qnInputState::ReleaseWheel() {
  std::lock_guard<std::recursive_mutex> hold(owner_->lock());
  SetMouse(6, false);
  SetMouse(7, false);
}

// Joystick numbers are 1 up, 2 down, 3 left, 4 right and 5 to 36 for the button bits. A mask of 5
// (bits 0 and 2) therefore puts numbers 5 and 7 down.
void qnInputState::OnJoystick(uint32_t buttons, int32_t x, int32_t y) {
  bool now[37] = {};
  now[1] = y <= joy_up_;
  now[2] = y >= joy_down_threshold_;
  now[3] = x <= joy_left_;
  now[4] = x >= joy_right_;
  for (int b = 0; b < 32; ++b) now[5 + b] = (buttons >> b) & 1u;
  for (int n = 1; n < 37; ++n) {
    if (now[n] == joy_down_[n]) continue;
    joy_down_[n] = now[n];
    owner_->Report(qnInputDevices::kJoystick, n, now[n]);
  }
}

int qnInputState::GetClientCursorPos(int32_t* x, int32_t* y) {
  std::lock_guard<std::recursive_mutex> hold(owner_->lock());
  // The platform keeps no pointer of its own between events: the last point
  // the window's messages reported is the pointer.
  const pf::POINT p = last_known_;
  pf::RECT client{};
  const bool have_client = pf::GetClientRect(window_, client);
  const bool in_client =
      have_client && p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom;
  if (in_client) {
    // A point outside the client area ends the inside state only while this window is in the
    // foreground; otherwise the earlier answer stands.
    inside_ = true;
  } else if (pf::GetForegroundWindow() == window_) {
    ReleaseAllMouse();
    inside_ = false;
  }
  if (x) *x = p.x;
  if (y) *y = p.y;
  return inside_ ? 1 : 0;
}

void qnInputState::SetClientCursorPos(int32_t x, int32_t y) {
  std::lock_guard<std::recursive_mutex> hold(owner_->lock());
  if (pf::GetForegroundWindow() != window_) return;
  pf::SetClientCursorPos(window_, x, y);
  // GetClientCursorPos answers from this point, so it is updated here without waiting for a mouse
  // message.
  last_known_ = {x, y};
}

pf::LRESULT qnInputState::OnMessage(pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) {
  // The lock must be recursive: Report and ResetState, reached from here, take it again on the
  // same thread.
  std::lock_guard<std::recursive_mutex> hold(owner_->lock());
  const int mx = pf::GET_X_LPARAM(lParam);
  const int my = pf::GET_Y_LPARAM(lParam);
  switch (message) {
    case pf::WM_ACTIVATE:
      if (pf::LOWORD(wParam) == pf::WA_INACTIVE) {
        // Both points move away, so a query after the deactivation does not find the old position.
        pointer_ = last_known_ = {kFarAway, kFarAway};
        inside_ = false;
        tracking_ = false;
        // Releases that happen while another window is active may not arrive here, so whatever was
        // held is forgotten now.
        owner_->ResetState();
      } else {
        tracking_ = true;
      }
      return 0;
    case pf::WM_KEYDOWN:
    case pf::WM_KEYUP: {
      const int vk = static_cast<int>(wParam & 0xFF);
      const bool down = message == pf::WM_KEYDOWN;
      // A held key's auto-repeat arrives as more key-downs: nothing new.
      if (key_down_[vk] == down) return 0;
      key_down_[vk] = down;
      owner_->Report(qnInputDevices::kKeyboard, vk, down);
      return 0;
    }
    case pf::WM_MOUSEMOVE: {
      // Moves are ignored from deactivation until the next activation.
      if (!tracking_) return 0;
      pf::RECT client{};
      const bool have_client = pf::GetClientRect(window_, client);
      if (!have_client || mx < client.left || mx >= client.right || my < client.top || my >= client.bottom) {
        inside_ = false;
        pointer_ = {-1, -1};
        ReleaseAllMouse();
      } else {
        inside_ = true;
        pointer_ = {mx, my};
      }
      // Keeps the real point even outside the client area, where pointer_ becomes -1, -1.
      last_known_ = {mx, my};
      owner_->ReportPointer(pointer_.x, pointer_.y);
      return 0;
    }
    case pf::WM_LBUTTONDOWN: SetMouse(1, true); return 0;
    case pf::WM_LBUTTONUP: SetMouse(1, false); return 0;
    case pf::WM_MBUTTONDOWN: SetMouse(2, true); return 0;
    case pf::WM_MBUTTONUP: SetMouse(2, false); return 0;
    case pf::WM_RBUTTONDOWN: SetMouse(3, true); return 0;
    case pf::WM_RBUTTONUP: SetMouse(3, false); return 0;
    case pf::WM_XBUTTONDOWN:
    case pf::WM_XBUTTONUP: {
      const int which = pf::HIWORD(wParam);
      const bool down = message == pf::WM_XBUTTONDOWN;
      if (which == pf::XBUTTON1) SetMouse(4, down);
      if (which == pf::XBUTTON2) SetMouse(5, down);
      // A nonzero result ends the message in the registry, so callbacks added later do not see the
      // extra buttons. The other messages return 0 and go on.
      return 1;
    }
    case pf::WM_MOUSEWHEEL:
      if (inside_) SetMouse(pf::GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 6 : 7, true);
      return 0;
    case pf::MM_JOY1MOVE:
    case pf::MM_JOY1BUTTONDOWN:
    case pf::MM_JOY1BUTTONUP:
      if (joystick_present_) {
        OnJoystick(static_cast<uint32_t>(wParam), pf::LOWORD(static_cast<uintptr_t>(lParam)),
                   pf::HIWORD(static_cast<uintptr_t>(lParam)));
      }
      return 0;
    case kMsgShowCursor: {
      const int want = lParam ? 1 : 0;
      if (want == cursor_shown_) return 0;
      // The loop steps the display count until it crosses zero: hiding from a count of 2 takes
      // three calls, giving 1, 0 and -1, and showing from -1 takes one.
      for (int step = 0; step < kMaxCursorSteps; ++step) {
        const int count = pf::ShowCursor(want != 0);
        if (want ? count >= 0 : count < 0) break;
      }
      cursor_shown_ = want;
      return 0;
    }
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// qnInputDevices

qnInputDevices::qnInputDevices(pf::HWND window) : window_(window), state_(window, this) {
  if (!window_) return;
  qnHookRegistry::AddHook(window_, &state_, &qnInputState::Callback);
  pf::JoystickRange range;
  if (pf::CaptureJoystick(window_, &range)) state_.SetJoystickRange(range.x_min, range.x_max, range.y_min, range.y_max);
}

qnInputDevices::~qnInputDevices() {
  if (!window_) return;
  pf::PostMessage(window_, kMsgShowCursor, 0, 1);
  pf::ReleaseJoystick(window_);
  // Waits for a callback running on another thread, so state_ is not destroyed under it. The
  // callback takes the lock, so this thread must not hold it here.
  qnHookRegistry::RemoveHook(window_, &state_, &qnInputState::Callback);
}

// Replaces the whole record in both tables, press words included, so a button held during the
// change reads as up until its next reported press.
int qnInputDevices::SetButton(int slot, const qnButtonDefinition& d) {
  if (slot < 0 || slot >= kVirtualButtonCount) return 0;
  qnVirtualButton b{};
  b.defined = d.enabled ? 1 : 0;
  b.keyboard[0] = d.keyboard1;
  b.keyboard[1] = d.keyboard2;
  b.mouse[0] = d.mouse1;
  b.mouse[1] = d.mouse2;
  b.joypad[0] = d.joypad1;
  b.joypad[1] = d.joypad2;
  b.rep_keyboard[0] = d.rep_keyboard1;
  b.rep_keyboard[1] = d.rep_keyboard2;
  b.rep_mouse[0] = d.rep_mouse1;
  b.rep_mouse[1] = d.rep_mouse2;
  b.rep_joypad[0] = d.rep_joypad1;
  b.rep_joypad[1] = d.rep_joypad2;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  latched_[slot] = b;
  current_[slot] = b;
  return 1;
}

int qnInputDevices::QueryCursor(int32_t* x, int32_t* y) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return state_.GetClientCursorPos(x, y);
}

void qnInputDevices::SetClientCursorPos(int32_t x, int32_t y) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  state_.SetClientCursorPos(x, y);
}

void qnInputDevices::ShowCursorAsync(int visible) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  wanted_cursor_ = visible ? 1 : 0;
  // Posted rather than called, so the cursor count is changed by the window's message handling;
  // lParam carries the wanted state.
  if (window_) pf::PostMessage(window_, kMsgShowCursor, 0, wanted_cursor_);
}

// No release is reported: the marks, the device table and both sets of press words are cleared
// directly, while definitions and repeat values stay.
void qnInputDevices::ResetState() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  state_.Reset();
  std::memset(device_state_, 0, sizeof device_state_);
  for (int i = 0; i < kVirtualButtonCount; ++i) {
    latched_[i].state_a = latched_[i].state_b = 0;
    current_[i].state_a = current_[i].state_b = 0;
  }
}

void qnInputDevices::ReleaseWheel() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  state_.ReleaseWheel();
}

const qnVirtualButton* qnInputDevices::Latched(int button) const {
  return button >= 0 && button < kVirtualButtonCount ? &latched_[button] : nullptr;
}

const qnVirtualButton* qnInputDevices::Current(int button) const {
  return button >= 0 && button < kVirtualButtonCount ? &current_[button] : nullptr;
}

// Starts a new latch period. A press and release between two calls leaves the current word clear
// but the latched bit set, so a reader of the latched record still sees the short press. A button
// still held stays set after the copy.
void qnInputDevices::LatchCurrent() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  std::memcpy(latched_, current_, sizeof latched_);
}

void qnInputDevices::Report(Device device, int number, bool down) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  device_state_[device][number & 0xFF] = down ? 1 : 0;
  static constexpr int32_t kBits[3] = {kDeviceKeyboard, kDeviceMouse, kDeviceJoystick};
  const int32_t bit = kBits[device];
  // Outside debug mode only the first 32 virtual buttons react, whatever the later ones are bound
  // to.
  const int limit = DebugModeOn() ? kVirtualButtonCount : 32;
  // Each button has two bindings per device: slot 0 drives state_a and slot 1 drives state_b, so
  // releasing one does not clear the other.
  for (int slot = 0; slot < 2; ++slot) {
    for (int i = 0; i < limit; ++i) {
      qnVirtualButton& cur = current_[i];
      if (!cur.defined) continue;
      const uint8_t* codes = device == kKeyboard ? cur.keyboard : device == kMouse ? cur.mouse : cur.joypad;
      const int32_t* reps = device == kKeyboard ? cur.rep_keyboard : device == kMouse ? cur.rep_mouse : cur.rep_joypad;
      if (codes[slot] != number) continue;
      int32_t& word_cur = slot == 0 ? cur.state_a : cur.state_b;
      int32_t& word_latched = slot == 0 ? latched_[i].state_a : latched_[i].state_b;
      if (down) {
        word_cur |= bit;
        word_latched |= bit;
      } else {
        // Only this device's bit goes. If a key and a mouse button both hold the same word,
        // releasing the key leaves the mouse bit set.
        word_cur &= ~bit;
      }
      // Set on releases too; when both slots are bound to the same number, the second slot's value
      // remains.
      cur.repeat = latched_[i].repeat = reps[slot];
    }
  }
}

// Redefines every slot through SetButton, which also clears presses in progress; a null argument
// leaves the buttons as they are.
void StoreButtonDefinitions(qnInputDevices* devices, const qnSettings* settings) {
  if (!devices || !settings) return;
  for (int slot = 0; slot < kVirtualButtonCount; ++slot) devices->SetButton(slot, settings->keys[slot]);
}
