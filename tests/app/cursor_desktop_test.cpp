// The game's cursor on a real X server (a private Xvfb, no window manager):
// the real qvr in a small game, the pointer moved over its window through
// the X server (xdotool), and the cursor the server shows read back with its
// cursor-image query (qvr_x_cursor_probe): a window dump does not contain
// the cursor. The game's cursor picture shows over the window in cursor
// mode 1, the desktop's arrow in mode 0; either hides when the pointer
// rests (idle auto-hide) and shows again when it moves, and a script's hide
// hides it. The game's cursor shows again after the player applied the
// settings sheet, also without the idle hide.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/resource_store.h"
#include "tests/app/headless_game.h"
#include "tests/support/bmp_psd_writer.h"
#include "tests/support/desktop_session.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono::milliseconds;

constexpr char kCursorTitle[] = "cursor test";
constexpr auto kCursorWaitLimit = qvrtest::kDesktopStartLimit;

// The game's cursor: red, with a blue diagonal, so it cannot be taken for
// the arrow.
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;
uint32_t CursorPixel(int x, int y) { return x == y ? kBlue : kRed; }

std::vector<uint8_t> CursorBmp() {
  std::vector<uint8_t> bgra;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint32_t p = CursorPixel(x, y);
      bgra.insert(bgra.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)});
    }
  return qvrtest::WriteBmp(bgra, 32, 32, 32);
}

struct CursorImage {
  int width = 0, height = 0, hot_x = 0, hot_y = 0;
  std::vector<uint32_t> argb;
  uint32_t At(int x, int y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
};

enum class Look { kGameCursor, kOtherCursor, kHidden };

const char* LookName(Look look) {
  return look == Look::kGameCursor ? "the game's cursor" : look == Look::kOtherCursor ? "another cursor" : "hidden";
}

#ifndef QVR_X_CURSOR_PROBE_PATH
// Built where libxfixes-dev is installed (scripts/install-deps.sh installs it).
#define QVR_X_CURSOR_PROBE_PATH ""
#endif

bool ReadCursor(const std::string& display, const std::string& scratch, CursorImage& out) {
  const std::string command =
      std::string("'") + QVR_X_CURSOR_PROBE_PATH + "' '" + display + "' > '" + scratch + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  std::istringstream in(qvrtest::TempDir::ReadFile(scratch));
  out = CursorImage{};
  if (!(in >> out.width >> out.height >> out.hot_x >> out.hot_y) || out.width <= 0 || out.height <= 0) return false;
  out.argb.resize(size_t(out.width) * size_t(out.height));
  for (uint32_t& p : out.argb)
    if (!(in >> std::hex >> p)) return false;
  return true;
}

std::string Describe(const CursorImage& image) {
  char line[96];
  std::snprintf(line, sizeof line, " (%d x %d, hot spot %d, %d, top-left pixel %08X)", image.width, image.height,
                image.hot_x, image.hot_y, image.argb.empty() ? 0u : image.argb[0]);
  return line;
}

// The top-level window under the pointer is `window` (an id as xdotool
// writes it).
bool PointerOver(qvrtest::DesktopSession& desk, const std::string& window) {
  std::string shell;
  return desk.Xdotool({"getmouselocation", "--shell"}, &shell) &&
         shell.find("WINDOW=" + window + "\n") != std::string::npos;
}

Look LookOf(const CursorImage& image) {
  bool any_visible = false;
  for (uint32_t p : image.argb) any_visible = any_visible || (p >> 24) != 0;
  if (!any_visible) return Look::kHidden;
  if (image.width != 32 || image.height != 32 || image.hot_x != 4 || image.hot_y != 6) return Look::kOtherCursor;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (image.At(x, y) != CursorPixel(x, y)) return Look::kOtherCursor;
  return Look::kGameCursor;
}

// The small game with its cursor picture: the player's settings (`setup`,
// beside a window rather than the first start's screen-mode question) and
// the start script. The cursor mode is the player's choice: setup.xml holds
// it, startup.xml has no such key.
void WriteCursorGame(const qvrtest::TempDir& dir, const qvrtest::XmlKeys& setup, const std::string& script) {
  qvrtest::WriteSmallGame(dir,
                          qvrtest::SmallGameKeys(kCursorTitle, {{"CURSOR/default", "cursor.bmp"},
                                                                {"CURSOR/hx", "4"},
                                                                {"CURSOR/hy", "6"},
                                                                {"FOLDER/save", qvrtest::kSmallGameSaveFolder}}),
                          {{"START.QNS", script}});
  const std::vector<uint8_t> bmp = CursorBmp();
  dir.WriteFile("game/cursor.bmp", std::string(bmp.begin(), bmp.end()));
  qvrtest::XmlKeys keys = {{"WINDOW/fullscreen", "0"}, {"WINDOW/setmode", "1"}};
  keys.insert(keys.end(), setup.begin(), setup.end());
  dir.WriteFile(std::string(qvrtest::kDesktopSaveFolder) + "/setup.xml", qvrtest::SettingsXml(keys));
}

// What the pointer looks like over the game's window. The pointer moves
// between two points well inside the window, never off it: over the desktop
// it would show the desktop's cursor whatever the game does. The cursor is
// read right after a move, before anything else, so that a loaded machine's
// slow tools do not let the pointer rest into the idle hide. The window then
// takes the focus: the idle hide waits for a foreground window, and without
// a window manager nobody gives it one.
class CursorWatch {
 public:
  CursorWatch(qvrtest::DesktopSession& desk, const std::string& window, const std::string& scratch)
      : desk_(desk), window_(window), scratch_(scratch) {}

