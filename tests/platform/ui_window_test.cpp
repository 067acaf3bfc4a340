/*
 * Runs the window calls against a fake window server and checks both sides: what the calls return
 * and what the server then holds. The calls take no server argument, so each test has a
 * FakeWindowServer alive before it makes them. Windows built by Make share one class, whose
 * procedure writes to g_log before the default handling; tests compare that log, the message queue
 * or the server's state. The cursor and clipboard test stands outside the fixture with a server of
 * its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/cursor_clipboard.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tests/support/ui_windows.h"

namespace {

using namespace pf;

std::vector<std::string> g_log;

// A destroy entry carries the tag Make stores in the window's user data; a create entry carries
// none, since the tag is set only after CreateWindow returns.
LRESULT LoggingProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) g_log.push_back("destroy " + std::to_string(GetWindowLongPtr(hwnd, GWLP_USERDATA)));
  if (message == WM_CREATE) g_log.push_back("create");
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class UiWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const HWND probe = qvrtest::MakeTestWindow("WindowTestClass", LoggingProc);  // registers the class
    ASSERT_NE(probe, 0u);
    DestroyWindow(probe);
    g_log.clear();
  }
  HWND Make(int tag, HWND owner = 0, bool menu = false) {
    CreateWindowParams p;
    p.class_name = "WindowTestClass";
    p.title = "qnWindow";
    // A menu window is made taller by the strip, so its client area stays 640 by 480 either way.
    p.window_rect = RECT{10, 20, 10 + 640, 20 + 480 + (menu ? kMenuBarHeight : 0)};
    p.owner = owner;
    p.has_menu = menu;
    HWND hwnd = CreateWindow(p);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, tag);
    return hwnd;
  }
  FakeWindowServer server_;
};

TEST_F(UiWindow, UnknownClassAndDuplicateClassAreRefused) {
  CreateWindowParams p;
  p.class_name = "NoSuchClass";
  EXPECT_EQ(CreateWindow(p), 0u);
  WindowClass cls;
  cls.name = "WindowTestClass";
  cls.procedure = LoggingProc;
  EXPECT_EQ(RegisterClass(cls), 0);
  cls.name = "NoProcedure";
  // The name is new here, which leaves the null procedure as the sole ground for refusal.
  cls.procedure = nullptr;
  EXPECT_EQ(RegisterClass(cls), 0);
}

TEST_F(UiWindow, DestroyingAnOwnerDestroysItsOwnedWindowsFirst) {
  HWND main = Make(1);
  HWND dialog = Make(2, main);
  // Drops the two create entries, so the comparison sees the destructions alone, in their order.
  g_log.clear();
  ASSERT_TRUE(DestroyWindow(main));
  EXPECT_EQ(g_log, (std::vector<std::string>{"destroy 2", "destroy 1"}));
  EXPECT_FALSE(IsWindow(main));
  EXPECT_FALSE(IsWindow(dialog));
  // The second destruction finds no window, as the shut-down order expects.
  EXPECT_FALSE(DestroyWindow(dialog));
  EXPECT_FALSE(server_.HasWindow(main));
}

TEST_F(UiWindow, CloseByDefaultDestroys) {
  HWND hwnd = Make(3);
  // LoggingProc does nothing of its own for WM_CLOSE, so the destruction comes from DefWindowProc.
  EXPECT_EQ(SendMessage(hwnd, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(UiWindow, ClientRectLeavesOutTheMenuStrip) {
  HWND hwnd = Make(4, 0, true);
  RECT client;
  ASSERT_TRUE(GetClientRect(hwnd, client));
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  POINT p{0, 0};
  // Client point 0,0 lies below the strip: 20 for the window's top plus the strip's height.
  ClientToScreen(hwnd, p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20 + kMenuBarHeight);
  // The same window in the popup style has no strip.
  SetWindowLongPtr(hwnd, GWL_STYLE, WS_POPUP);
  GetClientRect(hwnd, client);
  EXPECT_EQ(client.bottom, 480 + kMenuBarHeight);
  RECT r{0, 0, 640, 480};
  // A caption adds no height here; the menu flag alone accounts for the growth from 480.
  AdjustWindowRectEx(r, WS_CAPTION, true, 0);
  EXPECT_EQ(r.height(), 480 + kMenuBarHeight);
  DestroyWindow(hwnd);
}

TEST_F(UiWindow, ServerSeesTitleVisibilityAndMinimise) {
  HWND hwnd = Make(5);
  EXPECT_FALSE(server_.State(hwnd).visible);
  SetWindowText(hwnd, "\x83\x51\x81\x5B\x83\x80");  // "ゲーム" in CP932
  ShowWindow(hwnd, SW_SHOW);
  NativeWindowState s = server_.State(hwnd);
  EXPECT_TRUE(s.visible);
  EXPECT_EQ(s.title_utf8, "ゲーム");
  // A minimise by the engine reaches the server and tells the window its size.
  SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_TRUE(server_.State(hwnd).minimised);
  MSG msg;
  // The WM_SIZE waits in the queue and must come out first, although the earlier show also called
  // for a paint.
  ASSERT_EQ(PeekMessage(msg, PM_REMOVE), 1);
  EXPECT_EQ(msg.message, WM_SIZE);
  EXPECT_EQ(msg.wParam, SIZE_MINIMIZED);
  DestroyWindow(hwnd);
}

// A window that appears has nothing on screen yet: it is told to paint once,
// and only then (not when shown again, hidden or shown minimised).
TEST_F(UiWindow, AppearingWindowIsToldToPaint) {
  auto drain = [] {
    std::vector<WindowMessage> seen;
    MSG msg;
    while (PeekMessage(msg, PM_REMOVE)) {
      seen.push_back(msg.message);
      DispatchMessage(msg);  // the default handling validates
    }
    return seen;
  };
  HWND hwnd = Make(7);
  drain();
  ShowWindow(hwnd, SW_SHOW);
  EXPECT_EQ(drain(), std::vector<WindowMessage>{WM_PAINT});
  ShowWindow(hwnd, SW_SHOW);
  EXPECT_TRUE(drain().empty());
  ShowWindow(hwnd, SW_HIDE);
  EXPECT_TRUE(drain().empty());
  ShowWindow(hwnd, SW_SHOWMINIMIZED);
  EXPECT_EQ(drain(), std::vector<WindowMessage>{WM_SIZE});
  DestroyWindow(hwnd);
}

TEST_F(UiWindow, ScreenMetricsComeFromTheServer) {
  server_.SetScreen(800, 600, 16);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
}

TEST_F(UiWindow, PresentCopiesOnlyTheDirtyRectangle) {
  HWND hwnd = Make(6);
  std::vector<uint8_t> frame(4 * 4 * 4, 0x11);
  FrameView view{frame.data(), 4, 4, 16};
  ASSERT_TRUE(PresentFrame(hwnd, view, RECT{0, 0, 4, 4}));
  // Overwrites the whole buffer, so a pixel that still reads 0x11 afterwards proves the server
  // keeps its own copy.
  std::fill(frame.begin(), frame.end(), 0x77);
  ASSERT_TRUE(PresentFrame(hwnd, view, RECT{1, 1, 3, 2}));
  EXPECT_FALSE(PresentFrame(hwnd, view, RECT{5, 5, 9, 9}));  // nothing left after clipping
  int w = 0, h = 0;
  std::vector<uint8_t> picture = server_.Picture(hwnd, &w, &h);
  ASSERT_EQ(w, 4);
  ASSERT_EQ(h, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Right and bottom are exclusive: RECT{1, 1, 3, 2} covers x 1 and 2 on row 1, two pixels of
      // the sixteen.
      const bool dirty = y == 1 && (x == 1 || x == 2);
      EXPECT_EQ(picture[(y * 4 + x) * 4], dirty ? 0x77 : 0x11) << x << "," << y;
    }
  }
  // The call clipped to nothing is not counted as a frame.
  EXPECT_EQ(server_.PresentedFrames(), 2u);
  DestroyWindow(hwnd);
  EXPECT_FALSE(PresentFrame(hwnd, view, RECT{0, 0, 4, 4}));
}

}  // namespace

namespace {

TEST(UiCursorClipboard, CursorFollowsItsDisplayCountAndTextCrossesAsUtf8) {
  pf::FakeWindowServer server;
  // The count starts at 0 and the cursor shows while it is not negative: these calls take it
  // through -1, -2, -1 and back to 0.
  EXPECT_EQ(pf::ShowCursor(false), -1);
  EXPECT_FALSE(server.cursor_visible());
  EXPECT_EQ(pf::ShowCursor(false), -2);
  EXPECT_EQ(pf::ShowCursor(true), -1);
  EXPECT_FALSE(server.cursor_visible());  // still below zero
  EXPECT_EQ(pf::ShowCursor(true), 0);
  EXPECT_TRUE(server.cursor_visible());

  ASSERT_TRUE(pf::SetClipboardText("\x83\x51\x81\x5B\x83\x80"));  // "ゲーム" in CP932
  EXPECT_EQ(server.GetClipboardText(), "ゲーム");
  EXPECT_EQ(pf::GetClipboardText(), "\x83\x51\x81\x5B\x83\x80");
  EXPECT_FALSE(pf::SetClientCursorPos(0, 1, 1));
}

}  // namespace
