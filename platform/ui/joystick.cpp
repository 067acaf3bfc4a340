/*
 * Keeps one joystick record for the whole process, guarded by its mutex, and turns each reported
 * change into a single message for the capturing window. A capture or a report has effect only
 * while the joystick is marked attached. The message is posted after the mutex is released.
 */
#include "platform/ui/joystick.h"

#include <algorithm>
#include <mutex>

#include "platform/ui/message.h"

namespace pf {

namespace {

struct JoystickRecord {
  std::mutex mutex;
  bool attached = false;
  HWND capture = 0;
  uint32_t x = 32768, y = 32768;
  uint32_t buttons = 0;
};

JoystickRecord& Record() {
  static JoystickRecord record;
  return record;
}

// Clamping first keeps the sum within 16 bits: -32768 gives 0, 0 gives 32768 and 32767 gives
// 65535.
uint32_t ToRange(int32_t axis) { return static_cast<uint32_t>(std::clamp(axis, -32768, 32767) + 32768); }

}  // namespace

bool CaptureJoystick(HWND hwnd, JoystickRange* range) {
  JoystickRecord& r = Record();
  std::lock_guard<std::mutex> hold(r.mutex);
  if (!r.attached || hwnd == 0) return false;
  r.capture = hwnd;
  if (range) *range = JoystickRange{0, 65535, 0, 65535};
  return true;
}

void ReleaseJoystick(HWND hwnd) {
  JoystickRecord& r = Record();
  std::lock_guard<std::mutex> hold(r.mutex);
  if (r.capture == hwnd) r.capture = 0;
}

void SetJoystickAttached(bool attached) {
  JoystickRecord& r = Record();
  std::lock_guard<std::mutex> hold(r.mutex);
  r.attached = attached;
  // Back to centre with no buttons, and without a message. The capture stays, so the window hears
  // of the joystick again once it is reattached.
  if (!attached) {
    r.x = r.y = 32768;
    r.buttons = 0;
  }
}

void ReportJoystickState(int32_t axis_x, int32_t axis_y, uint32_t buttons) {
  JoystickRecord& r = Record();
  HWND target = 0;
  WindowMessage message = WM_NULL;
  LPARAM position = 0;
  {
    std::lock_guard<std::mutex> hold(r.mutex);
    const uint32_t x = ToRange(axis_x), y = ToRange(axis_y);
    if (!r.attached) return;
    // A press outranks a release, and a release outranks a move. Going from mask 1 to mask 2 posts
    // only the button-down, with 2 as wParam.
    if (buttons & ~r.buttons) {
      message = MM_JOY1BUTTONDOWN;
    } else if (r.buttons & ~buttons) {
      message = MM_JOY1BUTTONUP;
    } else if (x != r.x || y != r.y) {
      message = MM_JOY1MOVE;
    } else {
      return;
    }
    // Stored even when no window has the capture, so a later capture is told only of changes from
    // here on.
    r.x = x;
    r.y = y;
    r.buttons = buttons;
    target = r.capture;
    position = static_cast<LPARAM>(x | (y << 16));
  }
  if (target) PostMessage(target, message, buttons, position);
}

}  // namespace pf
