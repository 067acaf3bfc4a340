// Full screen on a real X server, both ways, as a player switches it: from
// the view menu (over full screen the menu bar comes when the pointer
// touches the top row, drawn scaled with the picture, and must take clicks
// where it is drawn), by Alt+Enter, by the menus' access letters and by the
// window manager's own full screen; with and without a window manager,
// which may grant or move windows its own way. Back from full screen the
// window stands where it stood, at its size, with its frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/ui/window.h"
#include "tests/app/desktop_demo_game.h"
#include "tests/app/desktop_menu_reading.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_dir.h"

namespace desktop_full_screen_test {

using std::chrono::milliseconds;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
// The demo's window: its 800 x 600 client and the menu bar above it.
constexpr int kWindowWidth = 800, kWindowHeight = 600 + pf::kMenuBarHeight;
// The view menu is the bar's second; full screen its first command, the
// window its second.
constexpr size_t kViewMenu = 1, kViewItems = 4, kFullScreenItem = 0, kWindowItem = 1;
constexpr auto kSwitchLimit = qvrtest::kDesktopStepLimit;
// Over full screen the 800 x 600 picture fills the screen's height, between
// black bars, and the menu bar is drawn over it scaled by 800 / 600.
constexpr int kFullScreenBarRows = pf::kMenuBarHeight * kScreenHeight / 600;
// The row below the scaled bar, whose last row of pixels it partly covers.
constexpr int kBelowFullScreenBar = (pf::kMenuBarHeight * kScreenHeight + 599) / 600;
constexpr int kPictureWidth = 800 * kScreenHeight / 600;
constexpr int kPictureFirstColumn = (kScreenWidth - kPictureWidth) / 2;
constexpr int kPictureEndColumn = kPictureFirstColumn + kPictureWidth;

struct FullScreenCase {
  const char* name;
  bool window_manager;
  int depth;
};

class DesktopFullScreen : public testing::TestWithParam<FullScreenCase> {
 protected:
  void SetUp() override {
    const std::string missing = qvrtest::DesktopSession::MissingTools(GetParam().window_manager, {"xprop", "wmctrl"});
    if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
    qvrtest::DesktopOptions options;
    options.width = kScreenWidth;
    options.height = kScreenHeight;
    options.depth = GetParam().depth;
    options.window_manager = GetParam().window_manager;
    session_ = std::make_unique<qvrtest::DesktopSession>(dir_.Join("desk"), options);
    ASSERT_TRUE(session_->ok()) << session_->error();
    window_id_ =
        qvrtest::StartDemoOnDesktop(*session_, qvrtest::CopyDemoGame(dir_, qvrtest::WindowedDemoSettings()), true);
    ASSERT_FALSE(window_id_.empty());
    // Where the window stands before any switch, framed as the window
    // manager frames it once it has settled.
    ASSERT_TRUE(session_->WaitFor(
        [&] {
          return session_->WindowGeometry(window_id_, windowed_) && windowed_.width == kWindowWidth &&
                 windowed_.height == kWindowHeight && (!GetParam().window_manager || TitleBarRows() > 0);
        },
        kSwitchLimit, milliseconds(100)))
        << "the window never settled: " << Describe();
    frame_ = FrameExtents();
  }

  // The frame's edges as the window manager reports them ("" without one).
  std::string FrameExtents() {
    std::string said;
    if (!session_->RunTool({"xprop", "-id", window_id_, "_NET_FRAME_EXTENTS"}, &said)) return "";
    const size_t at = said.find(" = ");
    return at == std::string::npos ? "" : said.substr(at + 3);
  }
  // The height of the frame's title bar (0 without one).
  int TitleBarRows() {
    int left = 0, right = 0, top = 0, bottom = 0;
    const std::string extents = FrameExtents();
    return std::sscanf(extents.c_str(), "%d, %d, %d, %d", &left, &right, &top, &bottom) == 4 ? top : 0;
  }

  std::string Describe() {
    qvrtest::ScreenRect at;
    session_->WindowGeometry(window_id_, at);
    return std::to_string(at.width) + " x " + std::to_string(at.height) + " at " + std::to_string(at.x) + ", " +
           std::to_string(at.y) + ", frame " + FrameExtents() + "\n" + session_->QvrLog();
  }

