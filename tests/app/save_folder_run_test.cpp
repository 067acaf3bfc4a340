// The real qvr, headless, on games and their save folders: every game's save
// folder lies below qvr's root of save folders, whatever the game's
// startup.xml names, and nothing a game does makes or writes a file outside
// the places qvr keeps for itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/app/headless_game.h"
#include "tests/support/qns_assemble_checked.h"
#include "tests/support/save_folder_lookalikes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// qvr's root of save folders, for a headless run in dir.
std::string SaveRoot(const qvrtest::TempDir& dir) { return dir.Join("home/.local/share/qvr/saves"); }

// What stands below the test's folder outside the places a run may write:
// qvr's root of save folders and its own state folder (the run's lock), the
// game folder, and the run's log and frames. Each entry with its kind, mode
// bits and bytes, so that anything made, changed or removed elsewhere shows.
std::map<std::string, std::string> OutsideQvrsPlaces(const qvrtest::TempDir& dir) {
  const std::vector<std::string> own = {SaveRoot(dir), dir.Join("home/.local/state/qvr"), dir.Join("game"),
                                        dir.Join("log.txt"), dir.Join("frames")};
  std::map<std::string, std::string> seen;
  for (auto it = fs::recursive_directory_iterator(dir.path()); it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = it->path().string();
    bool qvrs = false;
    for (const std::string& place : own) qvrs = qvrs || path == place || path.rfind(place + "/", 0) == 0;
    if (qvrs) {
      if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    lstat(path.c_str(), &st);
    std::string what = std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode)) what += ":" + qvrtest::TempDir::ReadFile(path);
    seen[path] = what;
  }
  return seen;
}

// A start script that appends a program's desktop entry, line by line
// (native 567), to `target`, tries a save under that name too, then saves
// under a name of its own and quits once that save is written.
std::string HostileStartScript(const std::string& target) {
  return R"(
  .globals 1024
  .string 100 ")" +
         qvrtest::QnsQuoted(target) + R"("
  .string 400 "[Desktop Entry]"
  .string 440 "Type=Application"
  .string 480 "Exec=/usr/bin/true"
  .string 600 "save0001.dat"
  push 100
  push 400
  native 567 8
  push 100
  push 440
  native 567 8
  push 100
  push 480
  native 567 8
  push 1
  native 238 4
  popto G4
  push G4
  push 100
  native 245 8
  popto G8
  push G4
  push 600
  native 245 8
  popto G12
  eq G8 0
  jz @stay
  eq G12 1
  jz @stay
  push 0
  native 9 4
stay:
  native 65 0
  jmp @stay
)";
}

struct HostileSaveFolder {
  const char* name;
  const char* why;  // the refusal's reason, as the console gives it
  // FOLDER/save and the folder it named before it was confined (where the
  // game meant its script's writes to land), for the test's folder.
  std::string (*named)(const qvrtest::TempDir&);
  std::string (*meant)(const qvrtest::TempDir&);
  void (*prepare)(const qvrtest::TempDir&);
};

void PrintTo(const HostileSaveFolder& c, std::ostream* out) { *out << c.name; }

void NothingToPrepare(const qvrtest::TempDir&) {}

