// A first run of a game whose logical screen (640 x 480) is smaller than the
// window it opens in: startup.xml names no window size, so the window has the
// default 800 x 600 and the picture is scaled up to fill it, and there is no
// player's setup.xml yet. A UI-script button is drawn near the lower right;
// the window server clicks where the player sees it, in window pixels. The
// click must reach the button, whose PUSH_L ends the UI script with the code
// on which the start script quits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "authoring/archive_writer.h"
#include "authoring/fes_writer.h"
#include "tests/app/headless_game.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_script_start.h"

namespace {

// The button on the 640 x 480 screen, and the window the screen fills.
constexpr int kFirstRunButtonX = 500, kFirstRunButtonY = 380, kFirstRunButtonSide = 40;
constexpr int kFirstRunWindowWidth = 800, kFirstRunWindowHeight = 600;

// The 0xRRGGBB pixel at (x, y) of a 24-bit frame dump and the dump's size;
// -1 when the file is not one or the point lies outside it.
int64_t FirstRunFramePixel(const std::string& path, uint32_t x, uint32_t y, uint32_t* width_out, uint32_t* height_out) {
  const std::string b = qvrtest::TempDir::ReadFile(path);
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (u32(28) & 0xFFFF) != 24) return -1;
  const uint32_t offset = u32(10), width = u32(18), height = u32(22);
  *width_out = width;
  *height_out = height;
  const uint64_t stride = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
  if (x >= width || y >= height || offset + stride * height > b.size()) return -1;
  const size_t at = offset + stride * (height - 1 - y) + uint64_t(x) * 3;
  return int64_t(uint8_t(b[at + 2])) << 16 | int64_t(uint8_t(b[at + 1])) << 8 | int64_t(uint8_t(b[at]));
}

TEST(FirstRunPointer, AClickWhereTheButtonIsDrawnInTheLargerWindowPressesIt) {
  qvrtest::TempDir dir;
  // No SCREEN/width or height: the window takes the default size.
  const qvrtest::XmlKeys keys = {
      {"APP/title", "first run pointer"},
      {"APP/mutex", qvrtest::UniqueInstanceName("qvr_first_run")},
      {"SCREEN/v_width", "640"},
      {"SCREEN/v_height", "480"},
      {"SCREEN/no_skip", "1"},
      {"TEXTURE/size/x", "256"},
      {"TEXTURE/size/y", "256"},
      {"TEXTURE/vt/x", "3"},
      {"TEXTURE/vt/y", "2"},
      {"TEXTURE/area00/sx", "0"},
      {"TEXTURE/area00/sy", "0"},
      {"TEXTURE/area00/dx", "3"},
      {"TEXTURE/area00/dy", "2"},
      {"TEXTURE/bpp16y", "1000"},
      {"INT/int00/int", "script.int"},
      {"INT/int00/ext", "qns"},
      {"INT/int00/name", "qns"},
      {"INT/int01/int", "ui.int"},
      {"INT/int01/ext", "fes"},
      {"INT/int01/name", "fes"},
      {"INT/int02/int", "image.int"},
      {"INT/int02/ext", "hg3"},
      {"INT/int02/name", "image"},
      {"SCRIPT/start", "start"},
      {"KEYCUSTOMIZE/key00/name", "decide"},
      {"KEYCUSTOMIZE/key00/mouse1", "1"},
  };
  qvrtest::WriteSmallGame(dir, keys, {{"START.QNS", qvrtest::UiScriptStartScript({"menu", 3, "", 640, 480})}});
  qvrauthor::ArchiveWriter scripts;
  scripts.Add("MENU.FES", qvrauthor::FesText({"#DEFINE", "PLANE view", "BUTTON ok", "#OBJECT SIZE POS PRI DISP",
                                              "view 640,480 0,0 1 1", "#OBJECT FILE POS PRI DISP",
                                              "ok okbtn " + std::to_string(kFirstRunButtonX) + "," +
                                                  std::to_string(kFirstRunButtonY) + " 1 1",
                                              "#START", "wait 1000", "#ok.PUSH_L", "exit 3"}));
  scripts.WriteTo(dir.Join("game/ui.int"));
  qvrauthor::ArchiveWriter images;
  images.Add("OKBTN.HG3", qvrtest::SolidHg3Picture(kFirstRunButtonSide, kFirstRunButtonSide, 0xFF20C040u));
  images.WriteTo(dir.Join("game/image.int"));

  // The button's middle in window pixels. Read as screen pixels it lies
  // outside the 640 x 480 screen, so only a scaled pointer finds the button.
  const int centre = kFirstRunButtonX + kFirstRunButtonSide / 2, middle = kFirstRunButtonY + kFirstRunButtonSide / 2;
  const int x = centre * kFirstRunWindowWidth / 640, y = middle * kFirstRunWindowHeight / 480;
  std::string clicks;
  for (int frame = 20; frame <= 200; frame += 20)
    clicks += (clicks.empty() ? "" : ";") + std::to_string(frame) + ":" + std::to_string(x) + "," + std::to_string(y);
  // A close request is refused, so a click that misses leaves the game
  // running until the run is stopped. The save folder lies under the run's
  // own home, where no setup.xml exists yet.
  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(
      dir, "XDG_DATA_HOME= QVR_MSGBOX_ANSWER=no QVR_FRAME_EVERY=1 QVR_CLICK_AT='" + clicks + "'", 30);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << "the click missed the button\n" << run.log;
  EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;

  // The player saw the button where the click went: the picture fills the
  // 800 x 600 window.
  ASSERT_FALSE(run.frames.empty()) << run.log;
  uint32_t width = 0, height = 0;
  EXPECT_EQ(FirstRunFramePixel(run.frames.back(), uint32_t(x), uint32_t(y), &width, &height), 0x20C040)
      << run.frames.back();
  EXPECT_EQ(width, uint32_t(kFirstRunWindowWidth));
  EXPECT_EQ(height, uint32_t(kFirstRunWindowHeight));
}

}  // namespace
