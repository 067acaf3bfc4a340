// The real window server on SDL's dummy video driver: desktop events pushed
// into SDL come out as the right window messages.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/os/clock.h"
#include "platform/ui/desktop_events_for_testing.h"
#include "platform/ui/message.h"
#include "platform/ui/run_window_server.h"
#include "platform/ui/window.h"
#include "platform/ui/window_server.h"

namespace {

using namespace pf;
using Kind = InputEvent::Kind;

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Takes messages until one with that number arrives (5 s at most).
bool WaitFor(UINT message, MSG& out) {
  const uint64_t deadline = MonotonicMs() + 5000;
  while (MonotonicMs() < deadline) {
    MsgWaitForMultipleObjects({}, 100);
    while (PeekMessage(out, PM_REMOVE)) {
      if (out.message == message) return true;
      if (out.message != WM_CLOSE) DispatchMessage(out);
    }
  }
  return false;
}

TEST(UiSdlServer, DesktopEventsArriveAsWindowMessages) {
  // The dummy driver, whatever display this machine has (read when the server starts).
  setenv("QVR_HEADLESS", "1", 1);
  WindowClass cls;
  cls.name = "SdlTestClass";
  cls.procedure = PlainProc;
  ASSERT_NE(RegisterClass(cls), 0);
  int failures = 0;
  const int code = RunWindowServer([&]() -> int {
    EXPECT_NE(CurrentWindowServer(), nullptr);
    CreateWindowParams p;
    p.class_name = "SdlTestClass";
    p.title = "test";
    p.window_rect = RECT{0, 0, 320, 240};
    HWND hwnd = CreateWindow(p);
    ShowWindow(hwnd, SW_SHOW);
    MSG msg;

    InputEvent key;
    key.hwnd = hwnd;
    key.kind = Kind::kKeyDown;
    key.scancode = 30;  // the "1" key
    EXPECT_TRUE(PushDesktopEventForTesting(key));
    EXPECT_TRUE(WaitFor(WM_KEYDOWN, msg));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('1'));

    InputEvent button;
    button.hwnd = hwnd;
    button.kind = Kind::kButtonDown;
    button.button = InputEvent::kExtra2;
    button.x = 17;
    button.y = 23;
    EXPECT_TRUE(PushDesktopEventForTesting(button));
    EXPECT_TRUE(WaitFor(WM_XBUTTONDOWN, msg));
    EXPECT_EQ(HIWORD(msg.wParam), XBUTTON2);
    EXPECT_EQ(msg.lParam, MAKELPARAM(17, 23));

    InputEvent wheel;
    wheel.hwnd = hwnd;
    wheel.kind = Kind::kWheel;
    wheel.wheel = -2;
    EXPECT_TRUE(PushDesktopEventForTesting(wheel));
    EXPECT_TRUE(WaitFor(WM_MOUSEWHEEL, msg));
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(msg.wParam), -240);

    InputEvent close;
    close.hwnd = hwnd;
    close.kind = Kind::kClose;
    EXPECT_TRUE(PushDesktopEventForTesting(close));
    EXPECT_TRUE(WaitFor(WM_CLOSE, msg));

    // A frame handed over is taken by the server.
    std::vector<uint8_t> frame(320 * 240 * 4, 0x40);
    EXPECT_TRUE(PresentFrame(hwnd, FrameView{frame.data(), 320, 240, 320 * 4}, RECT{0, 0, 320, 240}));
    DestroyWindow(hwnd);
    failures = ::testing::Test::HasFailure() ? 1 : 0;
    return 5;
  });
  EXPECT_EQ(code, 5);  // the entry's exit code comes back from the server
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(CurrentWindowServer(), nullptr);
  UnregisterClass("SdlTestClass");
}

}  // namespace
