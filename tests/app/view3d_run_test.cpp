// A 3D scene in the real qvr, headless. The start script shows a background
// plane at depth 1, makes a 3D view at depth 10, opens the room (a packed "kxs" model
// with a camera, an ambient and a directional light), loads the textured box
// ("kx3") under the room's stage, selects the camera, sets fog, shows a line
// of the message window at depth 20 and holds; then it plays the box's
// animation, waits for its end, holds and quits. Only the path on which the
// view answered as it should reaches the quit. The frames must show the box
// where the test's own projection puts it before and after the slide, the
// background around it, the message window over it, and the shading,
// texture and fog of the golden cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/app/headless_game.h"
#include "tests/app/view3d_run_golden.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/view3d_fixture.h"

namespace view3d_run_test {

namespace fx = qvrtest::view3d_fixture;

constexpr int kWidth = 320, kHeight = 240;
constexpr uint32_t kBackground = 0x203060;
constexpr uint32_t kWindowText = 0x00FF00;
// The message window's page: 120 x 40 at (150, 150).
constexpr int kWindowLeft = 150, kWindowTop = 150, kWindowRight = 270, kWindowBottom = 190;

// Data: G4 the background, G8 the plane that shows the window, G12 the view,
// G16 the message window, G20 a frame count, G24 an answer; 1536 the window's 188-byte set-up block.
const std::string kViewScript = std::string(R"(
.globals 4096
.stack 256
.string 32 "BACKGROUND"
.string 48 "VIEW"
.string 64 "MESSAGE WINDOW"
.string 80 "WINDOW PLANE"
.string 96 "room"
.string 112 "stage"
.string 128 "box"
.string 144 "eye"
.string 160 "box.kx3:mover"
.string 192 "\x81\xa1\x81\xa1\x81\xa1\x81\xa1"
  push 2
  push 0
  push 32
  native 66 12
  popto G4
  push G4
  push f:320.0
  push f:240.0
  push 0xFF203060
  native 79 16
  push G4
  push f:1.0
  native 88 8
  push G4
  push 1
  native 92 8

; The view: the room at depth 10, the box under its stage, its camera, fog
; from 3 to 12 units.
  push 42
  push 0
  push 48
  native 66 12
  popto G12
  push G12
  push 96
  push f:10.0
  native 543 12
  push G12
  push 0
  push 112
  push 128
  native 544 16
  push G12
  push 144
  native 547 8
  push G12
  push 0xFF8090A0
  push 3
  push 12
  native 578 16
  push G12
  native 549 4
  jz @idle
  push G12
  push 160
  native 551 8
  jz @idle

; The message window: four squares in green, at once, drawn into the
; screen's tiles at (150, 150); an image plane over the whole screen at
; depth 20 shows the tiles (clear where nothing is drawn) over the view.
  push 45
  push 0
  push 64
  native 66 12
  popto G16
  set G1536 188
  drop
  push G16
  push 1536
  native 611 8
  set G1540 120
  drop
  set G1544 40
  drop
  set G1548 0xFF00FF00
  drop
  set G1568 24
  drop
  set G1600 0
  drop
  set G1604 0
  drop
  set G1648 0
  drop
  set G1700 0
  drop
  set G1704 0
  drop
  set G1712 150
  drop
  set G1716 150
  drop
  set G1720 1
  drop
  push G16
  push 1536
  native 612 8
  push G16
  native 615 4
  push G16
  push 192
  native 614 8
  push G16
  push 1
  native 92 8
  push G16
  native 617 4
  push 2
  push 0
  push 80
  native 66 12
  popto G8
  push G8
  push f:320.0
  push f:240.0
  native 78 12
  push G8
  push f:20.0
  native 88 8
  push G8
  push 1
  native 92 8

  set G20 20
  drop
still:
  native 65 0
  predec G20
  jnz @still

; The slide, 30 sixtieths long; the view says it runs, then that it ended.
  push G12
  push 160
  push 30
  native 553 12
  push G12
  push 160
  native 554 8
  jz @idle
sliding:
  native 65 0
  push G12
  push 160
  native 554 8
  jnz @sliding
  push G12
  push 160
  native 555 8
  popto G24
  lt G24 30
  jnz @idle

  set G20 20
  drop
moved:
  native 65 0
  predec G20
  jnz @moved
)") + qvrtest::kQuitWithoutAsking;

struct ScreenPoint {
  double x, y;
};

// The camera looks down -z from its eye with no turn: view space is world
// space moved by the eye; then the right-handed perspective of the lens over
// the 4:3 viewport, and the viewport's pixels.
ScreenPoint Project(double wx, double wy, double wz) {
  const double vx = wx - fx::kEye[0], vy = wy - fx::kEye[1], vz = wz - fx::kEye[2];
  const double t = std::tan(fx::kFovYDegrees * M_PI / 360.0), aspect = double(kWidth) / kHeight;
  const double ndc_x = vx / (-vz * t * aspect), ndc_y = vy / (-vz * t);
  return {(ndc_x + 1.0) * kWidth / 2.0, (1.0 - ndc_y) * kHeight / 2.0};
}

// A point of the box (-1 to 1 along each of its axes, so the signs of a
// corner) with the mover at x.
ScreenPoint Corner(double mover_x, double sx, double sy, double sz) {
  const double h = fx::kBoxHalf, a = fx::kBoxTurnDegrees * M_PI / 180.0;
  const double x = sx * h, y = sy * h, z = sz * h;
  return Project(mover_x + x * std::cos(a) + z * std::sin(a), y, -x * std::sin(a) + z * std::cos(a));
}

struct ScreenBox {
  double left, top, right, bottom;
};
ScreenBox Bounds(double mover_x) {
  ScreenBox b{1e9, 1e9, -1e9, -1e9};
  for (int i = 0; i < 8; ++i) {
    const ScreenPoint p = Corner(mover_x, i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    b.left = std::min(b.left, p.x), b.right = std::max(b.right, p.x);
    b.top = std::min(b.top, p.y), b.bottom = std::max(b.bottom, p.y);
  }
  return b;
}
// The middle of a face: the mean of its four projected corners.
ScreenPoint FaceMiddle(double mover_x, const double (&corners)[4][3]) {
  ScreenPoint m{0, 0};
  for (const auto& c : corners) {
    const ScreenPoint p = Corner(mover_x, c[0], c[1], c[2]);
    m.x += p.x / 4, m.y += p.y / 4;
  }
  return m;
}
constexpr double kFrontFace[4][3] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
constexpr double kTopFace[4][3] = {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}};
constexpr double kFrontLowerHalf[4][3] = {{-1, -1, 1}, {1, -1, 1}, {1, 0, 1}, {-1, 0, 1}};

bool InWindow(int x, int y) { return x >= kWindowLeft && x < kWindowRight && y >= kWindowTop && y < kWindowBottom; }

bool Near(uint32_t rgb, uint32_t want, int tolerance) { return qvrtest::ChannelsWithin(rgb, want, tolerance); }

qvrtest::RgbPicture ReadFrame(const std::string& path) {
  qvrtest::RgbPicture picture;
  EXPECT_TRUE(qvrtest::ReadFrameBmp(qvrtest::TempDir::ReadFile(path), picture)) << path;
  return picture;
}

// Pixels well inside the projected box (the middles of the faces that look
// at the camera, and the middle of the whole) are the box's; pixels a few
// pixels outside its bounds are the background, except where the message
// window lies.
void ExpectBoxAt(const qvrtest::RgbPicture& frame, double mover_x, const std::string& what) {
  ASSERT_EQ(frame.width, kWidth);
  ASSERT_EQ(frame.height, kHeight);
  const ScreenBox b = Bounds(mover_x);
  const ScreenPoint inside[] = {
      FaceMiddle(mover_x, kFrontFace), FaceMiddle(mover_x, kTopFace), {(b.left + b.right) / 2, (b.top + b.bottom) / 2}};
  for (const ScreenPoint& p : inside) {
    const int x = int(p.x), y = int(p.y);
    if (InWindow(x, y)) continue;
    EXPECT_FALSE(Near(frame.At(x, y), kBackground, 12)) << what << ": the box at (" << x << ", " << y << ")";
  }
  int outside = 0;
  const int left = int(std::floor(b.left)) - 4, right = int(std::ceil(b.right)) + 4;
  const int top = int(std::floor(b.top)) - 4, bottom = int(std::ceil(b.bottom)) + 4;
  for (int x = left; x <= right; ++x) {
    for (int y : {top, bottom}) {
      if (x < 0 || x >= kWidth || y < 0 || y >= kHeight || InWindow(x, y)) continue;
      ++outside;
      EXPECT_TRUE(Near(frame.At(x, y), kBackground, 3)) << what << ": background at (" << x << ", " << y << ")";
    }
  }
  for (int y = top; y <= bottom; ++y) {
    for (int x : {left, right}) {
      if (x < 0 || x >= kWidth || y < 0 || y >= kHeight || InWindow(x, y)) continue;
      ++outside;
      EXPECT_TRUE(Near(frame.At(x, y), kBackground, 3)) << what << ": background at (" << x << ", " << y << ")";
    }
  }
  EXPECT_GT(outside, 100) << what;
}

// Mean colours of 4 x 4 cells over the golden's rectangle, six hexadecimal
// digits a cell, row by row.
std::string Cells(const qvrtest::RgbPicture& frame) {
  std::string out;
  for (int cy = 0; cy < view3d_golden::kRows; ++cy) {
    for (int cx = 0; cx < view3d_golden::kColumns; ++cx) {
      int sum[3] = {0, 0, 0};
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
          for (int k = 0; k < 3; ++k)
            sum[k] +=
                qvrtest::Channel(frame.At(view3d_golden::kLeft + cx * 4 + x, view3d_golden::kTop + cy * 4 + y), k);
      char cell[8];
      std::snprintf(cell, sizeof cell, "%02X%02X%02X", sum[2] / 16, sum[1] / 16, sum[0] / 16);
      out += cell;
    }
  }
  return out;
}

TEST(View3DRun, AScriptShowsAMovingLitTexturedBoxBetweenThePlanes) {
  qvrtest::TempDir dir;
  qvrtest::XmlKeys keys = qvrtest::TiledScreenKeys();
  const qvrtest::XmlKeys categories = {
      {"INT/int01/int", "room.int"},   {"INT/int01/ext", "kxs"}, {"INT/int01/name", "kxs"},
      {"INT/int02/int", "model.int"},  {"INT/int02/ext", "kx3"}, {"INT/int02/name", "kx3"},
      {"INT/int03/int", "shader.int"}, {"INT/int03/ext", "shd"}, {"INT/int03/name", "shd"},
      {"INT/int04/int", "image.int"},  {"INT/int04/ext", "hg3"}, {"INT/int04/name", "image"}};
  keys.insert(keys.end(), categories.begin(), categories.end());
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("3d view run", keys), {{"START.QNS", kViewScript}});
  const auto raw = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
  qvrtest::WriteScriptArchive(dir.Join("game/room.int"), {}, {{"room.kxs", raw(fx::RoomFile())}});
  qvrtest::WriteScriptArchive(dir.Join("game/model.int"), {}, {{"box.kx3", raw(fx::BoxFile())}});
  qvrtest::WriteScriptArchive(dir.Join("game/shader.int"), {}, {{"Common.shd", fx::ShaderFile()}});
  qvrtest::WriteScriptArchive(dir.Join("game/image.int"), {}, {{"crate.hg3", fx::CrateTexture()}});

  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no QVR_FRAME_EVERY=1");
  ASSERT_TRUE(qvrtest::ExitedCleanly(run));
  EXPECT_EQ(run.log.find("not available yet"), std::string::npos) << run.log;
  ASSERT_GE(run.frames.size(), 3u);
  const qvrtest::RgbPicture first = ReadFrame(run.frames.front()), last = ReadFrame(run.frames.back());

