// Every command of the main window's menu bar on a real X server, chosen as
// a player chooses it: once with the mouse (the title, then the item's row)
// and once by keys (Alt and the title's letter, then arrows and Enter or the
// item's letter), each seen to take effect where it is cheap to see: a
// question the run prints as it answers it, a dialog's window, the desktop's opener
// or volume control (stand-ins in the run's PATH that log what they get),
// the window's shape, or a line the game's script writes for each command
// it receives. One qvr start serves a whole group of commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/window.h"
#include "tests/app/desktop_demo_game.h"
#include "tests/app/desktop_menu_reading.h"
#include "tests/app/headless_game.h"
#include "tests/support/desktop_session.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace desktop_menu_commands_test {

using std::chrono::milliseconds;

constexpr auto kEffectLimit = qvrtest::kDesktopStepLimit;
constexpr auto kStartLimit = qvrtest::kDesktopStartLimit;
constexpr int kScreenWidth = 1280, kScreenHeight = 800;

// Where a command's effect shows.
enum class Seen {
  kLog,         // the run prints `text` (a question, answered at once)
  kDialog,      // a dialog titled `text` shows (and is closed with Escape)
  kOpener,      // the desktop's opener or volume control is given `text`
  kScript,      // the game's script writes the line `text`
  kFullScreen,  // the window covers the screen (Alt+Enter then brings it back)
  kWindow,      // chosen over full screen: the window comes back
  kMinimised,   // the window goes from the screen (and is brought back)
};

struct CommandCase {
  const char* name;
  size_t menu, item;              // the title and the item's row, as the screen shows them
  std::vector<std::string> keys;  // the same command by keys, as xdotool names them
  Seen seen;
  const char* text;
};

// The demo's menu bar: システム (return to the title, open the save folder,
// quit), 表示 (full screen, window, minimise, the message window's place),
// 設定 (settings, volume control), ヘルプ (version, system information,
// detailed information; no manual). Keys take every way in: Enter on the
// first item, arrows past separators and round the ends, Left and Right to
// the neighbouring menu, and access letters.
const CommandCase kDemoCommands[] = {
    {"open the save folder", 0, 1, {"alt+s", "Down", "Return"}, Seen::kOpener, "save\n"},
    {"quit", 0, 2, {"alt+s", "x"}, Seen::kLog, "を終了してよろしいですか？ -> no"},
    {"full screen", 1, 0, {"alt+v", "Return"}, Seen::kFullScreen, ""},
    {"window", 1, 1, {"alt+v", "Down", "Return"}, Seen::kWindow, ""},
    {"settings", 2, 0, {"alt+c", "Return"}, Seen::kDialog, "ゲーム環境設定"},
    {"volume control", 2, 1, {"alt+v", "Right", "Down", "Return"}, Seen::kOpener, "volume control"},
    {"version", 3, 0, {"alt+h", "Return"}, Seen::kDialog, "バージョン情報"},
    {"system information", 3, 1, {"alt+h", "Down", "Return"}, Seen::kDialog, "システム情報"},
    {"detailed information", 3, 2, {"alt+h", "Up", "Return"}, Seen::kOpener, "info.txt"},
};

// Minimising needs a window manager: without one nothing takes the window
// off the screen. The window manager gives the window back between the two
// ways, and the second minimise must take it away again.
const CommandCase kManagedCommands[] = {
    {"minimise", 1, 2, {"alt+v", "s"}, Seen::kMinimised, ""},
};

// Commands that reach the game's scripts as events; the return to the title
// is answered yes.
const CommandCase kScriptCommands[] = {
    {"return to the title", 0, 0, {"alt+s", "Return"}, Seen::kScript, "event -65517"},
    {"message window's place", 1, 3, {"alt+v", "Up", "Return"}, Seen::kScript, "event -65518"},
};

// A game that writes a line into menu.txt in its folder for every event its
// start script receives; keys and clicks that reach the game come to it as
// button events.
constexpr const char* kEventLogScript = R"(
  .globals 256
  .string 32 "menu.txt"
  .string 64 "event %d[G20]"
  native 68 0
  popto G4
  push G4
  push 0        ; priority
  push 0        ; the whole screen
  push 3        ; keyboard and mouse
  native 144 16
