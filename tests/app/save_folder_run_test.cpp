// The real qvr, headless, on games and their save folders: every game's save
// folder lies below qvr's root of save folders, whatever the game's
// startup.xml names, and nothing a game does makes or writes a file outside
// the places qvr keeps for itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/app/headless_game.h"
#include "tests/support/child_process.h"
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
    {"autostart", "it is an absolute name outside the root of save folders",
     [](const qvrtest::TempDir& d) { return d.Join("home/.config/autostart"); },
     [](const qvrtest::TempDir& d) { return d.Join("home/.config/autostart"); }, NothingToPrepare},
    {"absolute", "it is an absolute name outside the root of save folders",
     [](const qvrtest::TempDir& d) { return d.Join("elsewhere"); },
     [](const qvrtest::TempDir& d) { return d.Join("elsewhere"); }, NothingToPrepare},
    {"climbing", "it climbs with \"..\"", [](const qvrtest::TempDir&) { return std::string("..\\escape"); },
     [](const qvrtest::TempDir& d) { return d.Join("escape"); }, NothingToPrepare},
    // Before, the folder tokens stood for the data folder: two up is home.
    {"profile_climbing", "it is an absolute name outside the root of save folders",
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

  // The game's own folder, never the one games naming none share.
  const std::string used = SaveRoot(dir) + "/games/ぬえかさとら/hostile save folder";
  const std::string refusal = "qvr: startup.xml: FOLDER/save \"" + named + "\" is refused: " + c.why +
                              "; this game's saves go to its own folder, " + used + ", instead\n";
  const size_t told = run.log.find(refusal);
  EXPECT_NE(told, std::string::npos) << run.log;
  // And once in a box (printed, headless) for a player who never sees the
  // console, naming the folder used instead.
  const std::string box = "qvr: message box \"注意\": startup.xml の FOLDER/save「" + named + "」は使用できません（";
  const size_t boxed = run.log.find(box);
  EXPECT_NE(boxed, std::string::npos) << run.log;
  EXPECT_NE(run.log.find("このゲーム専用の " + used + " に保存されます。 -> ok\n", boxed), std::string::npos)
      << run.log;
  size_t times = 0;
  for (size_t at = run.log.find("FOLDER/save"); at != std::string::npos; at = run.log.find("FOLDER/save", at + 1))
    ++times;
  EXPECT_EQ(times, 2u) << "told once on the console and once in a box\n" << run.log;
  EXPECT_NE(run.log.find("qvr: script file \"" + target + "\" refused"), std::string::npos) << run.log;
  EXPECT_TRUE(fs::is_regular_file(used + "/save0001.dat"));
  EXPECT_TRUE(fs::is_regular_file(used + "/setup.xml"));
  EXPECT_FALSE(fs::exists(used + "/evil.desktop"));
  EXPECT_FALSE(fs::exists(SaveRoot(dir) + "/ぬえかさとら"));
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

// qvr in `game` (a folder below dir) with HOME dir/home, its output going to
// `log` below dir; ended if it has not ended in a minute.
qvrtest::HeadlessRun RunGameIn(const qvrtest::TempDir& dir, const std::string& game, const std::string& log) {
  qvrtest::ChildOptions options = qvrtest::HeadlessChildOptions(dir, "ok", false);
  options.working_dir = dir.Join(game);
  options.output_path = dir.Join(log);
  qvrtest::ChildProcess qvr;
  std::string error;
  EXPECT_TRUE(qvr.Start(options, &error)) << error;
  for (int i = 0; i < 6000 && qvr.Running(); ++i) usleep(10000);
  qvr.Stop(SIGKILL);
  qvrtest::HeadlessRun run;
  qvr.Running(&run.status);
  run.log = qvrtest::TempDir::ReadFile(dir.Join(log));
  return run;
}

// Writes a small game into dir/<folder> (WriteSmallGame writes dir/game).
void WriteGameIn(const qvrtest::TempDir& dir, const std::string& folder, const qvrtest::XmlKeys& keys,
                 const std::string& start_script) {
  qvrtest::WriteSmallGame(dir, keys, {{"START.QNS", start_script}});
  fs::rename(dir.Join("game"), dir.Join(folder));
}

// Games naming a relative folder, "." or an empty one each keep a folder of
// their own below the root, named by their brand and title: two games
// naming "save" never meet, and none of them is told anything in a box.
// Each game's next start loads what it saved.
TEST(SaveFolderRun, GamesNamingTheSameRelativeFolderKeepTheirOwn) {
  qvrtest::TempDir dir;
  fs::create_directories(dir.Join("home"));
  const struct Game {
    const char* folder;
    const char* title;
    const char* save;
    const char* below;  // below the root
  } games[] = {
      {"game_a", "Game A", "save", "games/Maker/Game A/save"}, {"game_b", "Game B", "save", "games/Maker/Game B/save"},
      {"game_c", "Game C", ".", "games/Maker/Game C"},         {"game_d", "Game D", ".", "games/Maker/Game D"},
      {"game_e", "Game E", "", "games/Maker/Game E"},
  };
  for (const Game& g : games) {
    WriteGameIn(dir, g.folder, qvrtest::SmallGameKeys(g.title, {{"APP/brand", "Maker"}, {"FOLDER/save", g.save}}),
                kSaveOrLoadStartScript);
  }
  for (const Game& g : games) {
    SCOPED_TRACE(g.folder);
    const qvrtest::HeadlessRun saving = RunGameIn(dir, g.folder, std::string(g.folder) + ".saving.txt");
    EXPECT_TRUE(qvrtest::ExitedCleanly(saving)) << saving.log;
    EXPECT_EQ(saving.log.find("message box"), std::string::npos) << saving.log;
    EXPECT_EQ(saving.log.find("FOLDER/save"), std::string::npos) << saving.log;
  }
  for (const Game& g : games) {
    SCOPED_TRACE(g.folder);
    const std::string folder = SaveRoot(dir) + "/" + g.below;
    EXPECT_TRUE(fs::is_regular_file(folder + "/save0001.dat"));
    EXPECT_TRUE(fs::is_regular_file(folder + "/setup.xml"));
    const qvrtest::HeadlessRun loading = RunGameIn(dir, g.folder, std::string(g.folder) + ".loading.txt");
    EXPECT_TRUE(qvrtest::ExitedCleanly(loading)) << loading.log;
    EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join(std::string(g.folder) + "/result.bin")), "kept") << loading.log;
  }
  // Nothing of theirs in the shared folder or where the last version put "save".
  EXPECT_FALSE(fs::exists(SaveRoot(dir) + "/ぬえかさとら"));
  EXPECT_FALSE(fs::exists(SaveRoot(dir) + "/save"));
}