  ExpectBoxAt(first, fx::kMoverStartX, "before the slide");
  ExpectBoxAt(last, fx::kMoverEndX, "after the slide");

  // Where the box was and where it went: each frame shows it at its own
  // place and the background at the other's.
  const ScreenPoint before = FaceMiddle(fx::kMoverStartX, kFrontFace);
  EXPECT_TRUE(Near(last.At(int(before.x), int(before.y)), kBackground, 3));
  EXPECT_FALSE(Near(first.At(int(before.x), int(before.y)), kBackground, 12));
  // After the slide the front face's middle lies under the window: its lower half's is seen.
  const ScreenPoint low_after = FaceMiddle(fx::kMoverEndX, kFrontLowerHalf);
  ASSERT_FALSE(InWindow(int(low_after.x), int(low_after.y)));
  EXPECT_TRUE(Near(first.At(int(low_after.x), int(low_after.y)), kBackground, 3));
  EXPECT_FALSE(Near(last.At(int(low_after.x), int(low_after.y)), kBackground, 12));

  // The message window lies over the box: its green squares cover pixels
  // inside the box's bounds after the slide.
  const ScreenBox moved = Bounds(fx::kMoverEndX);
  int green_over_box = 0;
  for (int y = std::max(kWindowTop, int(moved.top) + 4); y < std::min(kWindowBottom, int(moved.bottom) - 4); ++y)
    for (int x = std::max(kWindowLeft, int(moved.left) + 4); x < std::min(kWindowRight, int(moved.right) - 4); ++x)
      green_over_box += Near(last.At(x, y), kWindowText, 8);
  EXPECT_GT(green_over_box, 50);

  // Shading, texture and fog: the cells around the box after the slide.
  const std::string cells = Cells(last);
  ASSERT_EQ(cells.size(), std::string(view3d_golden::kCells).size()) << "cells now:\n" << cells;
  int far_cells = 0;
  for (size_t i = 0; i < cells.size(); i += 6) {
    for (size_t k = 0; k < 6; k += 2) {
      const int got = std::stoi(cells.substr(i + k, 2), nullptr, 16);
      const int want = std::stoi(std::string(view3d_golden::kCells).substr(i + k, 2), nullptr, 16);
      if (std::abs(got - want) > view3d_golden::kTolerance) {
        ++far_cells;
        break;
      }
    }
  }
  EXPECT_EQ(far_cells, 0) << "cells now:\n" << cells;
}

}  // namespace view3d_run_test
