// The real qvr, headless, on a game whose data and saves are reached through
// symbolic links that stay inside their folders however they are spelt: the
// start script reads a game file, saves, loads the save back and writes what
// it loaded, all through such links, and a save through a link that leads
// out of the save folders fails and writes nothing outside.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/app/headless_game.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Reads a grouped table through sub\l (a relative link out through the game
// folder's own name and back in), saves the member's three values through
// by_path in the save folder (an absolute link spelt on the save folders'
// own path), tries the same save through out (a link out of the save
// folders), loads the first save back and writes what it holds to
// sub\l\values.bin. It quits only when each step gave what it should.
constexpr const char* kLinksStartScript = R"(
  .globals 1024
  .string 100 "sub\\l\\groups.txt"
  .string 140 "BigTree"
  .string 400 "by_path\\save0001.dat"
  .string 440 "out\\save0002.dat"
  .string 480 "sub\\l\\values.bin"
  .string 520 "w"
  push 100
  native 594 4  ; the grouped table
  popto G4
  push G4
  push 140
  push 200
  push 204
  push 208
  native 597 20 ; the member's values, 1 when found
  popto G8
  push 1
  native 238 4  ; a new save container
  popto G12
  push G12
  push 7
  push 12
  push 200
  native 244 16 ; the three values as chunk 7
  popto G16
  push G12
  push 400
  native 245 8  ; the save, 1 when written
  popto G20
  push G12
  push 440
  native 245 8  ; the save through the link out: 0
  popto G24
  push 400
  native 247 4  ; the save read back as a new container
  popto G28
  push G28
  push 7
  push 300
  push 12
  native 254 16 ; chunk 7 to 300, the bytes copied
  popto G32
  push 480
  push 520
  native 29 8
  popto G36
  push 300
  push 4
  push 3
  push G36
  native 31 16
  popto G40
  push G36
  native 32 4
  eq G8 1
  jz @stay
  eq G20 1
  jz @stay
  eq G24 0
  jz @stay
  eq G32 12
  jz @stay
  eq G40 12
  jz @stay
  push 0
  native 9 4
stay:
  native 65 0
  jmp @stay
)";

TEST(GameFolderLinksRun, AGameReadsSavesAndLoadsThroughLinksThatStayInside) {
  qvrtest::TempDir dir;
  const std::string game = dir.Join("game");
  const std::string save = dir.Join(qvrtest::kHeadlessSaveFolder);
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("links", {{"FOLDER/save", qvrtest::kSmallGameSaveFolder}}),
                          {{"START.QNS", kLinksStartScript}});
  dir.WriteFile("game/real/groups.txt", "// backgrounds\nsky\n#Forest(80, 0x5A, -1)\n big tree \n");
  dir.WriteFile("outside/groups.txt", "#Forest(1, 2, 3)\n big tree \n");
  fs::create_directories(game + "/sub");
  fs::create_directory_symlink("../../game/real", game + "/sub/l");
  fs::create_directories(save + "/real");
  fs::create_directory_symlink(fs::canonical(save).string() + "/real", save + "/by_path");
  fs::create_directory_symlink(dir.Join("outside"), save + "/out");

  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no", 30, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
  // The save through the link out was refused, and the player told once.
  EXPECT_NE(run.log.find("message box"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("message box"), run.log.rfind("message box")) << run.log;

  EXPECT_TRUE(fs::is_regular_file(save + "/real/save0001.dat"));
  const std::string values = qvrtest::TempDir::ReadFile(game + "/real/values.bin");
  ASSERT_EQ(values.size(), 12u) << run.log;
  int32_t v[3];
  std::memcpy(v, values.data(), sizeof v);
  EXPECT_EQ(v[0], 80);
  EXPECT_EQ(v[1], 90);
  EXPECT_EQ(v[2], -1);
  EXPECT_FALSE(fs::exists(dir.Join("outside/save0002.dat")));
  size_t outside_entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Join("outside"))) ++outside_entries;
  EXPECT_EQ(outside_entries, 1u) << "only its own file";
}

}  // namespace
