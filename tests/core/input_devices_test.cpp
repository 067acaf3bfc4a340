/*
 * Checks how the input device object turns window messages into virtual button states, using a
 * window on a fake window server. A message sent to the window passes through HookedProc into the
 * hook registry and so to the devices, which keep two sets of state words. The current set follows
 * presses and releases at once; the latched set holds a press until LatchCurrent copies the
 * current set over it. The tests therefore bind slots with SetButton, send messages, and compare
 * both sets around that copy. Cursor and joystick changes may arrive as posted messages, which
 * take effect only once Pump dispatches them.
 */
#include "core/input_devices.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/hook_registry.h"
#include "core/settings.h"
#include "core/system_config.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/joystick.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tests/support/ui_windows.h"

namespace {

using namespace pf;

// A nonzero result from a hook ends the message here; zero lets it go on to DefWindowProc.
LRESULT HookedProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (LRESULT r = qnHookRegistry::Dispatch(hwnd, message, wParam, lParam)) return r;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Value-initialising the definition leaves the fields not set here at zero, so a test names only
// the sources it needs.
qnButtonDefinition Binding(uint8_t key1, uint8_t key2 = 0, uint8_t mouse1 = 0, uint8_t joy1 = 0, uint8_t rep_key1 = 0) {
  qnButtonDefinition d{};
  d.enabled = 1;
  d.keyboard1 = key1;
  d.keyboard2 = key2;
  d.mouse1 = mouse1;
  d.joypad1 = joy1;
  d.rep_keyboard1 = rep_key1;
  return d;
}

class InputDevicesTest : public ::testing::Test {
 protected:
  // The registry exists before the window, because HookedProc dispatches into it from the first
  // message. The activation comes last, once the devices can receive it: pointer moves are not
  // tracked while the window is inactive.
  void SetUp() override {
    server_.SetScreen(1920, 1080, 32);
    qnHookRegistry::CreateInstance();
    hwnd_ = qvrtest::MakeTestWindow("InputDevicesTestClass", HookedProc, RECT{0, 0, 640, 480});
    SetForegroundWindow(hwnd_);
    settings_ = std::make_unique<qnSettings>();
    saved_ = g_settings;
    g_settings = settings_.get();
    devices_ = std::make_unique<qnInputDevices>(hwnd_);
    Send(WM_ACTIVATE, WA_ACTIVE, 0);
  }
  // The devices go first, while their window and the registry still exist. The global settings
  // pointer is put back before the fixture's own settings object is destroyed with the members.
  void TearDown() override {
    devices_.reset();
    Pump();  // the cursor message the devices post as they go
    DestroyWindow(hwnd_);
    qnHookRegistry::DestroyInstance();
    g_settings = saved_;
  }
  LRESULT Send(WindowMessage message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(hwnd_, message, wParam, lParam);
  }
  // The limit of 100 messages keeps a handler that posts again on each dispatch from hanging the
  // test.
  void Pump() {
    MSG msg;
    for (int i = 0; i < 100 && PeekMessage(msg, PM_REMOVE); ++i) DispatchMessage(msg);
  }
  // The lock covers both the lookup and the read through the returned pointer. The slot must be a
  // valid one, since Latched returns null for a slot such as 64 and the result is not checked
  // here.
  int32_t LatchedA(int button) {
    std::lock_guard<std::recursive_mutex> hold(devices_->lock());
    return devices_->Latched(button)->state_a;
  }
  int32_t LatchedB(int button) {
    std::lock_guard<std::recursive_mutex> hold(devices_->lock());
    return devices_->Latched(button)->state_b;
  }
  int32_t CurrentA(int button) {
    std::lock_guard<std::recursive_mutex> hold(devices_->lock());
    return devices_->Current(button)->state_a;
  }

