// Picture composition in the real qvr, headless: the start script loads a red
// background with a green part laid over its middle (two picture files),
// inverts the colours of the result, draws it into the screen's tiles and
// shows them on an image plane. The middle of the last frame must show the
// inverted green: not the part alone, not the background alone, and not
// the colours as loaded.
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
#include "tests/graphics/image_cache_fixture.h"
#include "tests/support/qns_assemble_checked.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

// Data: G4 the image plane, G8 the composed picture.
const std::string kComposeScript = std::string(R"(
.globals 2048
.stack 256
.string 32 "PLANE"
.string 64 "bg part"
  push 64
  native 111 4
  popto G8
  push G8
  push 3
  native 376 8
  push 0
  push 0
  push 0
  push 320
  push 240
  push G8
  push 0
  push 0
  push 320
  push 240
  native 115 40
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
  set G12 20
  drop
wait:
  native 65 0
  predec G12
  jnz @wait
)") + qvrtest::kQuitWithoutAsking;

TEST(ImageBufferRun, ComposedAndInvertedPictureShowsOnThePlane) {
  qvrtest::TempDir dir;
  qvrtest::XmlKeys keys = qvrtest::TiledScreenKeys();
  keys.insert(keys.end(), {{"INT/int01/int", "image.int"}, {"INT/int01/ext", "hg3"}, {"INT/int01/name", "image"}});
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("image buffer run", keys), {{"START.QNS", kComposeScript}});
  // The part is a 64 x 64 square in the middle of a canvas the size of the screen.
  qvrauthor::ArchiveWriter images;
  images.Add("BG.HG3", cache_test::Hg3Picture(320, 240, 0xFFC02020u));
  images.Add("PART.HG3", cache_test::Hg3Picture(64, 64, 0xFF20C040u,
                                                {.offset_x = 128, .offset_y = 88, .canvas_w = 320, .canvas_h = 240}));
  images.WriteTo(dir.Join("game/image.int"));

  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no QVR_FRAME_EVERY=1");
  ASSERT_TRUE(qvrtest::ExitedCleanly(run));
  EXPECT_EQ(run.log.find("not available yet"), std::string::npos) << run.log;
  const std::vector<std::string>& names = run.frames;
  ASSERT_FALSE(names.empty()) << run.log;
  const int64_t mean = qvrtest::FrameCentreMean(names.back(), 32);
  // Green 0x20C040 inverted.
  EXPECT_TRUE(qvrtest::ChannelsWithin(static_cast<uint32_t>(mean), 0xDF3FBF, 3)) << std::hex << mean;
}

}  // namespace