  // The engine's own full screen, drawn: the switch is whole only then. Until
  // then SDL may still move the pointer back to where it was on the window
  // (it keeps the pointer's place across the switch), and the window
  // manager may not yet hold the window as full screen.
  bool IsFullScreen() { return qvrtest::ShowsDemoInFullScreen(*session_, window_id_); }
  // The window as it stood before full screen: the same place and size, and
  // the same frame.
  bool IsWindowAsBefore() {
    qvrtest::ScreenRect at;
    return session_->WindowGeometry(window_id_, at) && at.x == windowed_.x && at.y == windowed_.y &&
           at.width == windowed_.width && at.height == windowed_.height && FrameExtents() == frame_;
  }
  bool WaitForFullScreen() {
    return session_->WaitFor([&] { return IsFullScreen(); }, kSwitchLimit, milliseconds(100));
  }
  bool WaitForWindowAsBefore() {
    return session_->WaitFor([&] { return IsWindowAsBefore(); }, kSwitchLimit, milliseconds(100));
  }
  // The window manager's state of the window holds its full screen.
  bool ManagerHoldsFullScreen() {
    std::string said;
    return session_->RunTool({"xprop", "-id", window_id_, "_NET_WM_STATE"}, &said) &&
           said.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
  }

  // The windowed engine's menu bar, drawn with its titles.
  bool WaitForMenuBar() {
    return session_->WaitFor(
        [&] {
          qvrtest::RgbPicture picture;
          return session_->ReadWindow(window_id_, picture) &&
                 qvrtest::MenuTitleSpans(picture, pf::kMenuBarHeight).size() == 4u;
        },
        kSwitchLimit, milliseconds(100));
  }

  // Alt+Enter to the window that has the keys, as a player's hand gives it.
  void PressAltEnter() {
    // A window manager may move the focus while the window changes shape.
    ASSERT_TRUE(session_->GiveKeys(window_id_)) << session_->Describe();
    ASSERT_TRUE(session_->Key("alt+Return"));
  }

  // Whether the menu bar shows over full screen now, its titles all there;
  // without it the picture's top rows show (the demo's are dark), with
  // hardly a pixel of the bar's light ground.
  enum class Bar { kShown, kGone, kNeither };
  Bar FullScreenBar() {
    qvrtest::RgbPicture picture;
    if (!session_->ReadWindow(window_id_, picture)) return Bar::kNeither;
    int light = 0, all = 0;
    for (int y = 0; y < kFullScreenBarRows && y < picture.height; ++y) {
      for (int x = kPictureFirstColumn; x < kPictureEndColumn && x < picture.width; ++x, ++all) {
        const uint32_t rgb = picture.At(x, y);
        light += qvrtest::Channel(rgb, 0) + qvrtest::Channel(rgb, 1) + qvrtest::Channel(rgb, 2) > 600;
      }
    }
    if (light * 20 < all) return Bar::kGone;
    const size_t titles =
        qvrtest::MenuTitleSpans(picture, kFullScreenBarRows, kPictureFirstColumn, kPictureEndColumn).size();
    return light * 2 > all && titles == 4 ? Bar::kShown : Bar::kNeither;
  }
  bool WaitForFullScreenBar(bool shown) {
    const Bar wanted = shown ? Bar::kShown : Bar::kGone;
    return session_->WaitFor([&] { return FullScreenBar() == wanted; }, kSwitchLimit, milliseconds(100));
  }

  // Opens the view menu of a bar `bar_rows` high over the columns from
  // `first_column` to `end_column` and clicks its `item`.
  void ChooseFromViewMenu(int bar_rows, size_t item, int first_column = 0, int end_column = -1) {
    qvrtest::RgbPicture before;
    ASSERT_TRUE(session_->ReadWindow(window_id_, before));
    const auto titles = qvrtest::MenuTitleSpans(before, bar_rows, first_column, end_column);
    ASSERT_EQ(titles.size(), 4u) << "the bar's titles are not all there";
    const qvrtest::DropDown view = qvrtest::OpenMenuByMouse(*session_, window_id_, before, titles[kViewMenu], bar_rows);
    ASSERT_EQ(view.item_rows.size(), kViewItems) << session_->QvrLog();
    ASSERT_TRUE(session_->MoveTo(view.rect.x + view.rect.width / 2, view.item_rows[item]));
    ASSERT_TRUE(session_->Click());
  }