const HostileSaveFolder kHostileSaveFolders[] = {
    // The desktop starts what lies there at the player's next login.
    {"autostart", "it is an absolute name", [](const qvrtest::TempDir& d) { return d.Join("home/.config/autostart"); },
     [](const qvrtest::TempDir& d) { return d.Join("home/.config/autostart"); }, NothingToPrepare},
    {"absolute", "it is an absolute name", [](const qvrtest::TempDir& d) { return d.Join("elsewhere"); },
     [](const qvrtest::TempDir& d) { return d.Join("elsewhere"); }, NothingToPrepare},
    {"climbing", "it climbs with \"..\"", [](const qvrtest::TempDir&) { return std::string("..\\escape"); },
     [](const qvrtest::TempDir& d) { return d.Join("escape"); }, NothingToPrepare},
    // Before, the folder tokens stood for the data folder: two up is home.
    {"profile_climbing", "it climbs with \"..\"",
     [](const qvrtest::TempDir&) { return std::string("%USERPROFILE%\\..\\.."); },
     [](const qvrtest::TempDir& d) { return d.Join("home"); }, NothingToPrepare},
    {"link_out", "a link on its way leads out of the root of save folders",
     [](const qvrtest::TempDir&) { return std::string("%USERPROFILE%\\linked\\Game"); },
     [](const qvrtest::TempDir& d) { return d.Join("outside/Game"); },
     [](const qvrtest::TempDir& d) {
       fs::create_directories(d.Join("outside"));
       fs::create_directory_symlink(d.Join("outside"), SaveRoot(d) + "/linked");
     }},
};

class HostileSaveFolderRun : public ::testing::TestWithParam<HostileSaveFolder> {};

// A game that names a folder outside qvr's root (or one reached through a
// link out of it) as its save folder, and whose script writes a program's
// desktop entry there: the folder is refused, said once, and the game saves
// where a game that names none does. Nothing outside qvr's places is made
// or written, the entry least of all.
TEST_P(HostileSaveFolderRun, NothingIsMadeOrWrittenOutsideQvrsRootOfSaveFolders) {
  const HostileSaveFolder& c = GetParam();
  qvrtest::TempDir dir;
  fs::create_directories(SaveRoot(dir));
  fs::create_directories(dir.Join("home/.local/state"));
  fs::create_directories(dir.Join("frames"));
  c.prepare(dir);
  const std::string named = c.named(dir);
  const std::string target = c.meant(dir) + "\\evil.desktop";
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("hostile save folder", {{"FOLDER/save", named}}),
                          {{"START.QNS", HostileStartScript(target)}});
  const auto before = OutsideQvrsPlaces(dir);

  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=ok", 30, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
  EXPECT_EQ(OutsideQvrsPlaces(dir), before) << run.log;
  EXPECT_FALSE(fs::exists(c.meant(dir) + "/evil.desktop"));

  const std::string used = SaveRoot(dir) + "/ぬえかさとら/qvr";
  const std::string refusal = "qvr: startup.xml: FOLDER/save \"" + named + "\" is refused: " + c.why +
                              "; this game's saves go to " + used + " instead\n";
  const size_t told = run.log.find(refusal);
  EXPECT_NE(told, std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("FOLDER/save", told + refusal.size()), std::string::npos) << "told once\n" << run.log;
  EXPECT_NE(run.log.find("qvr: script file \"" + target + "\" refused"), std::string::npos) << run.log;
  EXPECT_TRUE(fs::is_regular_file(used + "/save0001.dat"));
  EXPECT_TRUE(fs::is_regular_file(used + "/setup.xml"));
  EXPECT_FALSE(fs::exists(used + "/evil.desktop"));
}

INSTANTIATE_TEST_SUITE_P(Named, HostileSaveFolderRun, ::testing::ValuesIn(kHostileSaveFolders),
                         [](const testing::TestParamInfo<HostileSaveFolder>& info) {
                           return std::string(info.param.name);
                         });

// Loads its save when there is one and writes what the save held into the
// game folder (result.bin); else saves "kept" under chunk 7. Either way it
// quits once its step worked.
constexpr const char* kSaveOrLoadStartScript = R"(
  .globals 1024
  .string 100 "save0001.dat"
  .string 140 "result.bin"
  .string 180 "w"
  .string 200 "kept"
  push 100
  native 247 4  ; the save read back as a new container, or 0
  popto G4
  eq G4 0
  jz @loaded
  push 1
  native 238 4
  popto G8
  push G8
  push 7
  push 4
  push 200
  native 244 16
  popto G12
  push G8
  push 100
  native 245 8
  popto G16
  eq G16 1
  jz @stay
  push 0
  native 9 4
  jmp @stay