  // Polls every `every` (moving the pointer first when `moving`) until the
  // pointer is over the window and looks as `wanted`.
  bool WaitFor(Look wanted, bool moving, milliseconds every) {
    return desk_.WaitFor(
        [&] {
          if (moving) MoveInWindow();
          const bool read = ReadCursor(desk_.display(), scratch_, image_);
          over_window_ = PointerOver(desk_, window_);
          desk_.Xdotool({"windowfocus", window_});
          return read && over_window_ && (look_ = LookOf(image_)) == wanted;
        },
        kCursorWaitLimit, every);
  }

  // What the last poll saw, for a failure's message.
  std::string Seen() const {
    return over_window_ ? std::string(LookName(look_)) + Describe(image_) : std::string("off the window");
  }

 private:
  void MoveInWindow() {
    ++moves_;
    desk_.Xdotool({"mousemove", "--window", window_, std::to_string(100 + moves_ % 2 * 3), "100"});
  }

  qvrtest::DesktopSession& desk_;
  const std::string window_, scratch_;
  int moves_ = 0;
  CursorImage image_;
  Look look_ = Look::kOtherCursor;
  bool over_window_ = false;
};

struct CursorCase {
  const char* name;
  int cursor_mode;
  bool script_hides;  // the script hides the cursor at once (native 401 with 0)
  Look shown;         // what the pointer looks like over the window while it shows
};

// Auto-hide after 90 sixtieths of rest (native 154: long enough that the
// test's own steps between two moves never reach it), or the script's hide
// (auto-hide off: a movement would show the cursor again).
std::string CursorScript(bool script_hides) {
  std::string script = script_hides ? "  push 0\n  native 401 4\n" : "  push 1\n  push 90\n  native 154 8\n";
  script += "idle:\n  native 65 0\n  jmp @idle\n";
  return script;
}

#define SKIP_WITHOUT_CURSOR_TOOLS()                                                                                    \
  do {                                                                                                                 \
    const std::string missing = qvrtest::DesktopSession::MissingTools(false);                                          \
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing;                                                         \
    ASSERT_NE(std::string(QVR_X_CURSOR_PROBE_PATH), "") << "the cursor probe was not built: libxfixes-dev is missing"; \
  } while (0)

class CursorDesktop : public testing::TestWithParam<CursorCase> {};

TEST_P(CursorDesktop, TheCursorShowsAndHides) {
  SKIP_WITHOUT_CURSOR_TOOLS();
  const CursorCase& c = GetParam();
  qvrtest::TempDir dir;
  WriteCursorGame(dir, {{"WINDOW/cursor_mode", std::to_string(c.cursor_mode)}}, CursorScript(c.script_hides));

  qvrtest::DesktopOptions options;
  options.width = 1024;
  options.height = 768;
  qvrtest::DesktopSession desk(dir.Join("desk"), options);
  ASSERT_TRUE(desk.ok()) << desk.error();
  ASSERT_TRUE(desk.StartQvr(QVR_BINARY_PATH, dir.Join("game"), {qvrtest::DesktopDataHome(dir)}))
      << desk.last_tool_error();
  // The pointer goes into the window once it shows (bounded polls: the
  // window appears after start-up, whatever the machine's load).
  const std::string window = desk.WaitForWindow(kCursorTitle, kCursorWaitLimit);
  ASSERT_FALSE(window.empty()) << desk.QvrLog();
  CursorWatch watch(desk, window, dir.Join("cursor.txt"));

  if (!c.script_hides) {
    // Moving all the time keeps the idle hide away: what shows is the cursor.
    ASSERT_TRUE(watch.WaitFor(c.shown, true, milliseconds(0)))
        << "over the window the pointer is " << watch.Seen() << ", not " << LookName(c.shown) << "\n"
        << desk.QvrLog();
    // At rest it hides, moved it shows again. The hide comes from the game
    // itself, so from here on its cursor settings are in force: the desktop's
    // cursor that a window shows before the game has set its own cannot
    // stand in for the game's look any more.
    ASSERT_TRUE(watch.WaitFor(Look::kHidden, false, milliseconds(100)))
        << "the resting pointer is " << watch.Seen() << "\n"
        << desk.QvrLog();
    ASSERT_TRUE(watch.WaitFor(c.shown, true, milliseconds(100)))
        << "the moved pointer is " << watch.Seen() << ", not " << LookName(c.shown) << "\n"
        << desk.QvrLog();
  } else {
    ASSERT_TRUE(watch.WaitFor(Look::kHidden, true, milliseconds(100))) << "the pointer is " << watch.Seen() << "\n"
                                                                       << desk.QvrLog();
  }
}

const CursorCase kCursorCases[] = {
    {"GameCursorInMode1", 1, false, Look::kGameCursor},
    {"ArrowInMode0", 0, false, Look::kOtherCursor},
    {"ScriptHideInMode1", 1, true, Look::kHidden},
    {"ScriptHideInMode0", 0, true, Look::kHidden},
};

INSTANTIATE_TEST_SUITE_P(Modes, CursorDesktop, testing::ValuesIn(kCursorCases),
                         [](const testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

// Writes "applied.txt" into the game folder once the settings were applied
// again: the settings-changed message reaches every task in one go, so the
// cursor has had its answer to it by then. The script waits for events all
// the time (an event that comes while it does not wait is dropped); they are
// read into G64.
constexpr char kSettingsAppliedScript[] = R"(
.globals 128
.string 32 "applied.txt"
.string 48 "applied"
wait:
  push 64
  native 71 4
  jz @wait
  eq G68.s s:-65519  ; the settings changed
  jz @wait
  push 32
  push 48
  native 567 8
idle:
  native 65 0
  jmp @idle
)";

// Where the blue dot of the chosen radio button stands on the settings
// sheet's first page: the first blue from the top below the row of tabs
// (where a hovered tab is as blue), which the list's chosen row further
// down is too.
bool FindRadioDot(const qvrtest::RgbPicture& sheet, int* x, int* y) {
  constexpr int kBelowTheTabs = 30, kDotRows = 12;
  return qvrtest::CentreOfFirstBand(
      sheet, kBelowTheTabs, kDotRows,
      [](uint32_t rgb) { return qvrtest::Channel(rgb, 0) - qvrtest::Channel(rgb, 2) > 110; }, x, y);
}

// The sheet applied with OK in cursor mode 1, the idle hide off: the apply
// puts the game's cursor in force again hidden, and the settings-changed
// message must show it again, as nothing else will.
TEST(CursorDesktopSettings, TheGameCursorShowsAfterTheSheetIsApplied) {
  SKIP_WITHOUT_CURSOR_TOOLS();
  qvrtest::TempDir dir;
  WriteCursorGame(dir, {{"WINDOW/cursor_mode", "1"}, {"EFFECT/auto_cd", "0"}, {"CONFIG/type", "0"}},
                  kSettingsAppliedScript);
  qvrtest::DesktopOptions options;
  options.width = 1024;
  options.height = 768;
  qvrtest::DesktopSession desk(dir.Join("desk"), options);
  ASSERT_TRUE(desk.ok()) << desk.error();
  // The menu's settings command is chosen as the game starts.
  ASSERT_TRUE(
      desk.StartQvr(QVR_BINARY_PATH, dir.Join("game"), {{"QVR_MENU_PICK", "1:40027"}, qvrtest::DesktopDataHome(dir)}))
      << desk.last_tool_error();
  const std::string window = desk.WaitForWindow(kCursorTitle, kCursorWaitLimit);
  ASSERT_FALSE(window.empty()) << desk.QvrLog();
  const std::string sheet = desk.WaitForWindow("ゲーム環境設定", kCursorWaitLimit);
  ASSERT_FALSE(sheet.empty()) << desk.QvrLog();
  qvrtest::ScreenRect sheet_at;
  ASSERT_TRUE(desk.WindowGeometry(sheet, sheet_at));

  // A change for the apply to take: the first page's other radio button
  // ("detailed" beside the chosen "simple"), clicked as far right of the
  // chosen one's dot as the page's layout puts it.
  int dot_x = 0, dot_y = 0;
  qvrtest::RgbPicture shown;
  ASSERT_TRUE(desk.WaitFor([&] { return desk.ReadRect(sheet_at, shown) && FindRadioDot(shown, &dot_x, &dot_y); },
                           kCursorWaitLimit, milliseconds(200)))
      << desk.QvrLog();
  const pf::DialogTemplate* page = pf::FindDialogTemplate(1053);
  ASSERT_NE(page, nullptr);
  pf::RECT simple{}, detailed{};
  for (const pf::ControlTemplate& control : page->controls) {
    if (control.id == 1134) simple = pf::DialogUnitsToPixels(control.dlu);
    if (control.id == 1135) detailed = pf::DialogUnitsToPixels(control.dlu);
  }
  ASSERT_GT(detailed.left, simple.left);
  ASSERT_TRUE(
      desk.MoveTo(sheet_at.x + dot_x + detailed.left - simple.left, sheet_at.y + dot_y + detailed.top - simple.top));
  ASSERT_TRUE(desk.Click());
  ASSERT_TRUE(desk.Key("Return"));  // OK

  const std::string applied = dir.Join("game/applied.txt");
  ASSERT_TRUE(desk.WaitFor([&] { return !qvrtest::TempDir::ReadFile(applied).empty(); }, kCursorWaitLimit))
      << "the settings were not applied\n"
      << desk.QvrLog();
  CursorWatch watch(desk, window, dir.Join("cursor.txt"));
  EXPECT_TRUE(watch.WaitFor(Look::kGameCursor, true, milliseconds(100)))
      << "over the window the pointer is " << watch.Seen() << "\n"
      << desk.QvrLog();
}

}  // namespace