// A refused FOLDER/save sends the game to its own folder: the console says
// so at every start, a box (for a player who never sees the console) at the
// start that makes the folder alone, naming the name as the game wrote it.
// A folder shared by the last version that still holds saves is told and
// left as it is.
TEST(SaveFolderRun, ARefusedNameIsToldInABoxOnceAndOnTheConsoleEveryStart) {
  qvrtest::TempDir dir;
  const std::string shared = SaveRoot(dir) + "/ぬえかさとら/qvr";
  dir.WriteFile("home/.local/share/qvr/saves/ぬえかさとら/qvr/setup.xml", "<document/>");
  const std::string named = "..\\Maker\\Game";
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("refused", {{"APP/brand", "Maker"}, {"FOLDER/save", named}}),
                          {{"START.QNS", kSaveOrLoadStartScript}});
  const std::string own = SaveRoot(dir) + "/games/Maker/refused";
  const std::string console = "qvr: startup.xml: FOLDER/save \"" + named +
                              "\" is refused: it climbs with \"..\"; this game's saves go to its own folder, " + own +
                              ", instead\n";
  const std::string box = "qvr: message box \"注意\": startup.xml の FOLDER/save「" + named +
                          "」は使用できません（「..」で上のフォルダを指しています）。\\n"
                          "このゲームの設定とセーブデータは、このゲーム専用の " +
                          own + " に保存されます。 -> ok\n";
  const std::string older = "qvr: older saves and settings of this game may be in " + shared +
                            ", where qvr kept them before; they stay there, and this game's saves now go to " + own +
                            ": move them there to go on with them\n";
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    const qvrtest::HeadlessRun run = RunGameIn(dir, "game", "log" + std::to_string(start) + ".txt");
    EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
    EXPECT_NE(run.log.find(console), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find(box) != std::string::npos, start == 0) << run.log;
    size_t boxes = 0;
    for (size_t at = run.log.find("message box"); at != std::string::npos; at = run.log.find("message box", at + 1))
      ++boxes;
    EXPECT_EQ(boxes, start == 0 ? 1u : 0u) << run.log;
    EXPECT_NE(run.log.find(older), std::string::npos) << run.log;
  }
  EXPECT_TRUE(fs::is_regular_file(own + "/save0001.dat"));
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("game/result.bin")), "kept");
  EXPECT_EQ(qvrtest::TempDir::ReadFile(shared + "/setup.xml"), "<document/>");
  EXPECT_FALSE(fs::exists(shared + "/save0001.dat"));
}

// A player's home and data folder as the test makes them.
struct PlayersHome {
  const char* name;
  std::string home;  // HOME, below the test's folder
  std::string data;  // XDG_DATA_HOME below the test's folder; empty: unset, so the default below HOME
  std::string root;  // where the root of save folders is reached, below the test's folder
  std::string link;  // a link made below the test's folder, to `link_target` ("": none)
  std::string link_target;
  std::string untouched;  // a folder that must stay empty ("": none)
};

void PrintTo(const PlayersHome& c, std::ostream* out) { *out << c.name; }

