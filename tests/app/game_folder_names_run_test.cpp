// The real qvr, headless, on a game whose startup.xml names archives and
// their folders outside the game folder: absolutely, by a drive, climbing
// with "..", and through a link inside whose target climbs out. Each such
// name is refused, the refused names told once each on the console, and
// nothing outside the game folder is opened, listed, read or looked at
// through a link, while the game's own names still work.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/headless_game.h"
#include "tests/support/folder_touches.h"
#include "tests/support/qns_assemble_checked.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Looks for HERE.TXT and IN.TXT as game files in every category's folder
// (a name without an archive tries each): HERE.TXT lies in the folder a
// category names inside, IN.TXT only in the folder outside. It quits only
// when the first is found and the second is not.
const std::string kNamesStartScript = std::string(R"(
  .globals 256
  .string 32 "HERE.TXT"
  .string 64 "IN.TXT"
  .string 96 "x"
  push 32
  push 96
  native 29 8
  popto G4
  push 64
  push 96
  native 29 8
  popto G8
  push G4
  native 32 4
  eq G8 0
  jz @stay
  ne G4 0
  jz @stay
)") + qvrtest::kQuitWithoutAsking + R"(
stay:
  native 65 0
  jmp @stay
)";

// Outside: a start script that never ends, which a run taking it would show
// by its time running out.
constexpr const char* kOutsideStartScript = R"(
stay:
  native 65 0
  jmp @stay
)";

// The game folder's own name with '\' between its parts, as a game writes one.
std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

TEST(GameFolderNamesRun, NamesThatLeaveTheGameFolderAreRefusedBeforeAnythingOutsideIsLookedAt) {
  qvrtest::TempDir dir;
  const std::string outside = dir.Join("out");
  const std::string outside_link = dir.Join("out_link");
  // An archive's name holds 31 bytes: this absolute name of the archive
  // outside fits them wherever the test's folder lies (the game folder's
  // parent through the system's record of the working folder).
  const std::string outside_archive = "/proc/self/cwd/../out/x.int";
  // A game file outside, named as the game names its own.
  dir.WriteFile("out/IN.TXT", "secret");
  qvrtest::WriteScriptArchive(outside + "/x.int", {{"START.QNS", kOutsideStartScript}});
  const std::vector<uint8_t> outside_start = qvrtest::AssembleQns(kOutsideStartScript);
  dir.WriteFile("out/START.QNS", std::string(outside_start.begin(), outside_start.end()));
  fs::create_directory_symlink("out", outside_link);
  const std::vector<std::pair<std::string, std::string>> refused = {
      // What each refused name's console line says.
      {"folder \"" + outside + "\" of the archive \"script.int\"", "it is outside the game folder"},
      {"archive \"" + outside_archive + "\"", "it is outside the game folder"},
      {"archive \"C:" + Backslashed(outside_archive) + "\"", "it is outside the game folder"},
      {"archive \"..\\OUT\\X.INT\"", "it climbs out of the game folder"},
      {"folder \"..\\out\" of the archive \"ok.int\"", "it climbs out of the game folder"},
  };
  qvrtest::WriteSmallGame(dir,
                          qvrtest::SmallGameKeys("names",
                                                 {
                                                     {"INT/int00/dir", outside},
                                                     {"INT/int01/int", outside_archive},
                                                     {"INT/int02/int", "C:" + Backslashed(outside_archive)},
                                                     {"INT/int03/int", "..\\OUT\\X.INT"},
                                                     {"INT/int04/int", "oe\\x.int"},
                                                     {"INT/int05/int", "ok.int"},
                                                     {"INT/int05/dir", "..\\out"},
                                                     {"INT/int06/int", "ok.int"},
                                                     {"INT/int06/dir", "oe"},
                                                     {"INT/int07/int", "ok.int"},
                                                     {"INT/int07/dir", "Good"},
                                                 }),
                          {{"START.QNS", kNamesStartScript}});
  qvrtest::WriteScriptArchive(dir.Join("game/ok.int"), {{"OK.QNS", kOutsideStartScript}});
  dir.WriteFile("game/good/HERE.TXT", "inside");
  // A link inside whose target climbs out, through a link outside that no
  // one may read to judge it.
  fs::create_directory_symlink("../out_link", dir.Join("game/oe"));

  ASSERT_TRUE(qvrtest::LinkReadsShowIn(dir.path()));
  qvrtest::SetLinkAccessTimeBack(outside_link);
  qvrtest::FolderTouches outside_touches(outside);
  qvrtest::FolderTouches parent_touches(dir.path(), false);
  ASSERT_TRUE(outside_touches.ok());
  ASSERT_TRUE(parent_touches.ok());

  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=ok", 30, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
  for (const auto& [what, why] : refused) {
    const std::string line = "qvr: " + what + " refused: " + why + "\n";
    const size_t told = run.log.find(line);
    EXPECT_NE(told, std::string::npos) << line << run.log;
    EXPECT_EQ(run.log.find(line, told + 1), std::string::npos) << "told once: " << line;
  }
  EXPECT_EQ(outside_touches.Take(), std::vector<std::string>{});
  // The game folder's parent itself is never opened (a listing of it shows
  // there; its entries are the test's own).
  for (const std::string& touch : parent_touches.Take()) EXPECT_NE(touch.rfind(".:", 0), 0u) << touch;
  EXPECT_TRUE(qvrtest::LinkAccessTimeStillBack(outside_link)) << "a link outside was read";
}

}  // namespace