wait:
  push 16
  native 71 4
  jz @wait
  push 32
  push 64
  native 567 8
  jmp @wait
)";
constexpr char kScriptGameTitle[] = "menu commands";
constexpr char kButtonEvent[] = "event -65535";
// The game's buttons are the keys the menu takes below: Enter, Up, S and V.
const qvrtest::XmlKeys kMenuKeyButtons = {
    {"KEYCUSTOMIZE/key00/name", "enter"},   {"KEYCUSTOMIZE/key00/keyboard1", "13"},
    {"KEYCUSTOMIZE/key00/keyboard2", "38"}, {"KEYCUSTOMIZE/key01/name", "letters"},
    {"KEYCUSTOMIZE/key01/keyboard1", "83"}, {"KEYCUSTOMIZE/key01/keyboard2", "86"}};

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class DesktopMenuCommands : public testing::Test {
 protected:
  void StartSession(bool window_manager) {
    const std::string missing = qvrtest::DesktopSession::MissingTools(window_manager);
    if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
    qvrtest::DesktopOptions options;
    options.width = kScreenWidth;
    options.height = kScreenHeight;
    options.window_manager = window_manager;
    session_ = std::make_unique<qvrtest::DesktopSession>(dir_.Join("desk"), options);
    ASSERT_TRUE(session_->ok()) << session_->error();
    // The desktop's opener and volume control, logging what they are given.
    for (const auto& [program, line] : {std::pair<std::string, std::string>{"xdg-open", "\"$*\""},
                                        std::pair<std::string, std::string>{"pavucontrol", "volume control"}}) {
      const std::string path =
          dir_.WriteFile("bin/" + program, "#!/bin/sh\necho " + line + " >> '" + dir_.Join("opened.log") + "'\n");
      std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
  }

  // Questions answered no (yes with `yes`).
  std::vector<std::pair<std::string, std::string>> RunEnv(bool yes) const {
    return {{"QVR_MSGBOX_ANSWER", yes ? "yes" : "no"},
            {"PATH", dir_.Join("bin") + ":/usr/bin:/bin"},
            qvrtest::DesktopDataHome(dir_)};
  }

  void StartDemo(bool window_manager) {
    StartSession(window_manager);
    if (IsSkipped() || HasFatalFailure()) return;
    const qvrtest::DemoGameCopy game = qvrtest::CopyDemoGame(dir_, qvrtest::WindowedDemoSettings());
    save_ = game.save;
    dir_.WriteFile(std::string(qvrtest::kDesktopSaveFolder) + "/info.txt", "the system report\n");
    window_id_ = qvrtest::StartDemoOnDesktop(*session_, game, true, RunEnv(false));
    ASSERT_FALSE(window_id_.empty());
    ASSERT_TRUE(session_->WindowGeometry(window_id_, window_));
  }

  void StartScriptGame() {
    StartSession(false);
    if (IsSkipped() || HasFatalFailure()) return;
    save_ = dir_.Join(qvrtest::kDesktopSaveFolder);
    qvrtest::XmlKeys keys = kMenuKeyButtons;
    keys.push_back({"FOLDER/save", qvrtest::kSmallGameSaveFolder});
    qvrtest::WriteSmallGame(dir_, qvrtest::SmallGameKeys(kScriptGameTitle, keys), {{"START.QNS", kEventLogScript}});
    std::filesystem::create_directories(save_);
    dir_.WriteFile(std::string(qvrtest::kDesktopSaveFolder) + "/setup.xml",
                   qvrtest::SettingsXml(qvrtest::WindowedDemoSettings()));
    ASSERT_TRUE(session_->StartQvr(QVR_BINARY_PATH, dir_.Join("game"), RunEnv(true))) << session_->last_tool_error();
    window_id_ = session_->WaitForWindow(kScriptGameTitle, kStartLimit);
    ASSERT_FALSE(window_id_.empty()) << session_->QvrLog();
    ASSERT_TRUE(session_->WindowGeometry(window_id_, window_));
    ASSERT_TRUE(session_->WaitFor([&] { return Titles().size() == 4; }, kStartLimit)) << session_->QvrLog();
  }

  // The bar's titles; over full screen the bar is drawn scaled with the
  // picture, between black bars.
  std::vector<std::pair<int, int>> Titles() {
    qvrtest::RgbPicture picture;
    if (!session_->ReadWindow(window_id_, picture)) return {};
    const BarPlace bar = Bar();
    return qvrtest::MenuTitleSpans(picture, bar.rows, bar.first_column, bar.end_column);
  }

  struct BarPlace {
    int rows = pf::kMenuBarHeight, first_column = 0, end_column = -1;
  };
  BarPlace Bar() const {
    if (!full_screen_) return {};
    const int picture_width = window_.width * kScreenHeight / (window_.height - pf::kMenuBarHeight);
    const int first = (kScreenWidth - picture_width) / 2;
    return {pf::kMenuBarHeight * kScreenHeight / (window_.height - pf::kMenuBarHeight), first, first + picture_width};
  }

  // The text the effect's source holds now.
  std::string Source(Seen seen) const {
    switch (seen) {
      case Seen::kLog: return session_->QvrLog();
      case Seen::kOpener: return qvrtest::TempDir::ReadFile(dir_.Join("opened.log"));
      case Seen::kScript: return qvrtest::TempDir::ReadFile(dir_.Join("game/menu.txt"));
      default: return "";
    }
  }

  // The engine's own full screen, drawn: until then SDL may still put the
  // pointer back where it was on the window.
  bool IsFullScreen() { return qvrtest::ShowsDemoInFullScreen(*session_, window_id_); }
  bool IsWindow() {
    qvrtest::ScreenRect at;
    return session_->WindowGeometry(window_id_, at) && at.width == window_.width && at.height == window_.height;
  }
  bool WaitUntil(const std::function<bool()>& condition) {
    return session_->WaitFor(condition, kEffectLimit, milliseconds(100));
  }

  // Full screen by Alt+Enter, with the bar shown over it (the pointer on
  // the top row).
  void EnterFullScreen() {
    ASSERT_TRUE(session_->GiveKeys(window_id_)) << session_->Describe();
    ASSERT_TRUE(session_->Key("alt+Return"));
    ASSERT_TRUE(WaitUntil([&] { return IsFullScreen(); })) << session_->QvrLog();
    full_screen_ = true;
    ASSERT_TRUE(session_->MoveTo(kScreenWidth / 2, 0));
    ASSERT_TRUE(WaitUntil([&] { return Titles().size() == 4; })) << "no menu bar over full screen";
  }

  void LeaveFullScreen() {
    ASSERT_TRUE(session_->GiveKeys(window_id_)) << session_->Describe();
    ASSERT_TRUE(session_->Key("alt+Return"));
    ASSERT_TRUE(WaitUntil([&] { return IsWindow(); })) << session_->QvrLog();
    full_screen_ = false;
  }

  // Waits until the window shows what the previous step left: the menu it
  // was chosen from closed, its dialog gone. The reference is the last
  // picture so taken of the window in the same shape (windowed or full
  // screen); the first in a shape is taken as it shows, since no menu was
  // opened in that shape before it.
  void Settle(qvrtest::RgbPicture& settled) {
    std::optional<qvrtest::RgbPicture>& closed = closed_[full_screen_ ? 1 : 0];
    if (!closed) {
      ASSERT_TRUE(session_->ReadWindow(window_id_, settled));
    } else {
      ASSERT_TRUE(qvrtest::WaitForNoDropDown(*session_, window_id_, *closed, Bar().rows, settled))
          << "a menu or a dialog of the last step stays on the window\n"
          << session_->QvrLog();
    }
    closed = settled;
  }

  // The window's menu is drawn closed before the command acts: beside the
  // dialog the command brought, the window shows no drop-down.
  void ExpectMenuClosedBeside(const std::string& dialog) {
    qvrtest::ScreenRect at;
    qvrtest::RgbPicture now;
    const std::optional<qvrtest::RgbPicture>& closed = closed_[full_screen_ ? 1 : 0];
    ASSERT_TRUE(closed && session_->WindowGeometry(dialog, at) && session_->ReadWindow(window_id_, now));
    ASSERT_EQ(now.width, closed->width);
    ASSERT_EQ(now.height, closed->height);
    // The dialog's own place is left out: the dialog may stand over the window.
    for (int y = std::max(0, at.y - now.top); y < std::min(now.height, at.y + at.height - now.top); ++y) {
      for (int x = std::max(0, at.x - now.left); x < std::min(now.width, at.x + at.width - now.left); ++x)
        now.pixels[static_cast<size_t>(y) * static_cast<size_t>(now.width) + static_cast<size_t>(x)] = closed->At(x, y);
    }
    EXPECT_TRUE(qvrtest::FindDropDown(*closed, now, Bar().rows).item_rows.empty())
        << "the menu still shows open as the command acts";
  }

  void ChooseByMouse(const CommandCase& c, const qvrtest::RgbPicture& before) {
    const BarPlace bar = Bar();
    const auto titles = qvrtest::MenuTitleSpans(before, bar.rows, bar.first_column, bar.end_column);
    ASSERT_EQ(titles.size(), 4u);
    const qvrtest::DropDown menu = qvrtest::OpenMenuByMouse(*session_, window_id_, before, titles[c.menu], bar.rows);
    ASSERT_GT(menu.item_rows.size(), c.item) << session_->QvrLog();
    ASSERT_TRUE(session_->MoveTo(menu.rect.x + menu.rect.width / 2, menu.item_rows[c.item]));
    ASSERT_TRUE(session_->Click());
  }

  void ChooseByKeys(const CommandCase& c) {
    // The keys go to the window that has the keyboard, as a player's do.
    ASSERT_TRUE(session_->GiveKeys(window_id_)) << session_->Describe();
    for (const std::string& key : c.keys) ASSERT_TRUE(session_->Key(key));
  }

  // Chooses the command one way and waits for its effect, then undoes what
  // would stand in the next case's way.
  void Run(const CommandCase& c, bool by_keys) {
    SCOPED_TRACE(std::string(c.name) + (by_keys ? " by keys" : " by the mouse"));
    if (c.seen == Seen::kWindow) EnterFullScreen();
    if (HasFatalFailure()) return;
    qvrtest::RgbPicture settled;
    Settle(settled);
    if (HasFatalFailure()) return;
    const size_t before = Occurrences(Source(c.seen), c.text);
    if (by_keys) {
      ChooseByKeys(c);
    } else {
      ChooseByMouse(c, settled);
    }
    if (HasFatalFailure()) return;
    switch (c.seen) {
      case Seen::kLog:
      case Seen::kOpener:
      case Seen::kScript:
        EXPECT_TRUE(WaitUntil([&] { return Occurrences(Source(c.seen), c.text) > before; })) << "no effect\n"
                                                                                             << Source(c.seen) << "\n"
                                                                                             << session_->QvrLog();
        break;
      case Seen::kDialog: {
        const std::string dialog = session_->WaitForWindow(c.text, kEffectLimit);
        ASSERT_FALSE(dialog.empty()) << "no dialog\n" << session_->QvrLog();
        ExpectMenuClosedBeside(dialog);
        // Closed as a player closes it; its owner gets the keys back.
        ASSERT_TRUE(session_->GiveKeys(dialog)) << session_->Describe();
        ASSERT_TRUE(session_->Key("Escape"));
        qvrtest::ScreenRect at;
        ASSERT_TRUE(WaitUntil([&] { return !session_->WindowGeometry(dialog, at); })) << "the dialog stays";
        break;
      }
      case Seen::kFullScreen:
        full_screen_ = true;
        EXPECT_TRUE(WaitUntil([&] { return IsFullScreen(); })) << session_->QvrLog();
        LeaveFullScreen();
        break;
      case Seen::kWindow:
        full_screen_ = false;
        EXPECT_TRUE(WaitUntil([&] { return IsWindow(); })) << session_->QvrLog();
        break;
      case Seen::kMinimised: {
        qvrtest::ScreenRect at;
        EXPECT_TRUE(WaitUntil([&] { return !session_->WindowGeometry(window_id_, at); })) << session_->QvrLog();
        ASSERT_TRUE(session_->Activate(window_id_)) << session_->Describe();
        ASSERT_TRUE(WaitUntil([&] { return IsWindow(); }));
        break;
      }
    }
  }

  template <size_t N>
  void RunAll(const CommandCase (&cases)[N]) {
    for (const CommandCase& c : cases) {
      for (const bool by_keys : {false, true}) {
        Run(c, by_keys);
        if (HasFatalFailure()) return;
      }
    }
    EXPECT_TRUE(session_->QvrRunning()) << session_->QvrLog();
  }

  qvrtest::TempDir dir_;
  std::unique_ptr<qvrtest::DesktopSession> session_;
  std::string window_id_;
  std::string save_;
  qvrtest::ScreenRect window_;  // the game's window, as it started
  bool full_screen_ = false;
  // The window with no menu open, windowed and over full screen.
  std::optional<qvrtest::RgbPicture> closed_[2];
};

TEST_F(DesktopMenuCommands, TheDemosCommandsTakeEffectByMouseAndByKeys) {
  StartDemo(false);
  if (IsSkipped() || HasFatalFailure()) return;
  RunAll(kDemoCommands);
}

TEST_F(DesktopMenuCommands, MinimiseTakesTheWindowOffTheDesktopByMouseAndByKeys) {
  StartDemo(true);
  if (IsSkipped() || HasFatalFailure()) return;
  RunAll(kManagedCommands);
}

// The keys the menu takes are the menu's alone: none of them reaches the
// game, though the same keys do when no menu is open.
TEST_F(DesktopMenuCommands, CommandsReachTheGamesScriptByMouseAndByKeys) {
  StartScriptGame();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(session_->GiveKeys(window_id_)) << session_->Describe();
  ASSERT_TRUE(session_->Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return Occurrences(Source(Seen::kScript), kButtonEvent) >= 2; }))
      << "Enter does not reach the game (its press and release)\n"
      << Source(Seen::kScript);
  const size_t buttons = Occurrences(Source(Seen::kScript), kButtonEvent);
  RunAll(kScriptCommands);
  EXPECT_EQ(Occurrences(Source(Seen::kScript), kButtonEvent), buttons) << Source(Seen::kScript);
}

}  // namespace desktop_menu_commands_test