const std::string kLongDataFolder = std::string(150, 'd') + "/" + std::string(150, 'e');

const PlayersHome kPlayersHomes[] = {
    {"accented_name", "josé", "", "josé/.local/share/qvr/saves", "", "", ""},
    {"korean_name", "김민준", "", "김민준/.local/share/qvr/saves", "", "", ""},
    {"chinese_name", "张伟", "", "张伟/.local/share/qvr/saves", "", "", ""},
    {"data_path_over_260_bytes", "home", kLongDataFolder, kLongDataFolder + "/qvr/saves", "", "", ""},
    // The player's own link at the root's exact path is followed.
    {"link_at_the_root", "home", "", "player disk/qvr data/saves", "home/.local/share/qvr", "player disk/qvr data", ""},
    // A folder whose name differs only in letter case is never taken.
    {"look_alike_in_another_case", "home", "", "home/.local/share/qvr/saves", "home/.local/share/QVR", "elsewhere",
     "elsewhere"},
};

class PlayersHomeRun : public ::testing::TestWithParam<PlayersHome> {
 protected:
  // The real qvr in dir/game as this player starts it (no XDG_ variable but
  // the data folder the row names); ended if it has not ended in a minute.
  qvrtest::HeadlessRun Run(const qvrtest::TempDir& dir) {
    const PlayersHome& c = GetParam();
    qvrtest::ChildOptions options = qvrtest::HeadlessChildOptions(dir, "no", false);
    for (auto& [name, value] : options.set) {
      if (name == "HOME") value = dir.Join(c.home);
    }
    if (!c.data.empty()) options.set.emplace_back("XDG_DATA_HOME", dir.Join(c.data));
    qvrtest::ChildProcess qvr;
    std::string error;
    EXPECT_TRUE(qvr.Start(options, &error)) << error;
    for (int i = 0; i < 6000 && qvr.Running(); ++i) usleep(10000);
    qvr.Stop(SIGKILL);
    int status = -1;
    qvr.Running(&status);
    return qvrtest::CollectRun(dir, status);
  }
};

// Every player has a save root, whatever the letters of their home folder's
// name and however long their data folder's path: a script's save and the
// player's settings are written below it and read at the next start. The
// root is reached by its exact path.
TEST_P(PlayersHomeRun, SavesAndSettingsAreWrittenAndReadAtTheNextStart) {
  const PlayersHome& c = GetParam();
  qvrtest::TempDir dir;
  fs::create_directories(dir.Join(c.home));
  if (!c.link.empty()) {
    fs::create_directories(dir.Join(c.link_target));
    fs::create_directories(fs::path(dir.Join(c.link)).parent_path());
    fs::create_directory_symlink(dir.Join(c.link_target), dir.Join(c.link));
  }
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("every home", {{"FOLDER/save", "%USERPROFILE%\\Maker\\Game"}}),
                          {{"START.QNS", kSaveOrLoadStartScript}});
  const bool stand_in_there = fs::exists(fs::symlink_status("/qvr-saves"));
  const std::string folder = dir.Join(c.root) + "/Maker/Game";

  const qvrtest::HeadlessRun saving = Run(dir);
  EXPECT_TRUE(qvrtest::ExitedCleanly(saving)) << saving.log;
  EXPECT_EQ(saving.log.find("has no place"), std::string::npos) << saving.log;
  EXPECT_TRUE(fs::is_regular_file(folder + "/save0001.dat")) << saving.log;
  ASSERT_TRUE(fs::is_regular_file(folder + "/setup.xml")) << saving.log;

  // The player's settings as the next start must read them: a start that
  // did not would write its defaults over them at its end.
  dir.WriteFile(folder.substr(dir.path().size() + 1) + "/setup.xml", qvrtest::SettingsXml({{"VOICE/vol_bgm", "37"}}));
  const qvrtest::HeadlessRun loading = Run(dir);
  EXPECT_TRUE(qvrtest::ExitedCleanly(loading)) << loading.log;
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("game/result.bin")), "kept") << loading.log;
  const std::string setup = qvrtest::TempDir::ReadFile(folder + "/setup.xml");
  EXPECT_NE(setup.find("<vol_bgm>37</vol_bgm>"), std::string::npos) << setup;
  EXPECT_NE(setup.find("<fps>"), std::string::npos) << "written again at the end\n" << setup;

  EXPECT_EQ(fs::exists(fs::symlink_status("/qvr-saves")), stand_in_there) << "the stand-in is never a path";
  if (!c.untouched.empty()) {
    EXPECT_TRUE(fs::is_empty(dir.Join(c.untouched)));
  }
}

INSTANTIATE_TEST_SUITE_P(Homes, PlayersHomeRun, ::testing::ValuesIn(kPlayersHomes),
                         [](const testing::TestParamInfo<PlayersHome>& info) { return std::string(info.param.name); });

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
