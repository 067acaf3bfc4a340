// The demo's title on a 16-bit desktop looks as it does on a 24-bit one,
// but for the colour steps 16 bits keep: the real qvr on two private X
// servers, one of each depth, each window read once it holds still, and the
// pictures compared region by region. A question box's grey face stays a
// neutral grey at 16 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/ui/window.h"
#include "tests/app/desktop_demo_game.h"
#include "tests/support/desktop_session.h"
#include "tests/support/environment_failure.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/temp_dir.h"

namespace desktop_depth_test {

using qvrtest::RgbPicture;
using std::chrono::milliseconds;

// The title holds still once it has drawn.
constexpr auto kStillLimit = qvrtest::kDesktopStartLimit;
// Cells of the comparison, and how far a cell's mean colour at 16 bits may
// be off the one at 24: 16 bits keep 5 or 6 bits a channel, but a picture
// shown well keeps each region's colour on average (cutting the low bits
// off darkens it by half a step, 3 or 4 levels, and merges close colours).
constexpr int kCellColumns = 16, kCellRows = 12;
constexpr int kTolerance = 2;

// The demo in a window on a desktop of the depth, and its window's picture
// once two reads a moment apart agree.
struct TitleOnDesktop {
  qvrtest::TempDir dir;
  std::unique_ptr<qvrtest::DesktopSession> session;
  std::string window;

  bool Start(int depth) {
    qvrtest::DesktopOptions options;
    options.depth = depth;
    session = std::make_unique<qvrtest::DesktopSession>(dir.Join("desk"), options);
    EXPECT_TRUE(session->ok()) << session->error();
    if (!session->ok()) return false;
    window = qvrtest::StartDemoOnDesktop(*session, qvrtest::CopyDemoGame(dir, qvrtest::WindowedDemoSettings()), true);
    // The pointer away from the window: nothing of the title lights up.
    return !window.empty() && session->MoveTo(0, 0);
  }

  bool ReadStill(RgbPicture& out) {
    return session->WaitFor(
        [&] {
          RgbPicture again;
          if (!session->ReadWindow(window, out)) return false;
          std::this_thread::sleep_for(milliseconds(400));
          return session->ReadWindow(window, again) && again.pixels == out.pixels && HasTitle(out);
        },
        kStillLimit, milliseconds(200));
  }

  // Whether the game's picture below the menu bar has something to compare:
  // a window of one colour is one still before the title drew.
  static bool HasTitle(const RgbPicture& picture) {
    int lowest = 255 * 3, highest = 0;
    for (int y = pf::kMenuBarHeight; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const uint32_t p = picture.At(x, y);
        const int brightness = qvrtest::Channel(p, 0) + qvrtest::Channel(p, 1) + qvrtest::Channel(p, 2);
        lowest = std::min(lowest, brightness);
        highest = std::max(highest, brightness);
      }
    }
    return highest - lowest > 300;
  }
};

// The cells whose mean colour differs by more than the tolerance, listed;
// empty when the pictures agree.
std::string DifferingCells(const RgbPicture& deep, const RgbPicture& shallow) {
  std::ostringstream out;
  int bad = 0;
  const int top = pf::kMenuBarHeight, height = deep.height - top;
  for (int row = 0; row < kCellRows; ++row) {
    for (int column = 0; column < kCellColumns; ++column) {
      const int x0 = deep.width * column / kCellColumns, x1 = deep.width * (column + 1) / kCellColumns;
      const int y0 = top + height * row / kCellRows, y1 = top + height * (row + 1) / kCellRows;
      int64_t want[3] = {}, seen[3] = {};
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const uint32_t w = deep.At(x, y), s = shallow.At(x, y);
          for (int k = 0; k < 3; ++k) want[k] += qvrtest::Channel(w, k), seen[k] += qvrtest::Channel(s, k);
        }
      }
      const int64_t n = int64_t(x1 - x0) * (y1 - y0);
      int worst = 0;
      for (int k = 0; k < 3; ++k) worst = std::max(worst, int(std::llabs(want[k] / n - seen[k] / n)));
      if (worst > kTolerance && bad++ < 10) {
        char line[128];
        std::snprintf(line, sizeof line, "cell (%d, %d) rows %d-%d: 24-bit %02X%02X%02X, 16-bit %02X%02X%02X\n", column,
                      row, y0 - top, y1 - top, int(want[2] / n), int(want[1] / n), int(want[0] / n), int(seen[2] / n),
                      int(seen[1] / n), int(seen[0] / n));
        out << line;
      }
    }
  }
  if (bad > 0) out << bad << " of " << kCellColumns * kCellRows << " cells differ\n";
  return out.str();
}