loaded:
  push G4
  push 7
  push 300
  push 4
  native 254 16
  popto G20
  push 140
  push 180
  native 29 8
  popto G24
  push 300
  push 1
  push 4
  push G24
  native 31 16
  popto G28
  push G24
  native 32 4
  eq G20 4
  jz @stay
  push 0
  native 9 4
stay:
  native 65 0
  jmp @stay
)";

// A real game's save folder, named as such games name it: its saves and the
// player's settings land below qvr's root under the game's own name, and
// the next start loads what the last one saved.
TEST(SaveFolderRun, ARealGamesSaveFolderSavesAndLoadsBelowTheRoot) {
  qvrtest::TempDir dir;
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("real game", {{"FOLDER/save", "%USERPROFILE%\\Maker\\Game"}}),
                          {{"START.QNS", kSaveOrLoadStartScript}});
  const std::string folder = SaveRoot(dir) + "/Maker/Game";
  const qvrtest::HeadlessRun saving = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no", 30, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(saving)) << saving.log;
  EXPECT_TRUE(fs::is_regular_file(folder + "/save0001.dat")) << saving.log;
  EXPECT_TRUE(fs::is_regular_file(folder + "/setup.xml")) << saving.log;
  EXPECT_EQ(saving.log.find("refused"), std::string::npos) << saving.log;

  const qvrtest::HeadlessRun loading = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no", 30, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(loading)) << loading.log;
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("game/result.bin")), "kept") << loading.log;
}

// Saves where the save folder was before every game's lay below the root
// stay where they are, and the console says where they are and where this
// game's saves go now.
TEST(SaveFolderRun, SavesWhereTheFolderWasBeforeAreToldAndLeftAlone) {
  qvrtest::TempDir dir;
  const std::string before = dir.Join("home/.local/share/Maker/Game");
  dir.WriteFile("home/.local/share/Maker/Game/setup.xml", "<document/>");
  dir.WriteFile("home/.local/share/Maker/Game/save0001.dat", "an older save");
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("moved game", {{"FOLDER/save", "%USERPROFILE%\\Maker\\Game"}}),
                          {{"START.QNS", qvrtest::kQuitWithoutAsking}});
  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no", 30, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
  EXPECT_NE(run.log.find("qvr: older saves and settings of this game are in " + before +
                         ", where qvr kept them before; they stay there, and this game's saves now go to " +
                         SaveRoot(dir) + "/Maker/Game: move them there to go on with them\n"),
            std::string::npos)
      << run.log;
  EXPECT_EQ(qvrtest::TempDir::ReadFile(before + "/setup.xml"), "<document/>");
  EXPECT_EQ(qvrtest::TempDir::ReadFile(before + "/save0001.dat"), "an older save");
  EXPECT_FALSE(fs::exists(SaveRoot(dir) + "/Maker/Game/save0001.dat"));
}

// The start-up removes what interrupted writes of qvr left in the save
// folder, says so, and leaves every other file (backups, edits, names that
// merely look like a temporary file, links, folders) as it was: the player
// may keep files of their own there.
TEST(SaveFolderRun, StartUpRemovesOnlyQvrsOwnLeftovers) {
  qvrtest::TempDir dir;
  const std::string documents = SaveRoot(dir) + "/Documents";
  const qvrtest::SaveFolderLookAlikes folder(documents, dir.Join("elsewhere"));
  qvrtest::WriteSmallGame(dir,
                          qvrtest::SmallGameKeys("save folder test", {{"FOLDER/save", "%USERPROFILE%\\Documents"}}),
                          {{"START.QNS", qvrtest::kQuitWithoutAsking}});
  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no", 30, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
  EXPECT_TRUE(folder.OnlyLeftoversRemoved());
  for (const std::string& name : folder.leftovers()) {
    EXPECT_NE(run.log.find("qvr: removed " + documents + "/" + name + ", left by an interrupted write"),
              std::string::npos)
        << run.log;
  }
}

}  // namespace