  // Declared first and so destroyed last, after the devices and settings.
  FakeWindowServer server_;
  HWND hwnd_ = 0;
  std::unique_ptr<qnSettings> settings_;
  qnSettings* saved_ = nullptr;
  std::unique_ptr<qnInputDevices> devices_;
};

// The key down sets both words; the key up clears only the current one, and the latch then copies
// that zero.
TEST_F(InputDevicesTest, PressAndReleaseBetweenFramesStaysLatchedUntilRead) {
  devices_->SetButton(0, Binding('Z'));
  Send(WM_KEYDOWN, 'Z', 0);
  Send(WM_KEYUP, 'Z', 0);
  EXPECT_EQ(LatchedA(0), kDeviceKeyboard);  // the frame still sees it
  EXPECT_EQ(CurrentA(0), 0);
  devices_->LatchCurrent();  // the input task has read the frame
  EXPECT_EQ(LatchedA(0), 0);
}

TEST_F(InputDevicesTest, AutoRepeatKeyDownsReportNothingNewAndRepeatFlagIsCopied) {
  devices_->SetButton(3, Binding('X', 0, 0, 0, /*rep_key1=*/1));
  Send(WM_KEYDOWN, 'X', 0);
  devices_->LatchCurrent();
  {
    std::lock_guard<std::recursive_mutex> hold(devices_->lock());
    EXPECT_EQ(devices_->Current(3)->repeat, 1);
  }
  // The held key's repeats must not reach a released state word again.
  Send(WM_KEYUP, 'X', 0);
  // Clears the first press from the latched word; otherwise the later check would pass even if the
  // second press went unreported.
  devices_->LatchCurrent();
  Send(WM_KEYUP, 'X', 0);  // a second release of a key that is up: nothing
  Send(WM_KEYDOWN, 'X', 0);
  Send(WM_KEYDOWN, 'X', 0);  // auto-repeat
  Send(WM_KEYUP, 'X', 0);
  EXPECT_EQ(LatchedA(3), kDeviceKeyboard);
  EXPECT_EQ(CurrentA(3), 0);  // one release cleared it: the repeat did not count as a second press
}

// The first key drives state_a and the second state_b, so either can be held without touching the
// other's word.
TEST_F(InputDevicesTest, TwoKeysOfOneButtonSetDifferentStateWords) {
  devices_->SetButton(1, Binding('A', 'B'));
  Send(WM_KEYDOWN, 'B', 0);
  EXPECT_EQ(LatchedA(1), 0);
  EXPECT_EQ(LatchedB(1), kDeviceKeyboard);
  Send(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(LatchedA(1), kDeviceKeyboard);
}

TEST_F(InputDevicesTest, ButtonsAbove31OnlyInDebugMode) {
  devices_->SetButton(40, Binding('Q'));
  devices_->SetButton(31, Binding('Q'));
  Send(WM_KEYDOWN, 'Q', 0);
  EXPECT_EQ(LatchedA(31), kDeviceKeyboard);
  EXPECT_EQ(LatchedA(40), 0);
  // The key has to come up first, or the next key down would count as auto-repeat. The debug flag
  // is changed after SetButton, so it must be consulted when the key arrives.
  Send(WM_KEYUP, 'Q', 0);
  settings_->debug_mode = 1;
  Send(WM_KEYDOWN, 'Q', 0);
  EXPECT_EQ(LatchedA(40), kDeviceKeyboard);
}

TEST_F(InputDevicesTest, UndefinedSlotsAndSlotsOutOfRange) {
  qnButtonDefinition d = Binding('K');
  d.enabled = 0;
  devices_->SetButton(2, d);
  Send(WM_KEYDOWN, 'K', 0);
  EXPECT_EQ(LatchedA(2), 0);
  EXPECT_EQ(devices_->SetButton(64, Binding('K')), 0);
  EXPECT_EQ(devices_->SetButton(-1, Binding('K')), 0);
  EXPECT_EQ(devices_->Latched(64), nullptr);
  EXPECT_EQ(devices_->Current(-1), nullptr);
}

TEST_F(InputDevicesTest, LeavingTheClientAreaReleasesHeldMouseButtons) {
  devices_->SetButton(0, Binding(0, 0, /*mouse1=*/1));
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(CurrentA(0), kDeviceMouse);
  int32_t x = 0, y = 0;
  EXPECT_EQ(devices_->QueryCursor(&x, &y), 1);
  EXPECT_EQ(x, 10);
  // The low word holds 0xFFFB, which is -5 when read as signed. MK_LBUTTON is still set, so the
  // release comes from leaving the area and not from the button flags.
  Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5, 10));
  EXPECT_EQ(CurrentA(0), 0);
  EXPECT_EQ(devices_->QueryCursor(&x, &y), 0);
  EXPECT_EQ(devices_->pointer().x, -1);
  EXPECT_EQ(devices_->pointer().y, -1);
}

