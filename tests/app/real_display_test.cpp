// The demo game played by the real qvr on a real X server (a private Xvfb),
// as a player with a display starts it: the game's window must show the
// frame the engine drew. A window shows the frame one to one, centred on the
// screen; full screen covers the whole screen and shows the game's display
// mode scaled onto it, keeping its shape, with black bars beside it. Both at
// 24 and at 16 bits a pixel, and with window sizes other than the game's
// logical screen (the frame then is the logical screen scaled by the engine).
//
// No automatic clicks: the demo stops at its first message and waits, and
// the window is compared with the newest frame dump while no newer frame
// comes. The window server draws a presented frame at its next turn, which
// a busy machine delays, so a window that does not show the newest frame is
// read again; it fails once it has shown something else for as long as
// that frame has been the newest for kShowLimit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/window.h"
#include "tests/app/headless_game.h"
#include "tests/support/desktop_session.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
// The demo's title, by which the window is found.
constexpr char kTitle[] = "qvr demo";
// How long the window server may take to show a frame that stays the
// newest: its next turn.
constexpr auto kShowLimit = qvrtest::kDesktopStepLimit;
// Pause between reads of a window that does not show the frame yet.
constexpr milliseconds kReadAgainAfter{200};
// Reaching the first message takes a few seconds.
constexpr auto kPlayLimit = qvrtest::kDesktopStartLimit;
// Cells of the comparison and how far a cell's mean colour may be off: a
// frame shown one to one matches exactly; scaled, renderers place their
// sample points a source pixel either way here and there.
constexpr int kCellColumns = 16, kCellRows = 12;
constexpr int kTolerance = 2, kScaledTolerance = 5;
// Screen pixels left out at each cell edge: a scaled picture's edges may lie
// a pixel either way.
constexpr int kCellMargin = 2;

struct DisplayCase {
  const char* name;
  int depth;  // of the X screen
  bool full_screen;
  // SCREEN/width x SCREEN/height: the window's client size and the frame's
  // size; 0 keeps the defaults (800 x 600). The demo's logical screen is
  // 640 x 480.
  int width, height;
};

