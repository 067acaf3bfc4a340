// The game's cursor on a real X server (a private Xvfb, no window manager):
// the real qvr in a small game, the pointer moved over its window through
// the X server (xdotool), and the cursor the server shows read back with its
// cursor-image query (qvr_x_cursor_probe): a window dump does not contain
// the cursor. The game's cursor picture shows over the window in cursor
// mode 1, the desktop's arrow in mode 0; either hides when the pointer
// rests (idle auto-hide) and shows again when it moves, and a script's hide
// hides it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/headless_game.h"
#include "tests/support/bmp_psd_writer.h"
#include "tests/support/desktop_session.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono::milliseconds;

constexpr char kCursorTitle[] = "cursor test";
// Starting a sanitizer build of qvr on a loaded machine takes a while.
constexpr milliseconds kCursorWaitLimit{60000};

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

struct CursorCase {
  const char* name;
  int cursor_mode;
  bool script_hides;  // the script hides the cursor at once (native 401 with 0)
  Look shown;         // what the pointer looks like over the window before any hide
};

// Auto-hide after 30 sixtieths of rest (native 154), or the script's hide
// (auto-hide off: a movement would show the cursor again).
std::string CursorScript(bool script_hides) {
  std::string script = script_hides ? "  push 0\n  native 401 4\n" : "  push 1\n  push 30\n  native 154 8\n";
  script += "idle:\n  native 65 0\n  jmp @idle\n";
  return script;
}

class CursorDesktop : public testing::TestWithParam<CursorCase> {};

TEST_P(CursorDesktop, TheCursorShowsAndHides) {
  const std::string missing = qvrtest::DesktopSession::MissingTools(false);
  if (!missing.empty()) GTEST_SKIP() << "needs " << missing;
  ASSERT_NE(std::string(QVR_X_CURSOR_PROBE_PATH), "") << "the cursor probe was not built: libxfixes-dev is missing";
  const CursorCase& c = GetParam();
  qvrtest::TempDir dir;
  qvrtest::WriteSmallGame(dir,
                          qvrtest::SmallGameKeys(kCursorTitle, {{"CURSOR/default", "cursor.bmp"},
                                                                {"CURSOR/hx", "4"},
                                                                {"CURSOR/hy", "6"},
                                                                {"WINDOW/cursor_mode", std::to_string(c.cursor_mode)},
                                                                {"FOLDER/save", dir.Join("save")}}),
                          {{"START.QNS", CursorScript(c.script_hides)}});
  const std::vector<uint8_t> bmp = CursorBmp();
  dir.WriteFile("game/cursor.bmp", std::string(bmp.begin(), bmp.end()));
  // A window, not the first start's screen-mode question.
  dir.WriteFile("save/setup.xml", qvrtest::SettingsXml({{"WINDOW/fullscreen", "0"}, {"WINDOW/setmode", "1"}}));

  qvrtest::DesktopOptions options;
  options.width = 1024;
  options.height = 768;
  qvrtest::DesktopSession desk(dir.Join("desk"), options);
  ASSERT_TRUE(desk.ok()) << desk.error();
  ASSERT_TRUE(desk.StartQvr(QVR_BINARY_PATH, dir.Join("game"))) << desk.last_tool_error();
  // The pointer goes into the window once it shows (bounded polls: the
  // window appears after start-up, whatever the machine's load).
  const std::string window = desk.WaitForWindow(kCursorTitle, kCursorWaitLimit);
  ASSERT_FALSE(window.empty()) << desk.QvrLog();
  // The window takes the focus too: the idle hide waits for a foreground
  // window, and without a window manager nobody gives it one.
  const auto move_into_window = [&](int x, int y) {
    desk.Xdotool({"windowfocus", window});
    desk.Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
  };
  const std::string scratch = dir.Join("cursor.txt");
  CursorImage image;
  Look look = Look::kOtherCursor;
  const auto wait_for = [&](Look wanted, const std::function<void()>& nudge) {
    return desk.WaitFor(
        [&] {
          if (nudge) nudge();
          return ReadCursor(desk.display(), scratch, image) && (look = LookOf(image)) == wanted;
        },
        kCursorWaitLimit, milliseconds(100));
  };

  if (!c.script_hides) {
    // Moving all the time keeps the idle hide away: what shows is the cursor.
    int step = 0;
    const bool seen = desk.WaitFor(
        [&] {
          ++step;
          move_into_window(100 + step % 2, 100);
          return ReadCursor(desk.display(), scratch, image) && (look = LookOf(image)) == c.shown;
        },
        kCursorWaitLimit, milliseconds(0));
    ASSERT_TRUE(seen) << "over the window the pointer is " << LookName(look) << ", not " << LookName(c.shown) << "\n"
                      << desk.QvrLog();
    // At rest it hides, moved it shows again.
    ASSERT_TRUE(wait_for(Look::kHidden, nullptr)) << "the resting pointer is " << LookName(look) << "\n"
                                                  << desk.QvrLog();
    ASSERT_TRUE(wait_for(c.shown,
                         [&] {
                           desk.Xdotool({"mousemove_relative", "3", "3"});
                         }))
        << "the moved pointer is " << LookName(look) << "\n"
        << desk.QvrLog();
  } else {
    ASSERT_TRUE(wait_for(Look::kHidden, [&] { move_into_window(120, 120); }))
        << "the pointer is " << LookName(look) << Describe(image) << "\n"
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

}  // namespace