TEST_F(InputDevicesTest, ExtraButtonsAreMouse4And5AndEndTheMessage) {
  devices_->SetButton(0, Binding(0, 0, 4));
  devices_->SetButton(1, Binding(0, 0, 5));
  // The high word of wParam names the extra button: XBUTTON2 is mouse number 5, bound to slot 1,
  // so slot 0 stays up.
  EXPECT_EQ(Send(WM_XBUTTONDOWN, static_cast<WPARAM>(XBUTTON2) << 16, 0), 1);
  EXPECT_EQ(LatchedA(0), 0);
  EXPECT_EQ(LatchedA(1), kDeviceMouse);
}

TEST_F(InputDevicesTest, WheelPressesForExactlyOneFrame) {
  devices_->SetButton(6, Binding(0, 0, 6));
  devices_->SetButton(7, Binding(0, 0, 7));
  // Not inside yet: the wheel does nothing.
  Send(WM_MOUSEWHEEL, static_cast<WPARAM>(WHEEL_DELTA) << 16, 0);
  EXPECT_EQ(LatchedA(6), 0);
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  Send(WM_MOUSEWHEEL, static_cast<WPARAM>(WHEEL_DELTA) << 16, 0);
  // The cast to 16 bits turns -120 into 0xFF88, so that only the high word of the low 32 bits is
  // filled; widening the negative number directly would set the bits above it too.
  Send(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-WHEEL_DELTA)) << 16, 0);
  EXPECT_EQ(CurrentA(6), kDeviceMouse);
  EXPECT_EQ(CurrentA(7), kDeviceMouse);
  // The frame reads it, then the wheel is released.
  devices_->LatchCurrent();
  // The wheel has no release message, so this call clears the current word. It must follow the
  // latch: in the opposite order the latch would copy zero and this frame would lose the press.
  devices_->ReleaseWheel();
  EXPECT_EQ(CurrentA(6), 0);
  EXPECT_EQ(LatchedA(6), kDeviceMouse);  // seen by this frame
  devices_->LatchCurrent();
  EXPECT_EQ(LatchedA(6), 0);  // gone in the next
  EXPECT_EQ(LatchedA(7), 0);
}