TEST(DesktopDepths, TheTitleAt16BitsIsTheTitleAt24BitsInFewerColours) {
  const std::string missing = qvrtest::DesktopSession::MissingTools(false);
  if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  TitleOnDesktop deep, shallow;
  ASSERT_TRUE(deep.Start(24)) << qvrtest::NotedEnvironmentFailures();
  ASSERT_TRUE(shallow.Start(16)) << qvrtest::NotedEnvironmentFailures();
  RgbPicture deep_title, shallow_title;
  ASSERT_TRUE(deep.ReadStill(deep_title)) << deep.session->QvrLog();
  ASSERT_TRUE(shallow.ReadStill(shallow_title)) << shallow.session->QvrLog();
  ASSERT_EQ(shallow_title.channel_bits[1], 6) << "the second desktop is not 16 bits deep";
  ASSERT_EQ(deep_title.width, shallow_title.width);
  ASSERT_EQ(deep_title.height, shallow_title.height);
  EXPECT_EQ(DifferingCells(deep_title, shallow_title), "");
}

// The colour most of a picture's pixels have, and how many of them do: a
// box's face.
uint32_t CommonestColour(const RgbPicture& picture, size_t* count) {
  std::map<uint32_t, size_t> counts;
  for (uint32_t p : picture.pixels) ++counts[p];
  uint32_t commonest = 0;
  *count = 0;
  for (const auto& [colour, n] : counts) {
    if (n > *count) commonest = colour, *count = n;
  }
  return commonest;
}

// The face of the screen-mode question a first start asks, on a desktop of
// the depth: the colour that fills most of the box once it has drawn.
bool QuestionFaceAt(int depth, uint32_t& face) {
  qvrtest::TempDir dir;
  qvrtest::DesktopOptions options;
  options.depth = depth;
  qvrtest::DesktopSession session(dir.Join("desk"), options);
  EXPECT_TRUE(session.ok()) << session.error();
  if (!session.ok()) return false;
  const qvrtest::DemoGameCopy game = qvrtest::CopyDemoGame(dir);  // no player's settings: a first start
  EXPECT_TRUE(session.StartQvr(QVR_BINARY_PATH, game.game, qvrtest::DemoRunEnv(game))) << session.last_tool_error();
  const std::string box = session.WaitForWindow("画面モードを選択してください", qvrtest::kDesktopStartLimit);
  EXPECT_FALSE(box.empty()) << "no screen-mode question at depth " << depth << "\n" << session.QvrLog();
  if (box.empty()) return false;
  RgbPicture shown;
  const bool drawn = session.WaitFor(
      [&] {
        size_t count = 0;
        if (!session.ReadWindow(box, shown)) return false;
        face = CommonestColour(shown, &count);
        // Before its first frame the box is black; drawn, its face is most
        // of it (the rest is a line of text and two buttons).
        return face != 0 && count * 2 > shown.pixels.size();
      },
      qvrtest::kDesktopStepLimit, milliseconds(200));
  EXPECT_TRUE(drawn) << "the box at depth " << depth << " never showed its face\n" << session.QvrLog();
  return drawn;
}

TEST(DesktopDepths, AQuestionsGreyFaceStaysNeutralAt16Bits) {
  const std::string missing = qvrtest::DesktopSession::MissingTools(false);
  if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  uint32_t deep = 0, shallow = 0;
  ASSERT_TRUE(QuestionFaceAt(24, deep)) << qvrtest::NotedEnvironmentFailures();
  ASSERT_TRUE(QuestionFaceAt(16, shallow)) << qvrtest::NotedEnvironmentFailures();
  const int r = qvrtest::Channel(shallow, 2), g = qvrtest::Channel(shallow, 1), b = qvrtest::Channel(shallow, 0);
  SCOPED_TRACE(testing::Message() << std::hex << "24-bit face " << deep << ", 16-bit face " << shallow);
  EXPECT_EQ(qvrtest::Channel(deep, 2), qvrtest::Channel(deep, 1));
  EXPECT_EQ(qvrtest::Channel(deep, 1), qvrtest::Channel(deep, 0));
  // The tint was green a 6-bit step (4 levels) below red and blue; the
  // face's grey has nearest 5- and 6-bit steps within 2 levels of each other.
  EXPECT_LE(std::abs(r - g), 2);
  EXPECT_LE(std::abs(g - b), 2);
  // Within half a 5-bit step of the grey a 24-bit desktop shows.
  EXPECT_TRUE(qvrtest::ChannelsWithin(shallow, deep, 4));
}

}  // namespace desktop_depth_test
