/*
 * Feeds made-up desktop events to a fake window server and checks the window messages that the
 * thread's queue then gives. Each test gets a fresh window at a known screen position; Feed
 * injects one event and hands back what Drain took from the queue. Drain also dispatches what it
 * takes, so the window's state moves on as it would in a real message loop, and later steps of a
 * test build on earlier ones. The window procedure shares two globals with the tests: one makes it
 * refuse the screen saver, the other records commands.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/accelerator.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/input_event.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tests/support/ui_windows.h"

namespace {

using namespace pf;
using Kind = InputEvent::Kind;

// Outlives the fixture, so a test that sets it has to clear it again before it ends.
bool g_refuse_screen_saver = false;
std::vector<WPARAM> g_commands;  // WM_COMMAND's wParam, in arrival order

// Answering 1 without going on to DefWindowProc is how this window refuses the screen saver. A
// command is recorded and still gets the default handling.
LRESULT InputTestProc(HWND hwnd, WindowMessage message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSCOMMAND && wParam == SC_SCREENSAVE && g_refuse_screen_saver) return 1;
  if (message == WM_COMMAND) g_commands.push_back(wParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class UiInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The outer height has the menu strip added to 480, which leaves a client area of 640 by 480.
    // The wheel test relies on the origin 100, 50 and the restore step on the client size.
    hwnd_ = qvrtest::MakeTestWindow("InputTestClass", InputTestProc,
                                    RECT{100, 50, 100 + 640, 50 + 480 + kMenuBarHeight}, 0, true);
    // Throws away what creating the window queued, so the exact message counts in the tests start
    // from an empty queue.
    Drain();
  }
  void TearDown() override { DestroyWindow(hwnd_); }
  std::vector<MSG> Drain() {
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessage(msg, PM_REMOVE)) {
      // Paint messages are dispatched but not returned: they depend on drawing, not on the event
      // fed, and would upset the counts.
      if (msg.message != WM_PAINT) out.push_back(msg);
      DispatchMessage(msg);
    }
    return out;
  }
  // The event is taken by value, so the handle is set on a copy and the caller can change one
  // field of its own event and feed it again.
  std::vector<MSG> Feed(InputEvent e) {
    e.hwnd = hwnd_;
    server_.Inject(e);
    return Drain();
  }
  // Exists before SetUp makes the window and until after TearDown destroys it.
  FakeWindowServer server_;
  HWND hwnd_ = 0;
};

TEST_F(UiInput, KeysBecomeVirtualKeyMessages) {
  struct Case {
    int scancode;
    uint32_t mods;
    bool down;
    bool repeat;
    WindowMessage message;
    WPARAM vk;
    bool previous_down;
  };
  // The rows run in order on one window. The first three press, hold and release A, so the last
  // row's Alt+A finds the key up again and expects no previous state.
  const Case cases[] = {
      {4, 0, true, false, WM_KEYDOWN, 'A', false},                    // A
      {4, 0, true, true, WM_KEYDOWN, 'A', true},                      // held: repeated, previous state down
      {4, 0, false, false, WM_KEYUP, 'A', true},                      // released
      {40, 0, true, false, WM_KEYDOWN, VK_RETURN, false},             // Return
      {41, 0, true, false, WM_KEYDOWN, VK_ESCAPE, false},             // Escape
      {44, 0, true, false, WM_KEYDOWN, VK_SPACE, false},              // Space
      {82, 0, true, false, WM_KEYDOWN, VK_UP, false},                 // Up
      {39, 0, true, false, WM_KEYDOWN, '0', false},                   // 0
      {98, 0, true, false, WM_KEYDOWN, 0x60, false},                  // keypad 0
      {225, 0, true, false, WM_KEYDOWN, VK_SHIFT, false},             // left shift
      {67, 0, true, false, WM_SYSKEYDOWN, VK_F10, false},             // F10 is a system key
      {4, InputEvent::kAlt, true, false, WM_SYSKEYDOWN, 'A', false},  // Alt+A
  };
  for (const Case& c : cases) {
    InputEvent e;
    e.kind = c.down ? Kind::kKeyDown : Kind::kKeyUp;
    e.scancode = c.scancode;
    e.mods = c.mods;
    e.repeat = c.repeat;
    std::vector<MSG> got = Feed(e);
    // Exactly one message: Return or Space brings no character message along with its key message.
    // The assertion also guards the reads of got[0] below.
    ASSERT_EQ(got.size(), 1u) << c.scancode;
    EXPECT_EQ(got[0].message, c.message) << c.scancode;
    EXPECT_EQ(got[0].wParam, c.vk) << c.scancode;
    // Bit 30 is the key's previous state and bit 31 is set on a release: a first press has 0 and
    // 0, a held repeat 1 and 0, a release 1 and 1.
    EXPECT_EQ((got[0].lParam >> 30) & 1, c.previous_down ? 1 : 0) << c.scancode;
    EXPECT_EQ((got[0].lParam >> 31) & 1, c.down ? 0 : 1) << c.scancode;
  }
  // A key without a code gives nothing.
  InputEvent unknown;
  unknown.kind = Kind::kKeyDown;
  unknown.scancode = 0;
  EXPECT_TRUE(Feed(unknown).empty());
}

// A busy thread takes a key long after the desktop reported it, maybe after
// Alt went up again: the accelerator meets the modifiers held when the key
// went down, never those of the moment the thread gets to it.
TEST_F(UiInput, AcceleratorsMeetTheModifiersOfTheKeysOwnMoment) {
  constexpr int kControlKey = 224, kAltKey = 226, kReturnKey = 40;
  constexpr uint32_t kAlt = InputEvent::kAlt, kControl = InputEvent::kControl;
  struct Step {
    int scancode;
    bool down;
    uint32_t mods;  // as the desktop reports them with the key
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    size_t commands;
  };
  // The modifiers include the effect of the key itself: Alt's own press already carries kAlt, and
  // its release carries 0.
  const Case cases[] = {
      {"Alt+Enter, Alt released before the thread looks",
       {{kAltKey, true, kAlt}, {kReturnKey, true, kAlt}, {kReturnKey, false, kAlt}, {kAltKey, false, 0}},
       1},
      {"Enter, then Alt pressed before the thread looks",
       {{kReturnKey, true, 0}, {kAltKey, true, kAlt}, {kReturnKey, false, kAlt}, {kAltKey, false, 0}},
       0},
      {"two presses under one Alt",
       {{kAltKey, true, kAlt},
        {kReturnKey, true, kAlt},
        {kReturnKey, false, kAlt},
        {kReturnKey, true, kAlt},
        {kReturnKey, false, kAlt},
        {kAltKey, false, 0}},
       2},
      {"Ctrl+Enter",
       {{kControlKey, true, kControl},
        {kReturnKey, true, kControl},
        {kReturnKey, false, kControl},
        {kControlKey, false, 0}},
       0},
  };
  // The only entry wants Alt with Return, so Ctrl+Enter has to pass through without a command.
  const AcceleratorTable table = {Accelerator{Accelerator::kAlt, VK_RETURN, 40012}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_commands.clear();
    // Every key is reported before the thread takes the first.
    for (const Step& step : c.steps) {
      // Injected directly, because Feed would drain after each key and no later Alt change would
      // be waiting in the queue when Return is taken.
      InputEvent e;
      e.hwnd = hwnd_;
      e.kind = step.down ? Kind::kKeyDown : Kind::kKeyUp;
      e.scancode = step.scancode;
      e.mods = step.mods;
      server_.Inject(e);
    }
    MSG msg;
    while (PeekMessage(msg, PM_REMOVE)) {
      // A message the table has turned into a command must not be dispatched as a key as well.
      if (!TranslateAccelerator(hwnd_, table, msg)) DispatchMessage(msg);
    }
    // The expected list repeats one value as often as the case asks, and is empty for 0. The high
    // word 1 marks a command from an accelerator; a menu's has 0 there.
    EXPECT_EQ(g_commands, std::vector<WPARAM>(c.commands, MAKEWPARAM(40012, 1)));
    EXPECT_EQ(HeldModifiers(), 0) << "the last key message has every modifier up";
  }
}

TEST_F(UiInput, MouseMessagesCarryClientCoordinatesAndButtons) {
  InputEvent move;
  move.kind = Kind::kMouseMove;
  move.x = 30;
  move.y = 5;  // inside the menu strip: above the client area
  std::vector<MSG> got = Feed(move);
  ASSERT_EQ(got.size(), 1u);  // no WM_SETCURSOR outside the client area
  EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
  // Events count y from the top of the window, menu strip included, while messages count from the
  // client area, so a point in the strip comes out negative.
  EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 5 - kMenuBarHeight);

  move.y = kMenuBarHeight + 40;
  got = Feed(move);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 30);
  EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 40);
  EXPECT_EQ(got[1].message, WM_SETCURSOR);
  EXPECT_EQ(got[1].wParam, hwnd_);
  // The low word is the hit-test code, the high word the mouse message that led to the cursor
  // request.
  EXPECT_EQ(got[1].lParam, HTCLIENT | (static_cast<LPARAM>(WindowMessageNumber(WM_MOUSEMOVE)) << 16));

  struct Case {
    int button;
    WindowMessage down;
    WindowMessage up;
    WPARAM flag;
    int xbutton;
  };
  const Case cases[] = {
      {InputEvent::kLeft, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, 0},
      {InputEvent::kRight, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, 0},
      {InputEvent::kMiddle, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, 0},
      {InputEvent::kExtra1, WM_XBUTTONDOWN, WM_XBUTTONUP, MK_XBUTTON1, XBUTTON1},
      {InputEvent::kExtra2, WM_XBUTTONDOWN, WM_XBUTTONUP, MK_XBUTTON2, XBUTTON2},
  };
  // Each button goes up before the next goes down, so the held-button word can be compared for
  // equality with a single flag.
  for (const Case& c : cases) {
    InputEvent b;
    b.button = c.button;
    b.x = 7;
    b.y = kMenuBarHeight + 9;
    b.kind = Kind::kButtonDown;
    got = Feed(b);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, c.down);
    EXPECT_EQ(LOWORD(got[0].wParam), c.flag);  // the button is held now
    // Only the two extra buttons share a message, so only they need the high word to tell them
    // apart; the others expect 0.
    EXPECT_EQ(HIWORD(got[0].wParam), c.xbutton);
    EXPECT_EQ(got[0].lParam, MAKELPARAM(7, 9));
    b.kind = Kind::kButtonUp;
    got = Feed(b);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, c.up);
    // A release reports the buttons still held after it, here none.
    EXPECT_EQ(LOWORD(got[0].wParam), 0);
  }
  // Negative coordinates stay signed (a drag out of the window).
  move.x = -12;
  move.y = kMenuBarHeight - 30;
  got = Feed(move);
  // In a 16-bit word -12 is 0xFFF4, which would read as 65524 if the sign were lost.
  EXPECT_EQ(GET_X_LPARAM(got[0].lParam), -12);
  EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), -30);
}

TEST_F(UiInput, WheelNotchesAre120EachWithScreenCoordinates) {
  struct Case {
    int notches;
    bool flipped;
    int delta;
  };
  // Several notches in one event make one message with the summed delta, 3 giving 360; a flipped
  // wheel turns the sign, so 1 gives -120.
  const Case cases[] = {{1, false, 120}, {-1, false, -120}, {3, false, 360}, {1, true, -120}};
  for (const Case& c : cases) {
    InputEvent w;
    w.kind = Kind::kWheel;
    w.wheel = c.notches;
    w.flipped = c.flipped;
    w.x = 10;
    w.y = kMenuBarHeight + 10;
    std::vector<MSG> got = Feed(w);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[0].wParam), c.delta);
    // Unlike the other mouse messages, the wheel's position is on the screen: the window's left
    // edge 100 plus 10 is 110, and the menu strip is not taken off y.
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 110);
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 50 + kMenuBarHeight + 10);
  }
}

// One window goes through all the steps in order, so each step starts from the state the last one
// left. Closing comes last because it destroys the window.
TEST_F(UiInput, WindowEventsBecomeActivationSizeAndClose) {
  InputEvent e;
  e.kind = Kind::kFocusGained;
  std::vector<MSG> got = Feed(e);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_ACTIVATE);
  EXPECT_EQ(LOWORD(got[0].wParam), WA_ACTIVE);
  EXPECT_EQ(GetForegroundWindow(), hwnd_);
  EXPECT_TRUE(server_.screen_saver_allowed());
  // A window that refuses the screen saver keeps it off from its activation on.
  g_refuse_screen_saver = true;
  // The window is already active; a second focus event makes it be asked about the screen saver
  // again, now with the refusal on.
  Feed(e);
  EXPECT_FALSE(server_.screen_saver_allowed());
  g_refuse_screen_saver = false;

  e.kind = Kind::kFocusLost;
  got = Feed(e);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(LOWORD(got[0].wParam), WA_INACTIVE);

  // The desktop minimises: the command arrives with its effect done, then the size.
  e.kind = Kind::kMinimised;
  got = Feed(e);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_SYSCOMMAND);
  EXPECT_EQ(got[0].wParam, SC_MINIMIZE);
  EXPECT_EQ(got[1].message, WM_SIZE);
  EXPECT_EQ(got[1].wParam, SIZE_MINIMIZED);
  EXPECT_TRUE(IsIconic(hwnd_));
  EXPECT_TRUE(Feed(e).empty());  // already minimised: nothing new

  e.kind = Kind::kRestored;
  got = Feed(e);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].wParam, SC_RESTORE);
  EXPECT_EQ(got[1].wParam, SIZE_RESTORED);
  // The size reported is the client area's, without the menu strip that SetUp added to the height.
  EXPECT_EQ(got[1].lParam, MAKELPARAM(640, 480));

  e.kind = Kind::kText;
  e.text = "あ";
  got = Feed(e);
  ASSERT_EQ(got.size(), 2u);  // lead and trail byte of CP932 0x82A0
  EXPECT_EQ(got[0].wParam, 0x82u);
  EXPECT_EQ(got[1].wParam, 0xA0u);

  e.kind = Kind::kClose;
  got = Feed(e);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_CLOSE);
  EXPECT_FALSE(IsWindow(hwnd_));  // the default handling destroyed it
}

}  // namespace