  // The player drags the window by its title bar: it follows the pointer,
  // and stands there from then on.
  void DragByTheTitleBar() {
    const int title_rows = TitleBarRows();
    ASSERT_GT(title_rows, 0) << "no title bar";
    constexpr int kDx = 40, kDy = 30;
    const int x = windowed_.x + windowed_.width / 2, y = windowed_.y - title_rows / 2;
    ASSERT_TRUE(session_->MoveTo(x, y));
    ASSERT_TRUE(session_->ButtonDown());
    for (int step = 1; step <= 4; ++step) ASSERT_TRUE(session_->MoveTo(x + kDx * step / 4, y + kDy * step / 4));
    ASSERT_TRUE(session_->ButtonUp());
    qvrtest::ScreenRect at;
    EXPECT_TRUE(session_->WaitFor(
        [&] {
          return session_->WindowGeometry(window_id_, at) && at.x == windowed_.x + kDx && at.y == windowed_.y + kDy;
        },
        kSwitchLimit, milliseconds(100)))
        << "the window does not follow its title bar: " << Describe();
    windowed_ = at;
  }

  qvrtest::TempDir dir_;
  std::unique_ptr<qvrtest::DesktopSession> session_;
  std::string window_id_;
  qvrtest::ScreenRect windowed_;  // the window before full screen
  std::string frame_;             // and its frame
};

TEST_P(DesktopFullScreen, TheViewMenuSwitchesToFullScreenAndBack) {
  ChooseFromViewMenu(pf::kMenuBarHeight, kFullScreenItem);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitForFullScreen()) << Describe();

  // The bar shows over full screen only once the pointer touches the top row.
  ASSERT_TRUE(session_->MoveTo(kScreenWidth / 2, 0));
  ASSERT_TRUE(WaitForFullScreenBar(true)) << "the menu bar does not come over full screen";
  ChooseFromViewMenu(kFullScreenBarRows, kWindowItem, kPictureFirstColumn, kPictureEndColumn);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(WaitForWindowAsBefore()) << "before: " << windowed_.x << ", " << windowed_.y << ", frame " << frame_
                                       << "; now " << Describe();
  if (GetParam().window_manager && !HasFailure()) DragByTheTitleBar();
}

// Sixteen presses in a row, each one waited for: every press switches, and
// every way back gives the window as it stood. The machine may be busy
// (other builds): a press handled late still switches.
TEST_P(DesktopFullScreen, EveryAltEnterSwitches) {
  constexpr int kPresses = 16;
  for (int press = 1; press <= kPresses; ++press) {
    SCOPED_TRACE("press " + std::to_string(press));
    PressAltEnter();
    if (HasFatalFailure()) return;
    if (press % 2 == 1) {
      ASSERT_TRUE(WaitForFullScreen()) << Describe();
    } else {
      ASSERT_TRUE(WaitForWindowAsBefore())
          << "before: " << windowed_.x << ", " << windowed_.y << ", frame " << frame_ << "; now " << Describe();
    }
  }
}

