// The real window server on SDL's dummy video driver: desktop events pushed
// into SDL come out as the right window messages.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/window_thread_call.h"
#include "platform/ui/cursor_clipboard.h"
#include "platform/ui/desktop_events_for_testing.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/ime_context.h"
#include "platform/ui/message.h"
#include "platform/ui/message_box.h"
#include "platform/ui/run_window_server.h"
#include "platform/ui/window.h"
#include "platform/ui/window_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_windows.h"
#include "tests/support/wire_window_message.h"

namespace {

using namespace pf;
using Kind = InputEvent::Kind;

// Messages taken while waiting for another one, in arrival order.
std::vector<MSG> g_earlier;

// Takes messages until one with that number arrives (5 s at most); one that
// arrived while waiting for another counts. Paint requests are answered.
bool WaitFor(WindowMessage message, MSG& out) {
  for (auto it = g_earlier.begin(); it != g_earlier.end(); ++it) {
    if (it->message == message) {
      out = *it;
      g_earlier.erase(it);
      return true;
    }
  }
  const uint64_t deadline = MonotonicMs() + 5000;
  while (MonotonicMs() < deadline) {
    MsgWaitForMultipleObjects({}, 100);
    while (PeekMessage(out, PM_REMOVE)) {
      if (out.message == message) return true;
      // A paint request stays until the window is painted.
      if (out.message == WM_PAINT) DispatchMessage(out);
      g_earlier.push_back(out);
    }
  }
  return false;
}

TEST(UiSdlServer, DesktopEventsArriveAsWindowMessages) {
  // The dummy driver, whatever display this machine has, and the headless
  // tooling: read when the server starts.
  qvrtest::TempDir frames;
  setenv("QVR_HEADLESS", "1", 1);
  setenv("QVR_QUIT_AFTER_FRAMES", "2", 1);
  setenv("QVR_CLICK_EVERY", "2", 1);
  setenv("QVR_FRAME_DIR", frames.path().c_str(), 1);
  setenv("QVR_FRAME_EVERY", "1", 1);
  WindowClass cls;
  cls.name = "SdlTestClass";
  cls.procedure = qvrtest::PlainWindowProc;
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
    // The headless desktop gives the window that appears the focus, as a
    // real one would: the engine tracks the pointer only while active.
    EXPECT_TRUE(WaitFor(WM_ACTIVATE, msg));
    EXPECT_EQ(LOWORD(msg.wParam), WA_ACTIVE);
    EXPECT_EQ(GetForegroundWindow(), hwnd);
    // The clipboard of the dummy driver: a text with CR LF and Japanese goes
    // to the desktop as UTF-8 and comes back as it was.
    const std::string copied = "a\r\n\x83\x51\x81\x5B\x83\x80";  // "ゲーム" in CP932
    EXPECT_TRUE(SetClipboardText(copied));
    EXPECT_EQ(CurrentWindowServer()->GetClipboardText(), "a\r\nゲーム");
    EXPECT_EQ(GetClipboardText(), copied);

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

    InputEvent minimise;
    minimise.hwnd = hwnd;
    minimise.kind = Kind::kMinimised;
    EXPECT_TRUE(PushDesktopEventForTesting(minimise));
    EXPECT_TRUE(WaitFor(WM_SYSCOMMAND, msg));
    EXPECT_EQ(msg.wParam, SC_MINIMIZE);
    EXPECT_TRUE(WaitFor(WM_SIZE, msg));
    EXPECT_EQ(msg.wParam, SIZE_MINIMIZED);
    EXPECT_TRUE(IsIconic(hwnd));

    InputEvent close;
    close.hwnd = hwnd;
    close.kind = Kind::kClose;
    EXPECT_TRUE(PushDesktopEventForTesting(close));
    EXPECT_TRUE(WaitFor(WM_CLOSE, msg));

    // Frames handed over are taken by the server: each is dumped and the
    // second brings the automatic click. Presented frames never close. The
    // second frame differs everywhere, but only its dirty rectangle counts.
    g_earlier.clear();  // what the frames bring is looked at alone
    std::vector<uint8_t> frame(320 * 240 * 4, 0x40);
    EXPECT_TRUE(PresentFrame(hwnd, FrameView{frame.data(), 320, 240, 320 * 4}, RECT{0, 0, 320, 240}));
    std::vector<uint8_t> second(320 * 240 * 4, 0x90);
    EXPECT_TRUE(PresentFrame(hwnd, FrameView{second.data(), 320, 240, 320 * 4}, RECT{20, 30, 50, 40}));
    // The close comes after the game's frames, drawn or not: the second one
    // is the last one wanted. The server posts it before NoteGameFrame returns.
    NoteGameFrame(hwnd);
    while (PeekMessage(msg, PM_REMOVE)) {
      EXPECT_NE(msg.message, WM_CLOSE);
      g_earlier.push_back(msg);
    }
    NoteGameFrame(hwnd);
    EXPECT_TRUE(WaitFor(WM_CLOSE, msg));
    // The click: the pointer moves to the centre of the client area, then the
    // left button goes down and up there. The click follows the second
    // frame, so it may come before or after the close: only its own order
    // counts. Everything that arrived is kept in arrival order.
    EXPECT_TRUE(WaitFor(WM_LBUTTONUP, msg));
    EXPECT_EQ(msg.lParam, MAKELPARAM(160, 120));
    auto first_of = [](WindowMessage message) {
      for (size_t i = 0; i < g_earlier.size(); ++i) {
        if (g_earlier[i].message == message) return static_cast<int>(i);
      }
      return -1;
    };
    const int move = first_of(WM_MOUSEMOVE);
    const int down = first_of(WM_LBUTTONDOWN);
    EXPECT_GE(move, 0);
    EXPECT_GT(down, move);
    if (move >= 0 && down > move) {
      EXPECT_EQ(g_earlier[move].lParam, MAKELPARAM(160, 120));
      EXPECT_EQ(g_earlier[down].lParam, MAKELPARAM(160, 120));
    }
    DestroyWindow(hwnd);
    failures = ::testing::Test::HasFailure() ? 1 : 0;
    return 5;
  });
  EXPECT_EQ(code, 5);  // the entry's exit code comes back from the server
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(CurrentWindowServer(), nullptr);
  UnregisterClass("SdlTestClass");
  // The run's headless answers ended with it: a box now goes to the window
  // server there is.
  {
    FakeWindowServer fake;
    int shown = 0;
    fake.SetMessageBoxHandler([&](const MessageBoxRequest&) {
      ++shown;
      return IDNO;
    });
    EXPECT_EQ(MessageBox(0, "text", "caption", MB_YESNO), IDNO);
    EXPECT_EQ(shown, 1);
  }
  // Each dump shows the window's picture: the first frame whole, then the
  // second frame's dirty rectangle over it and nothing else of the second.
  for (int number : {1, 2}) {
    SCOPED_TRACE(number);
    const std::string dump = qvrtest::TempDir::ReadFile(frames.Join("frame_00000" + std::to_string(number) + ".bmp"));
    ASSERT_EQ(dump.size(), 54u + 320u * 240u * 3u);
    EXPECT_EQ(dump.substr(0, 2), "BM");
    int wrong = 0;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool dirty = number == 2 && x >= 20 && x < 50 && y >= 30 && y < 40;
        const size_t at = 54 + size_t(239 - y) * 320 * 3 + size_t(x) * 3;  // rows bottom-up
        for (int k = 0; k < 3; ++k) wrong += static_cast<uint8_t>(dump[at + k]) != (dirty ? 0x90 : 0x40);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The system's polite ends (SIGTERM, SIGINT) reach the program's main window
// as the end of the session: the engine ends without asking. One that comes
// before the main window exists waits for it; one that comes with an owned
// window there goes to the main window. One signal a run: a second one long
// after the first would end this test program.
TEST(UiSdlServer, TerminationSignalsEndTheSessionOfTheMainWindow) {
  setenv("QVR_HEADLESS", "1", 1);
  WindowClass cls;
  cls.name = "SdlSignalTestClass";
  cls.procedure = qvrtest::PlainWindowProc;
  ASSERT_NE(RegisterClass(cls), 0);
  for (const bool before_the_window : {true, false}) {
    SCOPED_TRACE(before_the_window ? "before the window" : "with an owned window");
    g_earlier.clear();
    int failures = 0;
    const int code = RunWindowServer([&]() -> int {
      if (before_the_window) {
        raise(SIGTERM);
        SleepMs(50);  // the watch has seen it; no window is there to tell yet
      }
      CreateWindowParams p;
      p.class_name = "SdlSignalTestClass";
      p.title = "test";
      p.window_rect = RECT{0, 0, 320, 240};
      const HWND hwnd = CreateWindow(p);
      if (!before_the_window) {
        // An owned window is not the main window: the end goes to the first.
        p.owner = hwnd;
        CreateWindow(p);
        raise(SIGINT);
      }
      MSG msg;
      EXPECT_TRUE(WaitFor(WM_ENDSESSION, msg));
      EXPECT_EQ(msg.hwnd, hwnd);
      EXPECT_NE(msg.wParam, 0u);
      DestroyWindow(hwnd);
      failures = ::testing::Test::HasFailure() ? 1 : 0;
      return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(failures, 0);
    // The process's end goes on after the server's: the signals stay caught
    // to its end, never back to the default end by the signal.
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
      struct sigaction now = {};
      sigaction(number, nullptr, &now);
      EXPECT_NE(now.sa_handler, SIG_DFL) << number;
    }
  }
  UnregisterClass("SdlSignalTestClass");
}

// The window server takes work for its thread while it serves, from the
// thread that runs the game, and once it has stopped the work runs in place.
TEST(UiSdlServer, WorkForTheWindowThreadRunsOnTheServersThreadWhileItServes) {
  setenv("QVR_HEADLESS", "1", 1);
  const std::thread::id server_thread = std::this_thread::get_id();
  std::thread::id ran_on;
  bool ran = false;
  const int code = RunWindowServer([&]() -> int {
    ran = RunOnWindowThread([&] { ran_on = std::this_thread::get_id(); });
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(ran_on, server_thread);
  std::thread::id after_on;
  std::thread([&] { EXPECT_TRUE(RunOnWindowThread([&] { after_on = std::this_thread::get_id(); }, 1000)); }).join();
  EXPECT_NE(after_on, std::thread::id());
  EXPECT_NE(after_on, server_thread);
}

// A question that ends as a player's Cancel does, with 42.
INT_PTR QuestionCancelledWith42(HWND dialog, WindowMessage message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 42);
  return message == WM_COMMAND || message == WM_INITDIALOG ? 1 : 0;
}

// The first start's question comes before the main window: each polite end
// (SIGTERM, SIGINT, a logout's SIGHUP), sent once while the question waits
// for a player, closes it unanswered, and the main window made afterwards
// is told that the session ends.
TEST(UiSdlServer, ASignalWhileAQuestionWaitsClosesItAndEndsTheSession) {
  setenv("QVR_HEADLESS", "1", 1);
  WindowClass cls;
  cls.name = "SdlQuestionSignalClass";
  cls.procedure = qvrtest::PlainWindowProc;
  ASSERT_NE(RegisterClass(cls), 0);
  DialogTemplate question;
  question.caption_utf8 = "question";
  question.width_dlu = 100;
  question.height_dlu = 40;
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    g_earlier.clear();
    const int code = RunWindowServer([&]() -> int {
      // Nobody answers: the question waits as it does for a player.
      SetDialogAnswerer(nullptr);
      std::thread sender([signal_number] {
        bool up = false;
        for (int i = 0; i < 10000 && !up; ++i) {
          for (HWND top : TopLevelWindows()) up = up || (IsDialog(top) && IsWindowVisible(top));
          if (!up) SleepMs(1);
        }
        kill(getpid(), signal_number);
      });
      EXPECT_EQ(DialogBoxIndirectParam(question, 0, QuestionCancelledWith42, 0), 42);
      sender.join();
      CreateWindowParams p;
      p.class_name = "SdlQuestionSignalClass";
      p.title = "main";
      p.window_rect = RECT{0, 0, 320, 240};
      const HWND hwnd = CreateWindow(p);
      MSG msg;
      EXPECT_TRUE(WaitFor(WM_ENDSESSION, msg));
      // The question is no main window: the end waited for this one.
      EXPECT_EQ(msg.hwnd, hwnd);
      DestroyWindow(hwnd);
      return 0;
    });
    EXPECT_EQ(code, 0);
  }
  UnregisterClass("SdlQuestionSignalClass");
}

// The main window's input method on the desktop is the server's: the
// engine closes it while the game fills the display and opens it again.
// Closed, it composes nothing, but typed characters still come: a dialog's
// field must take a name over full screen.
TEST(UiSdlServer, AClosedInputMethodStopsCompositionButNotTyping) {
  setenv("QVR_HEADLESS", "1", 1);
  WindowClass cls;
  cls.name = "SdlImeTestClass";
  cls.procedure = qvrtest::PlainWindowProc;
  ASSERT_NE(RegisterClass(cls), 0);
  int failures = 0;
  const int code = RunWindowServer([&]() -> int {
    CreateWindowParams p;
    p.class_name = "SdlImeTestClass";
    p.title = "test";
    p.window_rect = RECT{0, 0, 320, 240};
    const HWND hwnd = CreateWindow(p);
    ImeBackend& ime = CurrentImeBackend();
    const uintptr_t context = ime.GetContext(hwnd);
    EXPECT_NE(context, 0u);
    for (const bool open : {false, true, false, true}) {
      ime.SetOpenStatus(context, open);
      EXPECT_EQ(ime.GetOpenStatus(context), open);
      // A call to the server runs after the change it was posted behind.
      GetClipboardText();
      EXPECT_EQ(SDL_EventState(SDL_TEXTINPUT, SDL_QUERY), SDL_ENABLE) << "typing, open " << open;
      EXPECT_EQ(SDL_EventState(SDL_TEXTEDITING, SDL_QUERY), open ? SDL_ENABLE : SDL_DISABLE) << "composing";
    }
    DestroyWindow(hwnd);
    EXPECT_EQ(ime.GetContext(hwnd), 0u) << "a window that is gone has none";
    failures = ::testing::Test::HasFailure() ? 1 : 0;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(failures, 0);
  UnregisterClass("SdlImeTestClass");
}

}  // namespace