const DisplayCase kCases[] = {
    // The demo as a first start shows it: full screen, 800 x 600.
    {"FullScreen24", 24, true, 0, 0},
    {"FullScreen16", 16, true, 1024, 768},
    {"Window24", 24, false, 1024, 576},
    {"Window16", 16, false, 800, 600},
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where the window should be on the screen.
Rect ExpectedWindow(const DisplayCase& c, int frame_width, int frame_height) {
  if (c.full_screen) return {0, 0, kScreenWidth, kScreenHeight};
  // The client area is centred; the menu bar of the windowed style sits
  // above it, inside the window.
  return {(kScreenWidth - frame_width) / 2, (kScreenHeight - frame_height) / 2 - pf::kMenuBarHeight, frame_width,
          frame_height + pf::kMenuBarHeight};
}

// Where the frame should be in the window.
Rect ExpectedPicture(const DisplayCase& c, int frame_width, int frame_height) {
  if (!c.full_screen) return {0, pf::kMenuBarHeight, frame_width, frame_height};
  // Scaled to the screen's height with bars left and right, or to its width
  // with bars above and below.
  if (int64_t(kScreenWidth) * frame_height >= int64_t(kScreenHeight) * frame_width) {
    const int width = int(int64_t(frame_width) * kScreenHeight / frame_height);
    return {(kScreenWidth - width) / 2, 0, width, kScreenHeight};
  }
  const int height = int(int64_t(frame_height) * kScreenWidth / frame_width);
  return {0, (kScreenHeight - height) / 2, kScreenWidth, height};
}

using qvrtest::Channel;

// The frame as the window should show it at (x, y) inside the picture: the
// nearest frame pixel. A 16-bit window shows it in fewer colours, dithered,
// which keeps a cell's mean colour.
uint32_t ExpectedPixel(const qvrtest::RgbPicture& frame, const Rect& at, int x, int y) {
  const int fx = std::min(frame.width - 1, int((int64_t(x - at.x) * 2 + 1) * frame.width / (2 * int64_t(at.width))));
  const int fy = std::min(frame.height - 1, int((int64_t(y - at.y) * 2 + 1) * frame.height / (2 * int64_t(at.height))));
  return frame.At(fx, fy);
}

// What differs between the window and the frame placed in it; empty when
// they agree.
std::string Differences(const qvrtest::RgbPicture& window, const qvrtest::RgbPicture& frame, const Rect& at,
                        int tolerance, int menu_rows) {
  std::ostringstream out;
  int bad_cells = 0;
  for (int row = 0; row < kCellRows; ++row) {
    for (int column = 0; column < kCellColumns; ++column) {
      const int x0 = at.x + at.width * column / kCellColumns + kCellMargin;
      const int x1 = at.x + at.width * (column + 1) / kCellColumns - kCellMargin;
      const int y0 = at.y + at.height * row / kCellRows + kCellMargin;
      const int y1 = at.y + at.height * (row + 1) / kCellRows - kCellMargin;
      uint64_t seen[3] = {}, wanted[3] = {};
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const uint32_t s = window.At(x, y), e = ExpectedPixel(frame, at, x, y);
          for (int k = 0; k < 3; ++k) seen[k] += uint64_t(Channel(s, k)), wanted[k] += uint64_t(Channel(e, k));
        }
      }
      const uint64_t n = uint64_t(x1 - x0) * uint64_t(y1 - y0);
      uint32_t seen_mean = 0, wanted_mean = 0;
      int worst = 0;
      for (int k = 2; k >= 0; --k) {
        seen_mean = seen_mean << 8 | uint32_t(seen[k] / n);
        wanted_mean = wanted_mean << 8 | uint32_t(wanted[k] / n);
        worst = std::max(worst, std::abs(int(seen[k] / n) - int(wanted[k] / n)));
      }
      if (worst > tolerance && bad_cells++ < 8) {
        char line[96];
        std::snprintf(line, sizeof line, "cell (%d, %d): window 0x%06X, frame 0x%06X\n", column, row, seen_mean,
                      wanted_mean);
        out << line;
      }
    }
  }
  if (bad_cells > 0) out << bad_cells << " of " << kCellColumns * kCellRows << " cells differ\n";
  // Nothing but black beside a scaled picture; the menu bar of a window is
  // drawn above it.
  int lit = 0, menu_lit = 0;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      if (y < menu_rows) {
        menu_lit += window.At(x, y) != 0;
        continue;
      }
      const bool inside = x >= at.x - 1 && x <= at.x + at.width && y >= at.y - 1 && y <= at.y + at.height;
      if (!inside && window.At(x, y) != 0) ++lit;
    }
  }
  if (lit > 0) out << lit << " pixels beside the picture are not black\n";
  if (menu_rows > 0 && menu_lit == 0) out << "the menu bar is not drawn\n";
  return out.str();
}

// True when the frame has something to compare: a frame of one colour would
// match a window that shows it anywhere, or nothing at all.
bool HasPicture(const qvrtest::RgbPicture& frame) {
  const auto brightness = [](uint32_t p) { return Channel(p, 0) + Channel(p, 1) + Channel(p, 2); };
  const auto [low, high] = std::minmax_element(frame.pixels.begin(), frame.pixels.end(),
                                               [&](uint32_t a, uint32_t b) { return brightness(a) < brightness(b); });
  return brightness(*high) - brightness(*low) > 300;
}

// The newest frame dump in the folder ("" for none); their numbers have a
// fixed width, so the last name is the newest.
std::string NewestFrame(const std::string& folder) {
  std::string newest;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("frame_", 0) == 0 && name > newest) newest = name;
  }
  return newest;
}

class RealDisplay : public testing::TestWithParam<DisplayCase> {};