// Over full screen the bar comes whenever the pointer is at the top edge,
// however it got there (resting there as full screen begins, or in one jump
// each time), and goes when the pointer leaves it. With the pointer away
// from the top, Alt and a title's access letter bring the bar with that
// menu open, as in the window; Escape closes it and the bar goes. The view
// menu's window command, chosen by keys, gives the window back.
TEST_P(DesktopFullScreen, TheMenusComeOverFullScreenByThePointerAndByKeys) {
  ASSERT_TRUE(session_->MoveTo(kScreenWidth / 2, 0));
  PressAltEnter();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitForFullScreen()) << Describe();
  ASSERT_TRUE(WaitForFullScreenBar(true)) << "the bar does not come for a pointer resting at the top edge";
  constexpr int kJumps = 6;
  for (int jump = 1; jump <= kJumps; ++jump) {
    SCOPED_TRACE("jump " + std::to_string(jump));
    ASSERT_TRUE(session_->MoveTo(kScreenWidth / 2 + 40 * jump, kScreenHeight / 2));
    ASSERT_TRUE(WaitForFullScreenBar(false)) << "the bar stays below the top edge";
    ASSERT_TRUE(session_->MoveTo(kScreenWidth / 2 - 40 * jump, 0));
    ASSERT_TRUE(WaitForFullScreenBar(true)) << "the bar does not come at the top edge";
  }

  ASSERT_TRUE(session_->MoveTo(kScreenWidth / 2, kScreenHeight / 2));
  ASSERT_TRUE(WaitForFullScreenBar(false));
  qvrtest::RgbPicture before;
  ASSERT_TRUE(session_->ReadWindow(window_id_, before));
  struct Title {
    const char* keys;
    size_t items;
  };
  // The demo names no manual, so the help menu has no manual command.
  const Title titles[] = {{"alt+s", 3}, {"alt+v", kViewItems}, {"alt+c", 2}, {"alt+h", 3}};
  for (const Title& title : titles) {
    SCOPED_TRACE(title.keys);
    ASSERT_TRUE(session_->GiveKeys(window_id_)) << session_->Describe();
    ASSERT_TRUE(session_->Key(title.keys));
    ASSERT_TRUE(WaitForFullScreenBar(true)) << "no bar for the keys";
    const qvrtest::DropDown menu =
        qvrtest::WaitForDropDown(*session_, window_id_, before, title.items, kBelowFullScreenBar);
    EXPECT_EQ(menu.item_rows.size(), title.items) << session_->QvrLog();
    ASSERT_TRUE(session_->Key("Escape"));
    ASSERT_TRUE(WaitForFullScreenBar(false)) << "the bar stays once its menu closed";
  }
  for (const char* key : {"alt+v", "Down", "Return"}) ASSERT_TRUE(session_->Key(key));
  EXPECT_TRUE(WaitForWindowAsBefore()) << Describe();
}

const FullScreenCase kCases[] = {
    {"Bare24", false, 24},
    {"Bare16", false, 16},
    {"Openbox24", true, 24},
    {"Openbox16", true, 16},
};

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopFullScreen, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FullScreenCase>& info) {
                           return std::string(info.param.name);
                         });

// The window manager's own way out of full screen (a panel's or a key's
// request to it): the window comes back framed, at its size and place, and
// the engine is windowed too: its menu bar is there, and Alt+Enter takes
// full screen again rather than leaving it. A window the player moved comes
// back from full screen where the player put it.
class DesktopWindowManagerLeavesFullScreen : public DesktopFullScreen {};

TEST_P(DesktopWindowManagerLeavesFullScreen, TheWindowComesBackAndTheEngineIsWindowed) {
  PressAltEnter();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitForFullScreen()) << Describe();
  ASSERT_TRUE(session_->RunTool({"wmctrl", "-i", "-r", window_id_, "-b", "remove,fullscreen"}))
      << session_->last_tool_error();
  ASSERT_TRUE(WaitForWindowAsBefore()) << "before: " << windowed_.x << ", " << windowed_.y << ", frame " << frame_
                                       << "; now " << Describe();
  // The window manager gives the window its place and frame back at once;
  // the engine hears of it after that and draws its menu bar again.
  ASSERT_TRUE(WaitForMenuBar()) << "no menu bar: not windowed\n" << Describe();
  DragByTheTitleBar();
  if (HasFatalFailure()) return;
  PressAltEnter();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitForFullScreen()) << "Alt+Enter does not take full screen again: " << Describe();
  PressAltEnter();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(WaitForWindowAsBefore()) << "moved to " << windowed_.x << ", " << windowed_.y << "; now " << Describe();
}

