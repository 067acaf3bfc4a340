// A motion moving a plane in the real qvr, headless. The start script makes
// a red square plane and a motion set with two motion scripts from the
// game's "mot" archive: the first slides the square from left to right, the
// second (from scaled time 20 on) lowers it, added to what the first left.
// At each chosen time the script runs the set, moves the plane to the
// position the chain computed and holds it for a few frames; the frame dumps
// must show the square at each of those positions, in that order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "authoring/archive_writer.h"
#include "script/script_float.h"
#include "tests/app/headless_game.h"
#include "tests/support/qns_assemble_checked.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

// x = lerp(p0, p1) over local times 0 to p2; y = p3 (floats).
constexpr const char* kSlideMotion = R"(
  push H152
  push H156
  push 0
  push H160
  itof H140.s
  native 41 20
  popto H24
  set H28 H164
)";

// y += lerp(0, p0) over local times 0 to p1.
constexpr const char* kDropMotion = R"(
  push 0
  push H152
  push 0
  push H156
  itof H140.s
  native 41 20
  popto G0
  addset H28.f G0.f
)";

// Where the square is asked to be at each chosen time: the slide from x 20
// to 220 over 40, at y 60; the drop of 100 over 20 from time 20.
struct MotionStop {
  int32_t time;
  float x, y;
};
constexpr MotionStop kMotionStops[] = {
    {0, 20.0f, 60.0f},    {10, 70.0f, 60.0f},   {20, 120.0f, 60.0f},
    {30, 170.0f, 110.0f}, {40, 220.0f, 160.0f}, {50, 220.0f, 160.0f},
};

std::string FloatWordText(float f) { return "s:" + std::to_string(static_cast<int32_t>(qn::FloatBits(f))); }

// Data: G4 the plane, G8 the set, G200 the slide's parameters, G232 the
// drop's, G300 the working state (position at G324), 32/48/64 names.
std::string StartScript() {
  std::string s = R"(
.globals 4096
.stack 256
.string 32 "PLANE"
.string 48 "slide"
.string 64 "drop"
  push 2
  push 0
  push 32
  native 66 12
  popto G4
  push G4
  push f:32.0
  push f:32.0
  push 0xFFE02020
  native 79 16
  native 294 0
  popto G8
)";
  s += "  set G200 " + FloatWordText(20.0f) + "\n  drop\n";
  s += "  set G204 " + FloatWordText(220.0f) + "\n  drop\n";
  s += "  set G208 " + FloatWordText(40.0f) + "\n  drop\n";
  s += "  set G212 " + FloatWordText(60.0f) + "\n  drop\n";
  s += "  set G232 " + FloatWordText(100.0f) + "\n  drop\n";
  s += "  set G236 " + FloatWordText(20.0f) + "\n  drop\n";
  s += R"(
; 304 (set, name, parameters, count, data, data size, group)
  push G8
  push 48
  push 200
  push 4
  push 0
  push 0
  push 1
  native 304 28
  jz @idle
; 535: the same and the object start
  push G8
  push 64
  push 232
  push 2
  push 0
  push 0
  push 1
  push 20
  native 535 32
  jz @idle
)";
  int n = 0;
  for (const MotionStop& stop : kMotionStops) {
    const std::string hold = "hold" + std::to_string(n++);
    s += "  push G8\n  push " + std::to_string(stop.time) + "\n  push 0\n  native 307 12\n  jz @idle\n";
    s += "  push G8\n  push 300\n  push 312\n  push 324\n  push 336\n  push 400\n  push 412\n  push 416\n"
         "  push 428\n  native 302 36\n";
    s += "  push G4\n  push G324\n  push G328\n  push 0\n  push 0\n  native 84 20\n";
    if (n == 1) s += "  push G4\n  push 1\n  native 92 8\n";
    s += "  set G16 20\n  drop\n" + hold + ":\n  native 65 0\n  predec G16\n  jnz @" + hold + "\n";
  }
  // Still active (no motion ends by itself), then destroyed; then quit.
  s += R"(
  push G8
  native 311 4
  jz @idle
  push G8
  native 295 4
)";
  s += qvrtest::kQuitWithoutAsking;
  return s;
}

// The bounding box of the reddish pixels of a 24-bit frame dump.
struct RedSquareBox {
  int left, top, right, bottom;
  bool operator==(const RedSquareBox&) const = default;
};
std::optional<RedSquareBox> RedBox(const std::string& path) {
  qvrtest::RgbPicture picture;
  if (!qvrtest::ReadFrameBmp(qvrtest::TempDir::ReadFile(path), picture)) return std::nullopt;
  RedSquareBox box{INT32_MAX, INT32_MAX, -1, -1};
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t rgb = picture.At(x, y);
      const int blue = qvrtest::Channel(rgb, 0), green = qvrtest::Channel(rgb, 1), red = qvrtest::Channel(rgb, 2);
      if (red < 160 || green > 80 || blue > 80) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
    }
  }
  if (box.right < 0) return std::nullopt;
  return box;
}

TEST(MotionRun, AScriptMovesAPlaneByItsMotionChain) {
  qvrtest::TempDir dir;
  qvrtest::WriteSmallGame(
      dir,
      qvrtest::SmallGameKeys("motion run",
                             {{"INT/int01/int", "motion.int"}, {"INT/int01/ext", "mot"}, {"INT/int01/name", "mot"}}),
      {{"START.QNS", StartScript()}});
  qvrtest::WriteScriptArchive(dir.Join("game/motion.int"), {{"SLIDE.MOT", kSlideMotion}, {"DROP.MOT", kDropMotion}});

  // Every question is answered "no": only the script's own quit, reached
  // when each motion call answered as it should, ends the run with 0.
  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no QVR_FRAME_EVERY=1");
  ASSERT_TRUE(qvrtest::ExitedCleanly(run));
  EXPECT_EQ(run.log.find("not available yet"), std::string::npos) << run.log;
  const std::vector<std::string>& names = run.frames;
  // The positions the frames show, each once while it holds.
  std::vector<RedSquareBox> shown;
  for (const std::string& name : names) {
    const std::optional<RedSquareBox> box = RedBox(name);
    if (box && (shown.empty() || !(shown.back() == *box))) shown.push_back(*box);
  }
  std::string seen;
  for (const RedSquareBox& b : shown) seen += "(" + std::to_string(b.left) + "," + std::to_string(b.top) + ") ";
  std::vector<RedSquareBox> wanted;
  for (const MotionStop& stop : kMotionStops) {
    const RedSquareBox box{int(stop.x), int(stop.y), int(stop.x) + 31, int(stop.y) + 31};
    if (wanted.empty() || !(wanted.back() == box)) wanted.push_back(box);
  }
  ASSERT_EQ(shown.size(), wanted.size()) << seen;
  for (size_t i = 0; i < wanted.size(); ++i) {
    EXPECT_EQ(shown[i].left, wanted[i].left) << i << ": " << seen;
    EXPECT_EQ(shown[i].top, wanted[i].top) << i << ": " << seen;
    EXPECT_EQ(shown[i].right, wanted[i].right) << i << ": " << seen;
    EXPECT_EQ(shown[i].bottom, wanted[i].bottom) << i << ": " << seen;
  }
}

}  // namespace
