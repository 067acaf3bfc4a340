// Screen transitions in the real qvr, headless: a start script makes a red
// and a blue picture and a rule picture of level 128, shows the tiles on an
// image plane, wipes from red to blue through the rule picture, fades back to
// red, and quits. The frame dumps must show red, a blend on the way, blue, a
// blend on the way back and red again, in that order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/archive_writer.h"
#include "tests/app/headless_game.h"
#include "tests/support/qns_assemble_checked.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

// Data: G4 the image plane, G8 red, G12 blue, G16 the rule picture, G20 the
// effect task; 1024 the wipe block, 1100 the fade block.
const std::string kTransitionScript = std::string(R"(
.globals 2048
.stack 256
.string 32 "PLANE"
.string 48 "EFFECT"
  push 2
  push 0
  push 32
  native 66 12
  popto G4
  push G4
  push f:320.0
  push f:240.0
  native 78 12
  push G4
  push 1
  native 92 8

  push 320
  push 240
  native 112 8
  popto G8
  push G8
  push 0
  push 0
  push 320
  push 240
  push 0xFFC02020
  native 117 24
  push 320
  push 240
  native 112 8
  popto G12
  push G12
  push 0
  push 0
  push 320
  push 240
  push 0xFF2040C0
  native 117 24
  push 320
  push 240
  native 112 8
  popto G16
  push G16
  push 0
  push 0
  push 320
  push 240
  push 0xFF000080
  native 117 24

; The wipe: 120 sixtieths from red to blue through the rule picture.
  set G1024 120
  drop
  set G1028 G8
  drop
  set G1040 G12
  drop
  set G1052 G16
  drop
  push 26
  push 0
  push 48
  native 66 12
  popto G20
  push G20
  push 1024
  native 196 8
  push G20
  native 197 4
wipe:
  native 65 0
  push G20
  native 200 4
  jnz @wipe
  push G20
  native 67 4

; The fade: 120 sixtieths from blue back to red over the whole screen.
  set G1100 120
  drop
  set G1104 G12
  drop
  set G1116 G8
  drop
  set G1136 320
  drop
  set G1140 240
  drop
  push 27
  push 0
  push 48
  native 66 12
  popto G20
  push G20
  push 1100
  native 196 8
  push G20
  native 197 4
fade:
  native 65 0
  push G20
  native 200 4
  jnz @fade
  native 65 0
  native 65 0
)") + qvrtest::kQuitWithoutAsking;

// The mean 0xRRGGBB of the middle 64 x 64 pixels of a frame dump; -1 when
// the file is not one.
int64_t MiddleMean(const std::string& path) { return qvrtest::FrameCentreMean(path, 64); }

int TransitionChannel(int64_t rgb, int k) { return int(rgb >> (8 * k) & 0xFF); }

bool Near(int64_t rgb, int64_t want) {
  return qvrtest::ChannelsWithin(static_cast<uint32_t>(rgb), static_cast<uint32_t>(want), 3);
}

// Strictly between the two colours in every channel where they differ by
// more than a few levels.
bool Between(int64_t rgb, int64_t from, int64_t to) {
  for (int k = 0; k < 3; ++k) {
    const int lo = std::min(TransitionChannel(from, k), TransitionChannel(to, k)),
              hi = std::max(TransitionChannel(from, k), TransitionChannel(to, k));
    if (hi - lo > 8 && (TransitionChannel(rgb, k) <= lo + 2 || TransitionChannel(rgb, k) >= hi - 2)) return false;
  }
  return true;
}

TEST(EffectRun, WipeAndFadeShowTheirBlendsBetweenThePictures) {
  qvrtest::TempDir dir;
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("effect run", qvrtest::TiledScreenKeys()),
                          {{"START.QNS", kTransitionScript}});

  // Every question is answered "no": only the script's own quit ends the run
  // with 0; a hang is asked to close after 60 s and killed 5 s later.
  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no QVR_FRAME_EVERY=1");
  ASSERT_TRUE(qvrtest::ExitedCleanly(run));
  EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
  const std::vector<std::string>& names = run.frames;
  std::vector<int64_t> means;
  for (const std::string& name : names) {
    means.push_back(MiddleMean(name));
    ASSERT_GE(means.back(), 0) << name;
  }
  constexpr int64_t kRed = 0xC02020, kBlue = 0x2040C0;
  // The stages in order, each met by some frame after the one before.
  struct Stage {
    const char* what;
    bool (*meets)(int64_t);
  };
  const Stage stages[] = {
      {"red before the wipe", [](int64_t m) { return Near(m, kRed); }},
      {"the wipe's blend", [](int64_t m) { return Between(m, kRed, kBlue); }},
      {"blue after the wipe", [](int64_t m) { return Near(m, kBlue); }},
      {"the fade's blend", [](int64_t m) { return Between(m, kBlue, kRed); }},
      {"red after the fade", [](int64_t m) { return Near(m, kRed); }},
  };
  size_t at = 0;
  for (const Stage& stage : stages) {
    while (at < means.size() && !stage.meets(means[at])) ++at;
    std::string seen;
    for (int64_t m : means)
      seen += std::to_string(TransitionChannel(m, 2)) + "/" + std::to_string(TransitionChannel(m, 0)) + " ";
    ASSERT_LT(at, means.size()) << "no frame shows " << stage.what << "; red/blue of the frames: " << seen;
  }
  EXPECT_TRUE(Near(means.back(), kRed));
}

}  // namespace