// The window manager's own full screen asked of the window (a panel's or a
// key's request to it) gives the engine's full screen, and taking it off
// gives the window back where it stood, with its frame; after the player
// moved it too. The manager has moved the window before the engine hears
// of the request.
TEST_P(DesktopWindowManagerLeavesFullScreen, TheManagersFullScreenAndItsEndLeaveTheWindowWhereItStood) {
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(session_->RunTool({"wmctrl", "-i", "-r", window_id_, "-b", "add,fullscreen"}))
        << session_->last_tool_error();
    ASSERT_TRUE(WaitForFullScreen()) << Describe();
    ASSERT_TRUE(session_->RunTool({"wmctrl", "-i", "-r", window_id_, "-b", "remove,fullscreen"}))
        << session_->last_tool_error();
    ASSERT_TRUE(WaitForWindowAsBefore()) << "before: " << windowed_.x << ", " << windowed_.y << ", frame " << frame_
                                         << "; now " << Describe();
    // The manager gives the window back before the engine hears of it: the
    // place holds once the engine, windowed again, drew its menu bar and
    // the manager took what the engine asked of it meanwhile.
    ASSERT_TRUE(WaitForMenuBar()) << "no menu bar: not windowed\n" << Describe();
    ASSERT_TRUE(session_->WindowManagerCaughtUp()) << session_->last_tool_error();
    EXPECT_TRUE(IsWindowAsBefore()) << "before: " << windowed_.x << ", " << windowed_.y << ", frame " << frame_
                                    << "; now " << Describe();
    if (round == 1) DragByTheTitleBar();
    if (HasFatalFailure()) return;
  }
}

// The player may take the window manager's full screen off before the
// engine heard that the manager granted it (a busy machine): both reports
// then wait for the engine together. The window manager is held while the
// engine asks for its full screen and qvr is held while the manager grants
// it and takes it off, so the engine hears of both only afterwards.
TEST_P(DesktopWindowManagerLeavesFullScreen, AGrantAndItsEndHeardTogetherGiveTheWindowBack) {
  ASSERT_TRUE(session_->GiveKeys(window_id_)) << session_->Describe();
  struct GoOn {
    qvrtest::DesktopSession& session;
    ~GoOn() {
      session.SignalWindowManager(SIGCONT);
      session.SignalQvr(SIGCONT);
    }
  } go_on{*session_};
  ASSERT_TRUE(session_->SignalWindowManager(SIGSTOP));
  ASSERT_TRUE(session_->Key("alt+Return"));
  // The engine draws for the whole screen once it asked for full screen:
  // the window, still at its size, shows the left black bar where the menu
  // bar was.
  ASSERT_TRUE(session_->WaitFor(
      [&] {
        qvrtest::RgbPicture picture;
        if (!session_->ReadWindow(window_id_, picture)) return false;
        for (int y = 0; y < pf::kMenuBarHeight && y < picture.height; ++y) {
          for (int x = 0; x < kPictureFirstColumn && x < picture.width; ++x) {
            if (picture.At(x, y) != 0) return false;
          }
        }
        return true;
      },
      kSwitchLimit, milliseconds(100)))
      << "the engine never asked for full screen: " << Describe();
  ASSERT_TRUE(session_->SignalQvr(SIGSTOP));
  ASSERT_TRUE(session_->SignalWindowManager(SIGCONT));
  ASSERT_TRUE(session_->WaitFor([&] { return ManagerHoldsFullScreen(); }, kSwitchLimit, milliseconds(100)))
      << Describe();
  ASSERT_TRUE(session_->RunTool({"wmctrl", "-i", "-r", window_id_, "-b", "remove,fullscreen"}))
      << session_->last_tool_error();
  ASSERT_TRUE(session_->WaitFor([&] { return !ManagerHoldsFullScreen(); }, kSwitchLimit, milliseconds(100)))
      << Describe();
  ASSERT_TRUE(session_->SignalQvr(SIGCONT));
  EXPECT_TRUE(WaitForWindowAsBefore()) << "before: " << windowed_.x << ", " << windowed_.y << ", frame " << frame_
                                       << "; now " << Describe();
  PressAltEnter();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(WaitForFullScreen()) << "Alt+Enter does not take full screen again: " << Describe();
}

