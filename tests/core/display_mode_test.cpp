/*
 * Checks how the game takes over the display and gives it back, and how the input method is closed
 * and reopened around that. The mode tests build a qnDisplayMode over a FakeDisplay or a
 * FakeWindowServer, call Enter, read back the requests, windows or screen metrics, and end the
 * switch by Leave or by destroying the object. The input method tests drive qnImeState through
 * Close and Reapply, over a FakeIme or the server's own input method. In both groups the fake is
 * declared first and outlives the object under test, whose destructor may still have to restore
 * through it.
 */
#include "core/display_mode.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/ime_state.h"
#include "platform/ui/display_modes.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/ime_context.h"
#include "platform/ui/window.h"
#include "tests/support/sys_info_fakes.h"
#include "tests/support/ui_windows.h"

namespace {

using qvrtest::FakeDisplay;

TEST(DisplayModeTest, EnterPicksExactModeAndRefreshRate) {
  struct Case {
    const char* what;
    pf::DisplayModeInfo desktop;
    std::vector<pf::DisplayModeInfo> modes;
    int depth;
    int entered;
    int requested_bpp, requested_rate;  // requested_bpp 0: no request
  };
  // The requested rate is the desktop's only if the matching mode list offers it: with a 60 Hz
  // desktop, modes at 75 and 60 lead to a request for 60, while a lone 75 leads to a request with
  // rate 0. Depth -1 on a 16-bit desktop skips the 32-bit mode and asks for 16. The last two rows
  // show that a display no larger than the game is left alone even though the exact mode is
  // listed.
  const Case cases[] = {
      {"same rate kept", {1920, 1080, 32, 60}, {{800, 600, 32, 75}, {800, 600, 32, 60}}, 32, 1, 32, 60},
      {"another rate only: none asked", {1920, 1080, 32, 60}, {{800, 600, 32, 75}}, 32, 1, 32, 0},
      {"depth -1 is the desktop's", {1920, 1080, 16, 60}, {{800, 600, 32, 60}, {800, 600, 16, 60}}, -1, 1, 16, 60},
      {"no mode of that depth", {1920, 1080, 32, 60}, {{800, 600, 16, 60}}, 32, 0, 0, 0},
      {"display as large as the game", {800, 600, 32, 60}, {{800, 600, 32, 60}}, 32, 0, 0, 0},
      {"display smaller than the game", {640, 480, 32, 60}, {{800, 600, 32, 60}}, 32, 0, 0, 0},
  };
  for (const Case& c : cases) {
    FakeDisplay display(c.desktop, c.modes);
    qnDisplayMode mode(800, 600, c.depth);
    EXPECT_EQ(mode.Enter(), c.entered) << c.what;
    EXPECT_EQ(mode.active(), c.entered == 1) << c.what;
    // Rows that expect no request end here. The display must not have been touched, and Leave must
    // answer 0 because there is nothing to undo.
    if (c.requested_bpp == 0) {
      EXPECT_TRUE(display.requests.empty()) << c.what;
      EXPECT_EQ(mode.Leave(), 0) << c.what;
      continue;
    }
    ASSERT_EQ(display.requests.size(), 1u) << c.what;
    EXPECT_EQ(display.requests[0].width, 800);
    EXPECT_EQ(display.requests[0].height, 600);
    EXPECT_EQ(display.requests[0].bpp, c.requested_bpp) << c.what;
    EXPECT_EQ(display.requests[0].refresh_rate, c.requested_rate) << c.what;
    EXPECT_EQ(mode.IsGameMode(), 1);
    // The display now has the size asked for, so a second Enter is refused just as in the "as
    // large as the game" row. One Leave is then enough to undo the switch, and a further Leave
    // returns 0.
    EXPECT_EQ(mode.Enter(), 0) << "already in the game's size";
    EXPECT_EQ(mode.Leave(), 1);
    EXPECT_EQ(display.restores, 1);
    EXPECT_EQ(mode.IsGameMode(), 0);
    EXPECT_EQ(mode.Leave(), 0);
  }
}

TEST(DisplayModeTest, RefusedChangeStaysInactiveAndDestructorRestores) {
  FakeDisplay display({1920, 1080, 32, 60}, {{800, 600, 32, 60}});
  {
    display.refuse = true;
    qnDisplayMode mode(800, 600, 32);
    EXPECT_EQ(mode.Enter(), 0);
    EXPECT_FALSE(mode.active());
  }
  // A switcher whose request was turned down never became active, so its destructor must not
  // restore a mode it did not change.
  EXPECT_EQ(display.restores, 0);
  display.refuse = false;
  {
    qnDisplayMode mode(800, 600, 32);
    ASSERT_EQ(mode.Enter(), 1);
    // HasMode takes the depth before the width and height. The display lists 800x600 at 32 bits
    // only, so the same size at 16 bits is not found.
    EXPECT_EQ(qnDisplayMode::HasMode(32, 800, 600), 1);
    EXPECT_EQ(qnDisplayMode::HasMode(16, 800, 600), 0);
  }
  EXPECT_EQ(display.restores, 1) << "the desktop's mode comes back with the switcher";
}

bool SameRect(const pf::RECT& a, const pf::RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Full screen moves the windows (the main window takes the display's
// corner at the game's size); leaving it, or the switcher's end while full
// screen, puts every window that still exists back where it was.
TEST(DisplayModeTest, TheWayBackPutsTheWindowsWhereTheyWere) {
  // One display serves both passes of the loop. The first pass must really give the desktop's size
  // back, or Enter would return 0 in the second.
  FakeDisplay display({1920, 1080, 32, 60}, {{800, 600, 32, 60}});
  // The main window is 800x620, 20 taller than the game, so putting back its corner without its
  // size would fail the comparison.
  const pf::RECT main_at{560, 230, 560 + 800, 230 + 620}, other_at{10, 20, 110, 220};
  for (const bool by_leave : {true, false}) {
    SCOPED_TRACE(by_leave ? "left" : "the switcher ended");
    const pf::HWND main = qvrtest::MakeTestWindow("DisplayModePlaces", qvrtest::PlainWindowProc, main_at);
    const pf::HWND other = qvrtest::MakeTestWindow("DisplayModePlaces", qvrtest::PlainWindowProc, other_at);
    // This window is destroyed while full screen is on, so the way back meets a handle that no
    // longer names a window and must pass over it.
    const pf::HWND closed = qvrtest::MakeTestWindow("DisplayModePlaces", qvrtest::PlainWindowProc, other_at);
    {
      qnDisplayMode mode(800, 600, 32);
      ASSERT_EQ(mode.Enter(), 1);
      pf::SetWindowPos(main, 0, 0, 800, 600, pf::SWP_NOZORDER);
      pf::SetWindowPos(other, 5, 5, 0, 0, pf::SWP_NOSIZE | pf::SWP_NOZORDER);
      pf::DestroyWindow(closed);
      if (by_leave) {
        ASSERT_EQ(mode.Leave(), 1);
        // A window moved after the way back stays where it was put.
        pf::SetWindowPos(other, 7, 7, 0, 0, pf::SWP_NOSIZE | pf::SWP_NOZORDER);
        EXPECT_EQ(mode.Leave(), 0);
      }
    }
    pf::RECT now;
    ASSERT_TRUE(pf::GetWindowRect(main, now));
    EXPECT_TRUE(SameRect(now, main_at)) << now.left << "," << now.top << " " << now.width() << "x" << now.height();
    ASSERT_TRUE(pf::GetWindowRect(other, now));
    // Left is 7 after Leave, since the later move must survive both the second Leave and the
    // destructor. When the destructor does the restoring, left returns from 5 to 10.
    EXPECT_EQ(now.left, by_leave ? 7 : other_at.left);
    EXPECT_EQ(now.height(), other_at.height());
    EXPECT_FALSE(pf::IsWindow(closed));
    pf::DestroyWindow(main);
    pf::DestroyWindow(other);
  }
}

std::vector<pf::LPARAM> g_display_changes;

// WM_DISPLAYCHANGE carries the colour depth in wParam, and the width and height in the low and
// high words of lParam. The depth is expected to be 32 on the way in and on the way back, because
// the switch is made with the desktop's depth.
pf::LRESULT RecordDisplayChanges(pf::HWND hwnd, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam) {
  if (message == pf::WM_DISPLAYCHANGE) {
    g_display_changes.push_back(lParam);
    EXPECT_EQ(wParam, 32u);
  }
  return pf::DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(DisplayModeTest, VirtualDisplayReportsTheGameSizeAndTellsTheWindows) {
  pf::FakeWindowServer server;
  server.SetScreen(1920, 1080, 32);
  // The log is a global, so it is emptied before the window exists; the counts of 1 and 2 below
  // then belong to this test's Enter and Leave.
  g_display_changes.clear();
  const pf::HWND hwnd = qvrtest::MakeTestWindow("DisplayModeTestWindow", RecordDisplayChanges);
  {
    qnDisplayMode mode(800, 600, -1);
    ASSERT_EQ(mode.Enter(), 1);
    EXPECT_EQ(pf::GetSystemMetrics(pf::SM_CXSCREEN), 800);
    EXPECT_EQ(pf::GetSystemMetrics(pf::SM_CYSCREEN), 600);
    ASSERT_EQ(g_display_changes.size(), 1u) << "sent before Enter returns";
    EXPECT_EQ(g_display_changes[0], static_cast<pf::LPARAM>(800 | (600 << 16)));
    EXPECT_EQ(mode.Leave(), 1);
    EXPECT_EQ(pf::GetSystemMetrics(pf::SM_CXSCREEN), 1920);
    ASSERT_EQ(g_display_changes.size(), 2u);
    EXPECT_EQ(g_display_changes[1], static_cast<pf::LPARAM>(1920 | (1080 << 16)));
  }
  pf::DestroyWindow(hwnd);
}

// Stands in for the input method and installs itself as the process-wide backend for as long as it
// lives. The tests keep each qnImeState in an inner block so that its destructor still finds this
// backend.
class FakeIme : public pf::ImeBackend {
 public:
  explicit FakeIme(bool has_context) : has_context_(has_context) { pf::SetImeBackend(this); }
  ~FakeIme() override { pf::SetImeBackend(nullptr); }

  bool open = true;
  pf::POINT position{30, 40};
  int releases = 0;
  // Counts the status and position calls but neither GetContext nor ReleaseContext, so a test can
  // ask for a context and still expect 0 here.
  int calls = 0;

  uintptr_t GetContext(pf::HWND) override { return has_context_ ? 77 : 0; }
  bool GetOpenStatus(uintptr_t) override { return ++calls, open; }
  void SetOpenStatus(uintptr_t context, bool o) override {
    ++calls;
    EXPECT_EQ(context, 77u);
    open = o;
  }
  bool GetStatusWindowPos(uintptr_t, pf::POINT& out) override {
    ++calls;
    out = position;
    return true;
  }
  void SetStatusWindowPos(uintptr_t, const pf::POINT& p) override { ++calls, position = p; }
  void ReleaseContext(pf::HWND, uintptr_t) override { ++releases; }

 private:
  bool has_context_;
};

TEST(ImeStateTest, ClosedReappliedAndRestored) {
  FakeIme ime(true);
  {
    qnImeState state(0x10001);
    ASSERT_TRUE(state.has_context());
    // The state must have noted the position when it was built: {30, 40} is overwritten here, yet
    // it is what the destructor has to bring back.
    ime.position = {1, 2};  // moved while the game ran
    state.Close();          // the display took the game's size
    EXPECT_FALSE(ime.open);
    state.Reapply();  // another size: as at start-up
    EXPECT_TRUE(ime.open);
    // Closed once more before the block ends, so that finding the input method open afterwards can
    // only be the destructor's work.
    state.Close();
  }
  EXPECT_TRUE(ime.open) << "restored at exit";
  EXPECT_EQ(ime.position.x, 30);
  EXPECT_EQ(ime.position.y, 40);
  EXPECT_EQ(ime.releases, 1);
}

// With no backend installed the window server's input method is the main
// window's: it has a context, and closing it closes the server's.
TEST(ImeStateTest, OnTheWindowServerCloseAndReapplySwitchItsInputMethod) {
  pf::FakeWindowServer server;
  const pf::HWND hwnd = qvrtest::MakeTestWindow("ImeServerClass", qvrtest::PlainWindowProc, pf::RECT{0, 0, 64, 48});
  {
    qnImeState state(hwnd);
    ASSERT_TRUE(state.has_context());
    state.Close();
    EXPECT_FALSE(server.InputMethodOpen());
    state.Reapply();
    EXPECT_TRUE(server.InputMethodOpen());
    state.Close();
  }
  EXPECT_TRUE(server.InputMethodOpen()) << "restored at exit";
  pf::DestroyWindow(hwnd);
}

TEST(ImeStateTest, WithoutContextNothingHappens) {
  FakeIme ime(false);
  {
    qnImeState state(0x10001);
    EXPECT_FALSE(state.has_context());
    state.Close();
    state.Reapply();
    state.Restore();
  }
  EXPECT_EQ(ime.calls, 0);
  EXPECT_EQ(ime.releases, 0);
}

}  // namespace
