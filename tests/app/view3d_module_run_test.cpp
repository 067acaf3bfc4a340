// A qvr away from the build tree, as installed, reads 3D models only with
// its COLLADA reader module beside it. The start script makes a 3D view,
// opens a room, asks the view whether the room's stage is shown, and shows a
// full-screen plane over the view in green when it does and in red when it
// does not, then quits. Without the reader the player is told why on
// stderr, and the game goes on to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/headless_game.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/view3d_fixture.h"

namespace view3d_module_run_test {

namespace fx = qvrtest::view3d_fixture;

constexpr uint32_t kRoomStands = 0x00FF00, kNoRoom = 0xFF0000;

// Data: G4 the answer plane, G12 the view, G20 a frame count.
constexpr const char* kRoomScript = R"(
.globals 4096
.stack 256
.string 32 "ANSWER"
.string 48 "VIEW"
.string 96 "room"
.string 112 "stage"
  push 42
  push 0
  push 48
  native 66 12
  popto G12
  push G12
  push 96
  push f:10.0
  native 543 12
  push 2
  push 0
  push 32
  native 66 12
  popto G4
  push G12
  push 112
  native 551 8
  jz @none
  push G4
  push f:320.0
  push f:240.0
  push 0xFF00FF00
  native 79 16
  jmp @show
none:
  push G4
  push f:320.0
  push f:240.0
  push 0xFFFF0000
  native 79 16
show:
  push G4
  push f:30.0
  native 88 8
  push G4
  push 1
  native 92 8
  set G20 10
  drop
hold:
  native 65 0
  predec G20
  jnz @hold
  push 0
  native 9 4
)";

TEST(View3DModuleRun, AQvrAwayFromTheBuildReadsModelsOnlyWithTheReaderBesideIt) {
  const std::filesystem::path reader(QVR_COLLADA_READER_PATH);
  for (const bool with_reader : {true, false}) {
    SCOPED_TRACE(with_reader ? "the reader beside qvr" : "no reader beside qvr");
    qvrtest::TempDir dir;
    qvrtest::XmlKeys keys = qvrtest::TiledScreenKeys();
    const qvrtest::XmlKeys categories = {
        {"INT/int01/int", "room.int"},   {"INT/int01/ext", "kxs"}, {"INT/int01/name", "kxs"},
        {"INT/int03/int", "shader.int"}, {"INT/int03/ext", "shd"}, {"INT/int03/name", "shd"},
        {"INT/int04/int", "image.int"},  {"INT/int04/ext", "hg3"}, {"INT/int04/name", "image"}};
    keys.insert(keys.end(), categories.begin(), categories.end());
    qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("3d module run", keys), {{"START.QNS", kRoomScript}});
    const auto raw = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    qvrtest::WriteScriptArchive(dir.Join("game/room.int"), {}, {{"room.kxs", raw(fx::RoomFile())}});
    qvrtest::WriteScriptArchive(dir.Join("game/shader.int"), {}, {{"Common.shd", fx::ShaderFile()}});
    qvrtest::WriteScriptArchive(dir.Join("game/image.int"), {}, {{"crate.hg3", fx::CrateTexture()}});
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(dir.Join("bin"));
    std::filesystem::copy_file(QVR_BINARY_PATH, dir.Join("bin/qvr"));
    if (with_reader) std::filesystem::copy_file(reader, dir.Join("bin") / reader.filename());

    const qvrtest::HeadlessRun run =
        qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no QVR_FRAME_EVERY=1", 60, true, dir.Join("bin/qvr"));
    ASSERT_TRUE(qvrtest::ExitedCleanly(run));
    const bool reported = run.log.find("3D models cannot be read") != std::string::npos &&
                          run.log.find(reader.filename().string() + " is missing") != std::string::npos;
    EXPECT_EQ(reported, !with_reader) << run.log;
    ASSERT_FALSE(run.frames.empty()) << run.log;
    qvrtest::RgbPicture last;
    ASSERT_TRUE(qvrtest::ReadFrameBmp(qvrtest::TempDir::ReadFile(run.frames.back()), last));
    EXPECT_EQ(last.At(last.width / 2, last.height / 2), with_reader ? kRoomStands : kNoRoom) << run.log;
  }
}

}  // namespace view3d_module_run_test