// The player moves the window and asks the window manager for its full
// screen at once, before the engine heard of the move (a busy machine): the
// desktop's reports of both reach the engine together, and the way out of
// full screen still gives the window back where the player put it, not
// where it stood before the move. qvr is held from before the move until
// the manager granted the full screen.
TEST_P(DesktopWindowManagerLeavesFullScreen, AMoveHeardTogetherWithTheManagersFullScreenHolds) {
  struct GoOn {
    qvrtest::DesktopSession& session;
    ~GoOn() { session.SignalQvr(SIGCONT); }
  } go_on{*session_};
  ASSERT_TRUE(session_->SignalQvr(SIGSTOP));
  DragByTheTitleBar();
  if (HasFailure()) return;
  ASSERT_TRUE(session_->RunTool({"wmctrl", "-i", "-r", window_id_, "-b", "add,fullscreen"}))
      << session_->last_tool_error();
  ASSERT_TRUE(session_->WaitFor([&] { return ManagerHoldsFullScreen(); }, kSwitchLimit, milliseconds(100)))
      << Describe();
  ASSERT_TRUE(session_->SignalQvr(SIGCONT));
  ASSERT_TRUE(WaitForFullScreen()) << Describe();
  ASSERT_TRUE(session_->RunTool({"wmctrl", "-i", "-r", window_id_, "-b", "remove,fullscreen"}))
      << session_->last_tool_error();
  EXPECT_TRUE(WaitForWindowAsBefore()) << "moved to " << windowed_.x << ", " << windowed_.y << "; now " << Describe();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopWindowManagerLeavesFullScreen,
                         testing::Values(FullScreenCase{"Openbox24", true, 24}, FullScreenCase{"Openbox16", true, 16}),
                         [](const testing::TestParamInfo<FullScreenCase>& info) {
                           return std::string(info.param.name);
                         });

// At a first start the player is asked for full screen or a window; a
// player who closes the question with the window manager's close (Alt+F4 in
// openbox) gets the window.
TEST(DesktopFirstStart, ClosingTheScreenModeQuestionChoosesTheWindow) {
  const std::string missing = qvrtest::DesktopSession::MissingTools(true);
  if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  qvrtest::TempDir dir;
  qvrtest::DesktopOptions options;
  options.window_manager = true;
  qvrtest::DesktopSession session(dir.Join("desk"), options);
  ASSERT_TRUE(session.ok()) << session.error();
  const qvrtest::DemoGameCopy game = qvrtest::CopyDemoGame(dir);  // no player's settings: a first start
  ASSERT_TRUE(session.StartQvr(QVR_BINARY_PATH, game.game, qvrtest::DemoRunEnv(game))) << session.last_tool_error();
  const std::string question = session.WaitForWindow("画面モードを選択してください", qvrtest::kDesktopStartLimit);
  ASSERT_FALSE(question.empty()) << "no screen-mode question\n" << session.Describe();
  // Openbox closes the window it holds active.
  ASSERT_TRUE(session.Activate(question)) << "the question never became active\n" << session.Describe();
  ASSERT_TRUE(session.Key("alt+F4"));
  const bool question_gone = session.WaitFor(
      [&] {
        const auto shown = session.ShownWindows();
        return std::none_of(shown.begin(), shown.end(), [&](const auto& window) { return window.first == question; });
      },
      kSwitchLimit, milliseconds(100));
  ASSERT_TRUE(question_gone) << "the question stays after Alt+F4\n" << session.Describe();
  const std::string window = session.WaitForWindow(qvrtest::kDemoTitle, qvrtest::kDesktopStepLimit);
  ASSERT_FALSE(window.empty()) << "no game window after the question's close\n" << session.Describe();
  // The window, not full screen.
  qvrtest::ScreenRect at;
  const bool windowed = session.WaitFor(
      [&] { return session.WindowGeometry(window, at) && at.width == kWindowWidth && at.height == kWindowHeight; },
      kSwitchLimit, milliseconds(100));
  EXPECT_TRUE(windowed) << "the game's window is " << at.width << " x " << at.height << "\n" << session.QvrLog();
}

}  // namespace desktop_full_screen_test