TEST_F(InputDevicesTest, DeactivationResetsEverything) {
  devices_->SetButton(0, Binding('A', 0, 1));
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  Send(WM_KEYDOWN, 'A', 0);
  Send(WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
  // Unlike a key up, deactivation clears the latched words as well, so a press not yet read is
  // dropped.
  Send(WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(LatchedA(0), 0);
  EXPECT_EQ(CurrentA(0), 0);
  EXPECT_FALSE(devices_->state().tracking());
  EXPECT_FALSE(devices_->state().inside());
  // The key counts as up: a new press is reported after reactivation.
  Send(WM_ACTIVATE, WA_ACTIVE, 0);
  Send(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(LatchedA(0), kDeviceKeyboard);
  // Moves are not tracked while inactive.
  Send(WM_ACTIVATE, WA_INACTIVE, 0);
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(30, 30));
  int32_t x = 0, y = 0;
  EXPECT_EQ(devices_->QueryCursor(&x, &y), 0);
  // QueryCursor writes the coordinates even when it returns 0.
  EXPECT_EQ(x, qnInputState::kFarAway);
  EXPECT_EQ(y, qnInputState::kFarAway);
}

TEST_F(InputDevicesTest, JoystickThresholdsAndButtons) {
  struct Case {
    uint32_t buttons;
    uint16_t x, y;
    int slot;  // the virtual button expected pressed
  };
  // Slots 0-4 take joystick numbers 1-5 (up, down, left, right, button 1),
  // slot 5 takes 36 (button 32). Range 0..65535: thresholds 16383 and 49151.
  for (int n = 1; n <= 5; ++n) devices_->SetButton(n - 1, Binding(0, 0, 0, static_cast<uint8_t>(n)));
  // Numbers 1 to 4 are directions and buttons start at 5, so button 32, bit 31 of the mask, is 4 +
  // 32 = 36.
  devices_->SetButton(5, Binding(0, 0, 0, 36));
  const Case cases[] = {
      {0, 32768, 0, 0},     {0, 32768, 16383, 0}, {0, 32768, 49151, 1},  {0, 32768, 65535, 1},
      {0, 16383, 32768, 2}, {0, 49151, 32768, 3}, {1u, 32768, 32768, 4}, {1u << 31, 32768, 32768, 5},
  };
  // Without a joystick nothing is reported.
  ReportJoystickState(0, -32768, 0);
  Pump();
  // A y of 0 would mean up, slot 0, if a joystick were present.
  Send(MM_JOY1MOVE, 0, MAKELPARAM(32768, 0));
  EXPECT_EQ(LatchedA(0), 0);
  // With one attached when the devices are made, its changes arrive as
  // posted messages; the desktop's axes (-32768..32767) map onto 0..65535.
  SetJoystickAttached(true);
  // The old object is destroyed before its successor is built, so the two never share the window.
  // The bindings go with it and have to be set again.
  devices_.reset();
  devices_ = std::make_unique<qnInputDevices>(hwnd_);
  for (int n = 1; n <= 5; ++n) devices_->SetButton(n - 1, Binding(0, 0, 0, static_cast<uint8_t>(n)));
  devices_->SetButton(5, Binding(0, 0, 0, 36));
  ASSERT_TRUE(devices_->state().joystick_present());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    ReportJoystickState(0, 0, 0);  // centre: all released
    Pump();
    // Drops the previous case's press; without it slot 0 would still read as pressed when the case
    // for slot 1 is checked.
    devices_->LatchCurrent();
    // For y = 16383 this reports -16385, which maps back to 16383: exactly on the threshold, and
    // still up. An x of 32768 becomes 0, the centre.
    ReportJoystickState(int32_t{c.x} - 32768, int32_t{c.y} - 32768, c.buttons);
    Pump();
    for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(LatchedA(slot), slot == c.slot ? kDeviceJoystick : 0);
  }
  // The centre position is no direction.
  ReportJoystickState(0, 0, 0);
  Pump();
  devices_->LatchCurrent();
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(LatchedA(slot), 0);
  SetJoystickAttached(false);
}

// ShowCursorAsync records the wish at once, but the cursor itself changes only when the posted
// message is dispatched. In the message, lParam carries the flag.
TEST_F(InputDevicesTest, CursorVisibilityFollowsTheShowMessage) {
  devices_->ShowCursorAsync(0);
  EXPECT_EQ(devices_->wanted_cursor_visibility(), 0);
  Pump();
  EXPECT_EQ(devices_->state().cursor_shown(), 0);
  EXPECT_FALSE(server_.cursor_visible());
  Send(kMsgShowCursor, 0, 1);
  EXPECT_TRUE(server_.cursor_visible());
  EXPECT_EQ(devices_->state().cursor_shown(), 1);
}

}  // namespace