TEST_P(RealDisplay, TheWindowShowsThePresentedFrame) {
  const DisplayCase& c = GetParam();
  const std::string missing = qvrtest::DesktopSession::MissingTools(false);
  if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  qvrtest::TempDir dir;
  const std::string game = dir.Join("game"), frames = dir.Join("frames");
  std::filesystem::create_directories(frames);

  // A copy of the game the build made, under an instance name of its own,
  // with its save folder (and so the player's settings) in the data folder
  // in here.
  std::filesystem::copy(QVR_DEMO_GAME_DIR, game);
  std::string settings = qvrtest::TempDir::ReadFile(game + "/startup.xml");
  const auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = settings.find(from);
    if (at == std::string::npos) return false;
    settings.replace(at, from.size(), to);
    return true;
  };
  ASSERT_NE(settings.find(std::string("<title>") + kTitle + "</title>"), std::string::npos);
  ASSERT_TRUE(replace("<mutex>qvr_demo</mutex>", "<mutex>qvr_real_display_" + std::to_string(getpid()) + "</mutex>"));
  ASSERT_TRUE(
      replace("</APP>", std::string("</APP><FOLDER><save>") + qvrtest::kSmallGameSaveFolder + "</save></FOLDER>"));
  if (c.width != 0) {
    ASSERT_TRUE(replace("<SCREEN>", "<SCREEN><width>" + std::to_string(c.width) + "</width><height>" +
                                        std::to_string(c.height) + "</height>"));
  }
  dir.WriteFile("game/startup.xml", settings);
  // At a first start the player answers the screen-mode question with full
  // screen; the player's settings ask for a window.
  if (!c.full_screen)
    dir.WriteFile(std::string(qvrtest::kDesktopSaveFolder) + "/setup.xml",
                  qvrtest::SettingsXml({{"WINDOW/fullscreen", "0"}, {"WINDOW/setmode", "1"}}));

  qvrtest::DesktopSession desk(dir.path(), qvrtest::DesktopOptions{kScreenWidth, kScreenHeight, c.depth, false});
  ASSERT_TRUE(desk.ok()) << desk.error();
  std::vector<std::pair<std::string, std::string>> env = {{"QVR_FRAME_DIR", frames}, qvrtest::DesktopDataHome(dir)};
  if (c.full_screen) env.push_back({"QVR_DIALOG_ANSWER", "127:1042"});
  ASSERT_TRUE(desk.StartQvr(QVR_BINARY_PATH, game, env)) << desk.last_tool_error();

  const auto deadline = Clock::now() + kPlayLimit;
  std::string newest, window_id, last_difference;
  auto newest_since = Clock::now();
  while (Clock::now() < deadline) {
    int status = 0;
    ASSERT_TRUE(desk.QvrRunning(&status)) << "qvr ended (status " << status << ")\n" << desk.QvrLog();
    const std::string now_newest = NewestFrame(frames);
    if (now_newest != newest) {
      newest = now_newest;
      newest_since = Clock::now();
      last_difference.clear();
    }
    if (newest.empty()) {
      std::this_thread::sleep_for(milliseconds(50));
      continue;
    }
    if (window_id.empty()) window_id = desk.WaitForWindow(kTitle, milliseconds(0));
    qvrtest::RgbPicture frame, window;
    if (window_id.empty() || !desk.ReadWindow(window_id, window)) {  // no such window yet
      window_id.clear();
      std::this_thread::sleep_for(kReadAgainAfter);
      continue;
    }
    if (NewestFrame(frames) != newest) continue;  // a frame came while the window was read

    ASSERT_TRUE(qvrtest::ReadFrameBmp(qvrtest::TempDir::ReadFile(frames + "/" + newest), frame)) << newest;
    ASSERT_EQ(frame.width, c.width != 0 ? c.width : 800);
    ASSERT_EQ(frame.height, c.height != 0 ? c.height : 600);
    if (!HasPicture(frame)) {  // still before the game drew anything
      std::this_thread::sleep_for(kReadAgainAfter);
      continue;
    }
    ASSERT_EQ(window.channel_bits[1], c.depth == 16 ? 6 : 8) << "the window does not have the screen's depth";
    // The switch to full screen may come after the first frame with a
    // picture: a window not yet where it belongs is read again, as is one
    // that does not show the frame yet.
    const Rect place = ExpectedWindow(c, frame.width, frame.height);
    if (window.left != place.x || window.top != place.y || window.width != place.width ||
        window.height != place.height) {
      std::ostringstream misplaced;
      misplaced << "the window is at " << window.left << "," << window.top << " " << window.width << "x"
                << window.height << ", not at " << place.x << "," << place.y << " " << place.width << "x"
                << place.height << "\n";
      last_difference = misplaced.str();
    } else {
      last_difference =
          Differences(window, frame, ExpectedPicture(c, frame.width, frame.height),
                      c.full_screen ? kScaledTolerance : kTolerance, c.full_screen ? 0 : pf::kMenuBarHeight);
      if (last_difference.empty()) return;
    }
    ASSERT_LT(Clock::now() - newest_since, kShowLimit)
        << "the window does not show " << newest << ", the newest frame for " << kShowLimit.count() << " s:\n"
        << last_difference << desk.QvrLog();
    std::this_thread::sleep_for(kReadAgainAfter);
  }
  FAIL() << "the window never showed the newest frame; newest frame " << (newest.empty() ? "none" : newest) << "\n"
         << last_difference << desk.last_tool_error() << "\n"
         << desk.QvrLog();
}

INSTANTIATE_TEST_SUITE_P(Screens, RealDisplay, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

}  // namespace
