#include "core/system_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/save_folder.h"
#include "core/text_field.h"
#include "core/xml_document.h"
#include "platform/os/text_codec.h"
#include "tests/support/fifo_probe.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/save_folder_lookalikes.h"
#include "tests/support/scoped_env.h"
#include "tests/support/settings_xml.h"
#include "tests/support/sjis_text.h"
#include "tests/support/temp_dir.h"

namespace {

using qvrtest::Sjis;

std::string Utf8(std::string_view sjis) { return pf::SjisToUtf8Lossy(sjis); }

// A machine in a temporary folder: the game folder (current folder) and the
// application-data and pictures folders.
class ConfigFixture : public ::testing::Test {
 protected:
  ConfigFixture() {
    env_.current_folder = dir_.Join("game");
    env_.app_data = dir_.Join("appdata");
    env_.pictures = dir_.Join("pictures");
    std::filesystem::create_directories(env_.current_folder);
  }
  // qvr's root of save folders, as the engine names it and on disk.
  std::string Root() const { return env_.app_data + "\\qvr\\saves"; }
  std::string RootOnDisk() const { return env_.app_data + "/qvr/saves"; }
  // The default save folder as the engine names it and as it lies on disk.
  std::string DefaultSave() const { return Root() + "\\" + Sjis("ぬえかさとら") + "\\qvr"; }
  std::string DefaultSaveOnDisk() const { return RootOnDisk() + "/ぬえかさとら/qvr"; }
  // The own folder of a game with the default brand and title.
  std::string OwnSave() const { return Root() + "\\games\\" + Sjis("ぬえかさとら") + "\\QVR"; }
  std::string OwnSaveOnDisk() const { return RootOnDisk() + "/games/ぬえかさとら/QVR"; }

  void WriteStartup(const qvrtest::XmlKeys& keys, const std::string& name = "startup.xml") {
    dir_.WriteFile("game/" + name, qvrtest::SettingsXml(keys));
  }
  void WriteSetup(const std::string& bytes) {
    std::filesystem::create_directories(DefaultSaveOnDisk());
    std::ofstream(DefaultSaveOnDisk() + "/setup.xml", std::ios::binary) << bytes;
  }

  qvrtest::TempDir dir_;
  qnConfigEnvironment env_;
};

TEST_F(ConfigFixture, WithoutFilesTheDefaultsHoldAndTheSaveFolderIsCreated) {
  qnSystemConfig config(env_);
  const qnSettings& s = config.settings();
  EXPECT_EQ(std::memcmp(&s, &config.loaded(), sizeof(s)), 0);
  EXPECT_EQ(qn::FieldText(s.folder_save), DefaultSave());
  EXPECT_TRUE(std::filesystem::is_directory(DefaultSaveOnDisk()));
  EXPECT_EQ(qn::FieldText(s.etc_picture), env_.pictures);
  // A folder without startup.xml holds no game: said once, by the file's name.
  EXPECT_TRUE(config.StartupMissing());
  EXPECT_EQ(config.LoadReport(),
            "startup.xml: not found in the current folder; qvr must be started in a game's folder\n");

  // Every other field holds the table's default; voices without a name are
  // muted by the startup.xml rule even when the file is missing.
  qnSettings expected;
  qn::ApplyDefaultSettings(expected);
  std::memcpy(expected.folder_save, s.folder_save, sizeof(s.folder_save));
  std::memcpy(expected.etc_picture, s.etc_picture, sizeof(s.etc_picture));
  for (qnVoiceEntry& v : expected.sound.voices) v.play = 0;
  EXPECT_EQ(std::memcmp(&s, &expected, sizeof(s)), 0);
}

TEST_F(ConfigFixture, TheMachineFoldersAreTheXdgFolders) {
  qvrtest::ScopedEnv env;
  qvrtest::StubXdgEnvironment(env, dir_.path());
  env.Set("XDG_PICTURES_DIR", dir_.Join("home/Bilder"));
  qnConfigEnvironment machine = DefaultConfigEnvironment();
  EXPECT_EQ(machine.app_data, dir_.Join("home/.local/share"));
  EXPECT_EQ(machine.pictures, dir_.Join("home/Bilder"));
  EXPECT_EQ(machine.current_folder, ".");
  machine.current_folder = env_.current_folder;
  qnSystemConfig config(machine);
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Join("home/.local/share/qvr/saves/ぬえかさとら/qvr")));
  EXPECT_EQ(qn::FieldText(config.settings().etc_picture), machine.pictures);
}

// Without an application-data folder qvr has no root for save folders, and
// a game's folder is no place of qvr's own: nothing is saved, and the
// player is told why.
TEST_F(ConfigFixture, WithoutADataFolderNothingIsSavedAnywhere) {
  env_.app_data.clear();
  env_.pictures.clear();
  env_.current_folder = ".";
  WriteStartup({{"FOLDER/save", "save"}});
  std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Join("game"));
  {
    qnSystemConfig config(env_);
    EXPECT_EQ(qn::FieldText(config.settings().folder_save), "");
    EXPECT_STREQ(config.settings().etc_picture, ".");
    EXPECT_NE(config.LoadReport().find("the save folder has no place: the user's data folder is unknown, so nothing is "
                                       "saved\n"),
              std::string::npos)
        << config.LoadReport();
    EXPECT_EQ(config.SaveFolderNotice(),
              "ホームフォルダが分からないため、セーブフォルダを作れません。\n"
              "このプレイでは設定とセーブデータは保存されません。");
    EXPECT_EQ(config.SaveSetupXml(), 0);
    char out[64];
    ASSERT_EQ(config.ExpandFolderMacros("%USERPROFILE%\\x", out, sizeof(out)), 1);
    EXPECT_STREQ(out, "%USERPROFILE%\\x");  // an unknown folder is not guessed
  }
  std::filesystem::current_path(cwd);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) ++entries;
  EXPECT_EQ(entries, 2u) << "the game folder and its startup.xml alone";
}

TEST_F(ConfigFixture, TheLoadedCopyKeepsTheAuthorsValues) {
  WriteStartup({{"SCREEN/width", "1024"}, {"SCREEN/v_width", "1280"}, {"SCREEN/v_height", "720"}});
  {
    qnSystemConfig config(env_);
    EXPECT_EQ(config.settings().screen_width, 1024);
    EXPECT_EQ(config.loaded().screen_width, 1024);
    EXPECT_EQ(config.settings().cur_width, 1280);  // the logical screen until setup.xml says otherwise
    EXPECT_EQ(config.settings().cur_height, 720);
  }
  WriteSetup(qvrtest::SettingsXml({{"WINDOW/width", "800"}, {"WINDOW/height", "500"}}));
  qnSystemConfig config(env_);
  EXPECT_EQ(config.settings().screen_width, 800);
  EXPECT_EQ(config.loaded().screen_width, 1024);
  EXPECT_EQ(config.settings().cur_width, 800);
  EXPECT_EQ(config.settings().cur_height, 500);
  EXPECT_EQ(config.settings().screen_offset_x, 0);
}

TEST_F(ConfigFixture, StartupXmlIsFoundWhateverTheCaseOfItsName) {
  WriteStartup({{"APP/title", "Cased"}}, "StartUp.XML");
  qnSystemConfig config(env_);
  EXPECT_STREQ(config.settings().app_title, "Cased");
}

TEST_F(ConfigFixture, FolderMacros) {
  WriteStartup({{"APP/title", "ABC"}, {"APP/brand", "ブランド"}});
  qnSystemConfig config(env_);
  struct Case {
    std::string source;
    std::string expected;
  } cases[] = {
      {"%USERPROFILE%\\game", Root() + "\\game"},  // every folder token stands for qvr's root
      {"%ProgramData%\\x", Root() + "\\x"},
      {"%ALLUSERSPROFILE%", Root()},
      {"%title%\\save", "ABC\\save"},
      {"%brand%\\%title%", Sjis("ブランド") + "\\ABC"},
      {"%HOME%\\x", "%HOME%\\x"},
      {"%userprofile%", "%userprofile%"},  // exact case only
      {"a%abc", "a%abc"},
      {"100%", "100%"},
      {"%%title%", "%%title%"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[260];
    std::memset(out, 'z', sizeof(out));
    ASSERT_EQ(config.ExpandFolderMacros(c.source.c_str(), out, sizeof(out)), 1) << c.source;
    EXPECT_EQ(std::string(out), c.expected) << c.source;
    EXPECT_EQ(out[c.expected.size() + 1], '\0');  // two NULs end it
  }
  char small[8];
  EXPECT_EQ(config.ExpandFolderMacros("%title%\\save", small, sizeof(small)), 0);
  EXPECT_STREQ(small, "");
}

TEST_F(ConfigFixture, TheSaveFolderComesFromStartupAndIsCreatedWithItsParents) {
  WriteStartup({{"APP/title", "表示"}, {"FOLDER/save", "%USERPROFILE%\\ゲーム\\%title%\\save"}});
  qnSystemConfig config(env_);
  EXPECT_EQ(qn::FieldText(config.settings().folder_save), Root() + Sjis("\\ゲーム\\表示\\save"));
  // Shift-JIS folder names become UTF-8 on disk; "表" ends in byte 0x5C.
  EXPECT_TRUE(std::filesystem::is_directory(RootOnDisk() + "/ゲーム/表示/save"));
  EXPECT_EQ(qn::FieldText(config.loaded().folder_save), qn::FieldText(config.settings().folder_save));
}

// Every game's save folder lies below qvr's root, whatever FOLDER/save
// spells: a name through the folder tokens lies where it says, a relative
// name, "." and an empty one in the game's own folder; a name that leads
// anywhere else is refused, said with the folder used instead (the game's
// own, never the shared one), in a box at the start that makes that folder.
// Nothing is made outside the root.
TEST_F(ConfigFixture, AGamesSaveFolderLiesBelowQvrsRootWhateverItNames) {
  const std::string autostart = dir_.Join("home/.config/autostart");
  using Refusal = qn::SaveFolderRefusal;
  const std::string own = "games\\" + Sjis("ぬえかさとら") + "\\refusal test";
  struct Case {
    std::string named;
    std::string below;  // empty: refused, the game's own folder
    Refusal why;
  } cases[] = {
      {"%USERPROFILE%\\Maker\\Game", "Maker\\Game", Refusal::kNone},
      {"Maker\\Game", own + "\\Maker\\Game", Refusal::kNone},
      {"Maker/Game/", own + "\\Maker\\Game", Refusal::kNone},
      {"save", own + "\\save", Refusal::kNone},
      {".", own, Refusal::kNone},
      {"", own, Refusal::kNone},
      {".\\", own, Refusal::kNone},
      {"%ALLUSERSPROFILE%\\Maker\\.\\Game", "Maker\\Game", Refusal::kNone},
      {"%title%", own + "\\refusal test", Refusal::kNone},
      {autostart, "", Refusal::kAbsolute},
      {"\\tmp\\x", "", Refusal::kAbsolute},
      {"C:\\Saves", "", Refusal::kAbsolute},
      {"..\\outside", "", Refusal::kClimbs},
      // Read once: the data folder, named in full.
      {"%USERPROFILE%\\..\\..", "", Refusal::kAbsolute},
      {"Maker\\..\\Game", own + "\\Game", Refusal::kNone},
      {"Maker\\..\\..\\x", "", Refusal::kClimbs},
      {"%USERPROFILE%", "", Refusal::kRootItself},
      {std::string(230, 'x'), "", Refusal::kTooLong},
  };
  const std::string data = dir_.Join("data");
  int start = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    // A data folder of its own for each: a refusal's box is for the start
    // that makes the game's folder.
    env_.app_data = data + "/" + std::to_string(start++);
    WriteStartup({{"APP/title", "refusal test"}, {"FOLDER/save", c.named}});
    for (int again = 0; again < 2; ++again) {
      qnSystemConfig config(env_);
      const std::string below = c.below.empty() ? own : c.below;
      EXPECT_EQ(qn::FieldText(config.settings().folder_save), Root() + "\\" + below);
      EXPECT_EQ(qn::FieldText(config.loaded().folder_save), Root() + "\\" + below);
      std::string on_disk = Utf8(below);
      for (char& ch : on_disk) ch = ch == '\\' ? '/' : ch;
      EXPECT_TRUE(std::filesystem::is_directory(RootOnDisk() + "/" + on_disk));
      const std::string own_on_disk = RootOnDisk() + "/games/ぬえかさとら/refusal test";
      const std::string refusal = "startup.xml: FOLDER/save \"" + Utf8(c.named) + "\" is refused: ";
      const size_t told = config.LoadReport().find(refusal);
      if (c.why == Refusal::kNone) {
        EXPECT_EQ(told, std::string::npos) << config.LoadReport();
        EXPECT_EQ(config.SaveFolderNotice(), "");
        continue;
      }
      // Every start on the console, told once.
      EXPECT_EQ(config.LoadReport().find(refusal + qn::SaveFolderRefusalText(c.why) +
                                         "; this game's saves go to its own folder, " + own_on_disk + ", instead\n"),
                told)
          << config.LoadReport();
      EXPECT_NE(told, std::string::npos) << config.LoadReport();
      EXPECT_EQ(config.LoadReport().find(refusal, told + 1), std::string::npos) << "told once";
      // The player, who may never see the console, is told in a box which
      // folder the game's saves go to, at the start that makes it.
      if (again == 0) {
        EXPECT_EQ(config.SaveFolderNotice(), "startup.xml の FOLDER/save「" + Utf8(c.named) + "」は使用できません（" +
                                                 qn::SaveFolderRefusalTextForPlayer(c.why) +
                                                 "）。\nこのゲームの設定とセーブデータは、このゲーム専用の " +
                                                 own_on_disk + " に保存されます。");
      } else {
        EXPECT_EQ(config.SaveFolderNotice(), "") << "the box is for the start that makes the folder";
      }
    }
  }
  EXPECT_FALSE(std::filesystem::exists(autostart));
  EXPECT_FALSE(std::filesystem::exists(dir_.Join("outside")));
  size_t outside_root = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) {
    const std::string path = e.path().string();
    const std::string below_data = path.size() > data.size() ? path.substr(data.size() + 1) : "";
    const size_t slash = below_data.find('/');
    const std::string rest = slash == std::string::npos ? "" : below_data.substr(slash);
    const bool in_root = path.rfind(data + "/", 0) == 0 &&
                         (rest.empty() || rest == "/qvr" || rest == "/qvr/saves" || rest.rfind("/qvr/saves/", 0) == 0);
    if (path != data && !in_root && path.rfind(env_.current_folder, 0) != 0) ++outside_root;
  }
  EXPECT_EQ(outside_root, 0u);
}

// A FOLDER/save with a letter Shift-JIS lacks names no folder the engine
// can hold: it is refused as any other, in its own spelling, not dropped
// without a word.
TEST_F(ConfigFixture, AFolderSaveThatIsNoEngineTextIsRefusedAndTold) {
  WriteStartup({{"FOLDER/save", "%USERPROFILE%\\a∕b"}});
  qnSystemConfig config(env_);
  EXPECT_EQ(qn::FieldText(config.settings().folder_save), OwnSave());
  const std::string told =
      "startup.xml: FOLDER/save \"%USERPROFILE%\\a∕b\" is refused: it holds a letter outside "
      "Shift-JIS; this game's saves go to its own folder, " +
      OwnSaveOnDisk() + ", instead\n";
  const size_t at = config.LoadReport().find(told);
  EXPECT_NE(at, std::string::npos) << config.LoadReport();
  EXPECT_EQ(config.LoadReport().find("FOLDER/save", at + told.size()), std::string::npos) << "told once";
  EXPECT_EQ(config.SaveFolderNotice(),
            "startup.xml の FOLDER/save「%USERPROFILE%\\a∕b」は使用できません（Shift-JIS にない文字を含んでいます）。\n"
            "このゲームの設定とセーブデータは、このゲーム専用の " +
                OwnSaveOnDisk() + " に保存されます。");
}

// A data folder whose path has letters outside Shift-JIS, or is long, holds
// the saves all the same: the root is a Linux path of its own, which the
// engine's text names by the stand-in, and only the game's part below it
// passes through the game's text. setup.xml is written there and read at
// the next start.
TEST_F(ConfigFixture, EveryDataFolderHoldsTheSaves) {
  const std::string long_data = dir_.Join(std::string(150, 'd') + "/" + std::string(150, 'e'));
  for (const std::string& data : {dir_.Join("josé/.local/share"), dir_.Join("김민준/.local/share"), long_data}) {
    SCOPED_TRACE(data);
    env_.app_data = data;
    WriteStartup({{"FOLDER/save", "%USERPROFILE%\\Maker\\" + std::string("ゲーム")}});
    const std::string folder = data + "/qvr/saves/Maker/ゲーム";
    {
      qnSystemConfig config(env_);
      EXPECT_EQ(qn::FieldText(config.settings().folder_save),
                std::string(qn::kSaveRootStandIn) + "\\Maker\\" + Sjis("ゲーム"));
      EXPECT_EQ(config.SetupFilePath(), folder + "/setup.xml");
      EXPECT_EQ(config.SaveFolderNotice(), "") << config.LoadReport();
      config.settings().screen_fps = 30;
      ASSERT_EQ(config.SaveSetupXml(), 1) << config.LoadReport();
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/setup.xml"));
    qnSystemConfig again(env_);
    EXPECT_EQ(again.settings().screen_fps, 30);
    EXPECT_EQ(again.LoadReport(), "");
  }
}

// qvr's root is found by its exact path. A link standing there is the
// player's own doing and is followed; a folder whose name differs only in
// letter case is someone else's and is never taken, nor anything in it
// touched.
TEST_F(ConfigFixture, TheRootIsFoundByItsExactPath) {
  std::filesystem::create_directories(env_.app_data);
  std::filesystem::create_directories(dir_.Join("elsewhere"));
  std::filesystem::create_directory_symlink(dir_.Join("elsewhere"), env_.app_data + "/QVR");
  {
    qnSystemConfig config(env_);
    EXPECT_EQ(config.SetupFilePath(), DefaultSaveOnDisk() + "/setup.xml");
    ASSERT_EQ(config.SaveSetupXml(), 1);
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(DefaultSaveOnDisk() + "/setup.xml"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Join("elsewhere")));

  std::filesystem::remove_all(env_.app_data + "/qvr");
  std::filesystem::create_directories(dir_.Join("player's disk/qvr"));
  std::filesystem::create_directory_symlink(dir_.Join("player's disk/qvr"), env_.app_data + "/qvr");
  {
    qnSystemConfig config(env_);
    EXPECT_EQ(qn::FieldText(config.settings().folder_save), DefaultSave());
    ASSERT_EQ(config.SaveSetupXml(), 1);
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_.Join("player's disk/qvr/saves/ぬえかさとら/qvr/setup.xml")));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Join("elsewhere")));
}

// A root that cannot be made or written keeps no saves this run: the
// console and the player are told which cause it met (something that is no
// folder in its way, mode bits that forbid writing, a making that failed),
// and nothing is made.
TEST_F(ConfigFixture, WithoutAWritableRootNothingIsSavedAndThePlayerIsTold) {
  struct Case {
    const char* name;
    void (*prepare)(const qvrtest::TempDir&);
    const char* at;  // the path the cause was met at, below the test's folder
    const char* console;
    const char* box;
  } cases[] = {
      {"read-only data folder",
       [](const qvrtest::TempDir& d) {
         std::filesystem::create_directories(d.Join("appdata"));
         std::filesystem::permissions(d.Join("appdata"), std::filesystem::perms(0555));
       },
       "appdata", "cannot be written: the mode bits of @ forbid writing",
       "に書き込めません。@ のアクセス権が書き込みを許していません。"},
      {"a file in the root's place", [](const qvrtest::TempDir& d) { d.WriteFile("appdata/qvr", "a file"); },
       "appdata/qvr", "cannot be made: @ is no folder", "を作成できません。@ がフォルダではありません。"},
      {"a link to nothing in the root's place",
       [](const qvrtest::TempDir& d) {
         std::filesystem::create_directories(d.Join("appdata"));
         std::filesystem::create_directory_symlink(d.Join("nothing"), d.Join("appdata/qvr"));
       },
       "appdata/qvr/saves", "could not be made", "を作成できませんでした。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvrtest::TempDir dir;
    c.prepare(dir);
    env_.app_data = dir.Join("appdata");
    const std::string root = env_.app_data + "/qvr/saves";
    auto at = [&](std::string text) {
      const size_t mark = text.find('@');
      if (mark != std::string::npos) text.replace(mark, 1, dir.Join(c.at));
      return text;
    };
    {
      qnSystemConfig config(env_);
      EXPECT_EQ(qn::FieldText(config.settings().folder_save), "");
      EXPECT_NE(config.LoadReport().find("the save folder has no place: the root of save folders, " + root + ", " +
                                         at(c.console) + ", so nothing is saved\n"),
                std::string::npos)
          << config.LoadReport();
      EXPECT_EQ(config.SaveFolderNotice(), "セーブフォルダのルート " + root + " " + at(c.box) +
                                               "\nこのプレイでは設定とセーブデータは保存されません。");
      EXPECT_EQ(config.SaveSetupXml(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(root));
    std::filesystem::permissions(dir.Join("appdata"), std::filesystem::perms(0755));
  }
}

// A folder below the root whose way passes a link out of the root is
// refused as well: nothing is made or written through it.
TEST_F(ConfigFixture, ASaveFolderThroughALinkOutOfTheRootIsRefused) {
  std::filesystem::create_directories(RootOnDisk());
  std::filesystem::create_directories(dir_.Join("outside"));
  std::filesystem::create_directory_symlink(dir_.Join("outside"), RootOnDisk() + "/linked");
  WriteStartup({{"FOLDER/save", "%USERPROFILE%\\linked\\Game"}});
  {
    qnSystemConfig config(env_);
    EXPECT_EQ(qn::FieldText(config.settings().folder_save), OwnSave());
    EXPECT_NE(
        config.LoadReport().find("FOLDER/save \"%USERPROFILE%\\linked\\Game\" is refused: a link on its way "
                                 "leads out of the root of save folders; this game's saves go to its own folder, " +
                                 OwnSaveOnDisk() + ", instead"),
        std::string::npos)
        << config.LoadReport();
    EXPECT_NE(config.SaveFolderNotice().find("途中のリンクがセーブフォルダのルートの外を指しています"),
              std::string::npos)
        << config.SaveFolderNotice();
    EXPECT_EQ(config.SaveSetupXml(), 1);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Join("outside")));
  EXPECT_TRUE(std::filesystem::exists(OwnSaveOnDisk() + "/setup.xml"));
  EXPECT_FALSE(std::filesystem::exists(DefaultSaveOnDisk())) << "never the folder games naming none share";
}

// Saves and settings where qvr kept them before every game's lay below the
// root are never lost from sight: while a setup.xml remains there, each
// start says where it is and where this game's saves now go. Nothing there
// is read, moved or copied.
TEST_F(ConfigFixture, SavesLeftWhereTheSaveFolderWasBeforeAreTold) {
  const std::string own = RootOnDisk() + "/games/ぬえかさとら/QVR";
  struct Case {
    const char* named;   // null: no FOLDER/save
    std::string before;  // where the save folder was
    std::string now;
    bool left;                // a setup.xml is still there
    const char* are = "are";  // "may be" where other games' saves were kept too
  } cases[] = {
      {"%USERPROFILE%\\Maker\\Game", env_.app_data + "/Maker/Game", RootOnDisk() + "/Maker/Game", true},
      {nullptr, env_.app_data + "/ぬえかさとら/qvr", DefaultSaveOnDisk(), true},
      {"save\\player", env_.current_folder + "/save/player", own + "/save/player", true},
      // Where every game naming the same relative name saved last.
      {"save\\shared", RootOnDisk() + "/save/shared", own + "/save/shared", true, "may be"},
      // Where a game naming "." or a refused name saved last.
      {".", DefaultSaveOnDisk(), own, true, "may be"},
      {"\\tmp\\refused", DefaultSaveOnDisk(), own, true, "may be"},
      {"%USERPROFILE%\\Moved", env_.app_data + "/Moved", RootOnDisk() + "/Moved", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    WriteStartup(c.named ? qvrtest::XmlKeys{{"FOLDER/save", c.named}} : qvrtest::XmlKeys{{"APP/title", "x"}});
    std::filesystem::create_directories(c.before);
    if (c.left) dir_.WriteFile(c.before.substr(dir_.path().size() + 1) + "/setup.xml", "<document/>");
    const std::string told = "older saves and settings of this game " + std::string(c.are) + " in " + c.before +
                             ", where qvr kept them before; they stay there, and this game's saves now go to " + c.now +
                             ": move them there to go on with them\n";
    for (int start = 0; start < 2; ++start) {
      qnSystemConfig config(env_);
      EXPECT_EQ(config.LoadReport().find(told) != std::string::npos, c.left) << config.LoadReport();
      ASSERT_EQ(config.SaveSetupXml(), 1);
    }
    EXPECT_TRUE(std::filesystem::exists(c.now + "/setup.xml"));
    if (c.left) {
      EXPECT_EQ(qvrtest::TempDir::ReadFile(c.before + "/setup.xml"), "<document/>");
    } else {
      EXPECT_TRUE(std::filesystem::is_empty(c.before));
    }
  }
}

// A refused name's place is never looked at, whatever stands there: saves
// there are not this game's to tell of, and the look itself would reach a
// place the game chose (another disk, a share, the desktop's autostart).
TEST_F(ConfigFixture, ARefusedNamesPlaceIsNeverLookedAt) {
  for (const std::string& refused : {dir_.Join("elsewhere"), std::string("..\\elsewhere")}) {
    SCOPED_TRACE(refused);
    dir_.WriteFile("elsewhere/setup.xml", "<document/>");
    WriteStartup({{"FOLDER/save", refused}});
    qnSystemConfig config(env_);
    EXPECT_NE(config.LoadReport().find("is refused"), std::string::npos) << config.LoadReport();
    EXPECT_EQ(config.LoadReport().find("older saves"), std::string::npos) << config.LoadReport();
  }
}

// A FOLDER/save too long once its tokens are expanded is refused as every
// other name the game's folder cannot take: on the console, in a box, and
// the game keeps its own folder.
TEST_F(ConfigFixture, ASaveFolderTooLongOnceExpandedIsRefusedAndTold) {
  WriteStartup({{"APP/brand", "Maker"}, {"APP/title", std::string(200, 't')}, {"FOLDER/save", "%title%\\%title%"}});
  qnSystemConfig config(env_);
  const std::string part = std::string(40, 't') + "~";
  const std::string folder(qn::FieldText(config.settings().folder_save));
  EXPECT_EQ(folder.rfind(Root() + "\\games\\Maker\\" + part, 0), 0u) << folder;
  EXPECT_EQ(folder.size(), Root().size() + std::string("\\games\\Maker\\").size() + part.size() + 8) << folder;
  EXPECT_NE(config.LoadReport().find("startup.xml: FOLDER/save \"%title%\\%title%\" is refused: it is too long below "
                                     "the root of save folders; this game's saves go to its own folder, " +
                                     RootOnDisk() + "/games/Maker/" + part),
            std::string::npos)
      << config.LoadReport();
  EXPECT_EQ(
      config.SaveFolderNotice().find("startup.xml の FOLDER/save「%title%\\%title%」は使用できません（長すぎます）。"),
      0u)
      << config.SaveFolderNotice();
  EXPECT_FALSE(std::filesystem::exists(DefaultSaveOnDisk()));
}

// Looked at beneath the game folder: a link out of it is missing. A rooted
// name is not looked at: the menu keeps the command, whose opener refuses it
// in a box.
TEST_F(ConfigFixture, ManualFoundOnlyForAnExistingFile) {
  dir_.WriteFile("game/Docs/Manual.html", "<html/>");
  dir_.WriteFile("outside/secret.html", "<html/>");
  std::filesystem::create_symlink(dir_.Join("outside/secret.html"), dir_.Join("game/linked.html"));
  std::filesystem::create_directory_symlink(dir_.Join("outside"), dir_.Join("game/out"));
  for (auto [path, found] : {std::pair{"docs\\manual.html", 1},
                             {"docs\\missing.html", 0},
                             {"docs", 0},
                             {"", 0},
                             {"linked.html", 0},
                             {"out\\secret.html", 0},
                             {"..\\outside\\secret.html", 0},
                             {"C:\\manual.html", 1}}) {
    WriteStartup({{"MANUAL/path", path}});
    qnSystemConfig config(env_);
    EXPECT_EQ(config.settings().manual_found, found) << path;
  }
}

TEST_F(ConfigFixture, VolumesAndEffectiveVolumes) {
  WriteStartup({{"VOICE/vol/master", "50"}, {"VOICE/vol/bgm", "75"}});
  qnSystemConfig config(env_);
  EXPECT_EQ(config.settings().sound.vol_eff_bgm, 37);
  EXPECT_EQ(config.settings().sound.vol_eff_se, 50);
  // A script writes a negative volume: silence, not 42,949,672.
  config.settings().sound.vol_bgm = -1;
  config.settings().sound.vol_master = 100;
  config.UpdateEffectiveVolumes();
  EXPECT_EQ(config.settings().sound.vol_eff_bgm, 0);
  EXPECT_EQ(config.settings().sound.vol_bgm, 0);
  config.settings().sound.vol_master = 1000;
  config.UpdateEffectiveVolumes();
  EXPECT_EQ(config.settings().sound.vol_eff_voice, 100);
}

// A settings screen writes the volumes alone and raises the changed flag (a
// UI script's setconf then getconf): the frame that takes the flag brings the
// effective volumes that sounds are played at up to date, and only that one.
TEST_F(ConfigFixture, TakingTheChangedFlagRecomputesTheEffectiveVolumes) {
  WriteStartup({{"VOICE/vol/master", "80"}});
  qnSystemConfig config(env_);
  qnSoundSettings& sound = config.settings().sound;
  ASSERT_EQ(sound.vol_eff_bgm, 80);
  sound.vol_bgm = 25;
  sound.vol_voice = 50;
  EXPECT_FALSE(config.TakeSettingsChanged()) << "no change was announced";
  EXPECT_EQ(sound.vol_eff_bgm, 80) << "the volumes apply only once the change is announced";
  config.SetSettingsChanged();
  EXPECT_TRUE(config.TakeSettingsChanged());
  EXPECT_FALSE(config.IsSettingsChanged());
  EXPECT_EQ(sound.vol_eff_bgm, 20);
  EXPECT_EQ(sound.vol_eff_se, 80);
  EXPECT_EQ(sound.vol_eff_voice, 40);
  EXPECT_EQ(sound.vol_eff_play, 80);
  EXPECT_FALSE(config.TakeSettingsChanged()) << "the flag is taken once";
}

TEST_F(ConfigFixture, VoiceLookUpsByFileName) {
  WriteStartup({{"VOICE/v00/head", ""},
                {"VOICE/v01/head", "KA"},
                {"VOICE/v02/head", "ka"},
                {"VOICE/v02/voice", "Ka"},
                {"VOICE/v02/mastervol", "70"},
                {"VOICE/v02/group", "5"},
                {"VOICE/v03/head", "\xE3\x82\xA2"},  // ア: 83 41, its trail byte is 'A'
                {"VOICE/v03/group", "6"},
                {"VOICE/v04/head", "se"},
                {"VOICE/v04/group", "-1"},
                {"SOUNDGROUP/group00/id", "5"},
                {"SOUNDGROUP/group00/type", "VOICE"},
                {"SOUNDGROUP/group01/id", "6"},
                {"SOUNDGROUP/group01/type", "pcm"},
                {"VOICE/vol/voice", "40"}});
  qnSystemConfig config(env_);
  EXPECT_EQ(config.FindVoiceByFileName("ka_0001.ogg"), 2);
  EXPECT_EQ(config.FindVoiceByFileName("KA_0001.OGG"), 2);
  EXPECT_EQ(config.FindVoiceByFileName("k"), -1);
  EXPECT_EQ(config.FindVoiceByFileName("zz.ogg"), -1);
  EXPECT_EQ(config.FindVoiceByFileName(nullptr), -1);
  EXPECT_EQ(config.FindVoiceByFileName(Sjis("ア01.ogg").c_str()), 3);
  EXPECT_EQ(config.FindVoiceByFileName(std::string(100000, 'k').append("a").c_str()), -1);
  EXPECT_EQ(config.IsVoicePlayed("ka1"), 1);
  EXPECT_EQ(config.IsVoicePlayed("zz"), 0);
  EXPECT_EQ(config.GetVoiceMasterVolume("ka1"), 70);
  EXPECT_EQ(config.GetVoiceMasterVolume("zz"), 0);
  EXPECT_EQ(config.GetVoiceGroup("ka1"), 5);
  EXPECT_EQ(config.GetVoiceGroup("zz"), -1);
  EXPECT_EQ(config.GetVoiceGroupVolume("ka1"), 40);                // type "VOICE" without regard to case
  EXPECT_EQ(config.GetVoiceGroupVolume(Sjis("ア").c_str()), 100);  // type pcm
  EXPECT_EQ(config.GetVoiceGroupVolume("se1"), 100);               // group -1
  EXPECT_EQ(config.GetVoiceGroupVolume("zz"), 100);
  ASSERT_NE(config.FindSoundGroup(6), nullptr);
  EXPECT_STREQ(config.FindSoundGroup(6)->type, "pcm");
  EXPECT_EQ(config.FindSoundGroup(7), nullptr);

  // A head written raw by a script may fill its 12 bytes without a NUL.
  std::memcpy(config.settings().sound.voices[5].head, "abcdefghijkl", 12);
  EXPECT_EQ(config.FindVoiceByFileName("ABCDEFGHIJKLM.ogg"), 5);
}

TEST_F(ConfigFixture, ResourceCategories) {
  WriteStartup({{"INT/int00/name", "image"},
                {"INT/int01/name", "sound"},
                {"INT/int02/name", "Voice"},
                {"INT/int03/name", "\xE3\x82\xA2"},  // ア (83 41)
                {"VOICE/v00/head", "ka"},
                {"VOICE/v00/int", "VOICE"}});
  qnSystemConfig config(env_);
  EXPECT_EQ(config.FindResourceCategory("IMAGE", "x.hg3"), 0);
  EXPECT_EQ(config.FindResourceCategory("SOUND", "ka_01.ogg"), 2);   // the voice's category
  EXPECT_EQ(config.FindResourceCategory("SOUND", "bgm01.ogg"), -1);  // no voice: even with "sound" present
  EXPECT_EQ(config.FindResourceCategory("movie", "x"), -1);
  EXPECT_EQ(config.FindResourceCategory(Sjis("ア").c_str(), "x"), 3);
  EXPECT_EQ(config.FindResourceCategory("\x83\x61", "x"), -1);  // another character, not a case variant
  EXPECT_EQ(config.FindResourceCategory(nullptr, "x"), -1);
}

TEST_F(ConfigFixture, SaveThenLoadGivesTheSameSettings) {
  {
    qnSystemConfig config(env_);
    qnSettings& s = config.settings();
    s.screen_width = 1280;
    s.sound.vol_bgm = 33;
    s.message.char_ = 9;
    s.game.wndcolor = 0x80102030u;
    qn::CopySjisBounded(s.font_face, sizeof(s.font_face), Sjis("ＭＳ 明朝 & ①"));
    qn::CopySjisBounded(s.etc_picture, sizeof(s.etc_picture), Sjis("写真 & Art"));
    ASSERT_EQ(config.SaveSetupXml(), 1);
  }
  qnSystemConfig config(env_);
  const qnSettings& s = config.settings();
  EXPECT_EQ(s.screen_width, 1280);
  EXPECT_EQ(s.cur_width, 1280);
  EXPECT_EQ(s.sound.vol_bgm, 33);
  EXPECT_EQ(s.message.char_, 9);
  EXPECT_EQ(s.game.wndcolor, 0x80102030u);
  EXPECT_EQ(qn::FieldText(s.font_face), Sjis("ＭＳ 明朝 & ①"));
  EXPECT_EQ(qn::FieldText(s.etc_picture), Sjis("写真 & Art"));
  EXPECT_EQ(config.loaded().screen_width, 800);
}

TEST_F(ConfigFixture, AnInterruptedSaveLeavesThePreviousSetupXml) {
  qnSystemConfig config(env_);
  config.settings().screen_fps = 30;
  ASSERT_EQ(config.SaveSetupXml(), 1);
  std::string previous = qvrtest::TempDir::ReadFile(DefaultSaveOnDisk() + "/setup.xml");
  config.settings().screen_fps = 20;
  {
    qvrtest::ScopedFileSizeLimit full_disk(100);
    EXPECT_EQ(config.SaveSetupXml(), 0);
  }
  EXPECT_EQ(qvrtest::TempDir::ReadFile(DefaultSaveOnDisk() + "/setup.xml"), previous);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(DefaultSaveOnDisk())) ++entries;
  EXPECT_EQ(entries, 1u);
  qnSystemConfig again(env_);
  EXPECT_EQ(again.settings().screen_fps, 30);
}

// A program killed while it wrote the settings or a save leaves the
// writer's temporary file; the next start removes such files from the save
// folder and says so. The player may keep other files there (and may choose
// a folder of their own in debug mode): everything else in it stays.
TEST_F(ConfigFixture, OnlyTheWritersOwnLeftoversAreRemovedAtStart) {
  const std::string documents = RootOnDisk() + "/Documents";
  WriteStartup({{"FOLDER/save", "%USERPROFILE%\\Documents"}});
  const qvrtest::SaveFolderLookAlikes folder(documents, dir_.Join("elsewhere"));

  qnSystemConfig config(env_);
  EXPECT_EQ(qn::FieldText(config.settings().folder_save), Root() + "\\Documents");
  EXPECT_TRUE(folder.OnlyLeftoversRemoved());
  for (const std::string& name : folder.leftovers()) {
    EXPECT_NE(config.LoadReport().find("removed " + documents + "/" + name + ", left by an interrupted write\n"),
              std::string::npos)
        << config.LoadReport();
  }
  EXPECT_EQ(config.LoadReport().find(".backup"), std::string::npos) << config.LoadReport();
}

TEST_F(ConfigFixture, BrokenFilesGiveTheDefaultsAndSayWhy) {
  WriteStartup({{"SCREEN/width", "1024"}});
  const std::string broken[] = {
      "<document><WINDOW><width>640</width></WINDOW>",  // truncated
      "<document><WINDOW><width>640</WIDTH></WINDOW></document>",
      "\x00\x01\x02garbage",
      "",
  };
  for (const std::string& bytes : broken) {
    WriteSetup(bytes);
    qnSystemConfig config(env_);
    EXPECT_EQ(config.settings().screen_width, 1024);
    EXPECT_EQ(std::memcmp(&config.settings(), &config.loaded(), sizeof(qnSettings)), 0);
    EXPECT_NE(config.LoadReport().find("setup.xml: "), std::string::npos) << config.LoadReport();
    EXPECT_EQ(config.ReadSetupXml(), 0);
  }
  dir_.WriteFile("game/startup.xml", "<document><SCREEN><width>1024</width>");
  qnSystemConfig config(env_);
  EXPECT_EQ(config.settings().screen_width, 800);
  EXPECT_NE(config.LoadReport().find("startup.xml: line"), std::string::npos) << config.LoadReport();
  EXPECT_FALSE(config.StartupMissing()) << "a broken file is there, and said to be broken";
  EXPECT_EQ(config.LoadReport().find("not found"), std::string::npos) << config.LoadReport();
}

TEST_F(ConfigFixture, ASetupXmlWithAnotherRootOrOnlySomeKeys) {
  WriteStartup({{"SCREEN/width", "1024"}, {"SCREEN/v_width", "640"}, {"FONT/face", "A"}});
  WriteSetup(qvrtest::SettingsXml({{"WINDOW/width", "900"}}, "UTF-8", "config"));
  {
    qnSystemConfig config(env_);
    EXPECT_EQ(config.settings().screen_width, 1024);  // no key is found below another root
    EXPECT_EQ(config.settings().cur_width, 1024);     // but the file was read
  }
  WriteSetup(qvrtest::SettingsXml({{"FONT/bold", "1"}}));
  qnSystemConfig config(env_);
  EXPECT_EQ(config.settings().font_bold, 1);
  EXPECT_STREQ(config.settings().font_face, "A");
  EXPECT_EQ(config.settings().screen_width, 1024);
}

TEST_F(ConfigFixture, OutOfRangeValuesAreReplacedAndTheRestKept) {
  WriteStartup({{"SCREEN/fps", "0"}, {"ETC/heap", "-1"}, {"TEXTURE/size/x", "0"}, {"APP/title", "Kept"}});
  WriteSetup(qvrtest::SettingsXml({{"WINDOW/width", "0"},
                                   {"WINDOW/height", "480"},
                                   {"WINDOW/fps", "1000"},
                                   {"VOICE/vol_master", "-5"},
                                   {"VOICE/vol_bgm", "250"},
                                   {"MESSAGE/speed", "7"}}));
  qnSystemConfig config(env_);
  const qnSettings& s = config.settings();
  EXPECT_EQ(config.loaded().screen_fps, 60);
  EXPECT_EQ(config.loaded().etc_heap, 262144);
  EXPECT_EQ(s.texture_size_x, 256);
  EXPECT_STREQ(s.app_title, "Kept");
  EXPECT_EQ(s.screen_width, 800);
  EXPECT_EQ(s.cur_width, 800);
  EXPECT_EQ(s.screen_height, 480);
  EXPECT_EQ(s.screen_fps, 60);
  EXPECT_EQ(s.sound.vol_master, 0);
  EXPECT_EQ(s.sound.vol_bgm, 100);
  EXPECT_EQ(s.sound.vol_eff_bgm, 0);
  EXPECT_EQ(s.message.speed, 7);
  EXPECT_NE(config.LoadReport().find("SCREEN/fps 1000"), std::string::npos) << config.LoadReport();
}

// Settings files that are FIFOs: refused without waiting, as absent files.
TEST_F(ConfigFixture, FifosInPlaceOfTheSettingsFilesAreRefusedWithoutWaiting) {
  std::filesystem::create_directories(DefaultSaveOnDisk());
  const std::vector<std::string> fifos = {env_.current_folder + "/startup.xml", DefaultSaveOnDisk() + "/setup.xml"};
  for (const std::string& fifo : fifos) ASSERT_TRUE(qvrtest::MakeFifo(fifo));
  int32_t width = 0;
  EXPECT_TRUE(qvrtest::RunWithoutAPeer(fifos, [&] { width = qnSystemConfig(env_).settings().screen_width; }));
  EXPECT_EQ(width, 800);
}

// A setup.xml that is there but cannot be read still holds the player's
// choices: the run goes on with the defaults and never writes over it. A
// link that points at itself fails to open even for root; a file without
// read permission does too for anyone else.
TEST_F(ConfigFixture, AnUnreadableSetupXmlIsNeverReplaced) {
  WriteStartup({{"SCREEN/width", "1024"}});
  std::filesystem::create_directories(DefaultSaveOnDisk());
  const std::string setup = DefaultSaveOnDisk() + "/setup.xml";
  std::filesystem::create_symlink("setup.xml", setup);
  {
    qnSystemConfig config(env_);
    EXPECT_EQ(config.settings().screen_width, 1024);
    EXPECT_NE(config.LoadReport().find("setup.xml: cannot be read"), std::string::npos) << config.LoadReport();
    config.settings().screen_fps = 30;
    EXPECT_EQ(config.SaveSetupXml(), 0);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(setup));
  EXPECT_EQ(std::filesystem::read_symlink(setup), "setup.xml");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(DefaultSaveOnDisk())) ++entries;
  EXPECT_EQ(entries, 1u);

  // Readable again: read and written as usual.
  std::filesystem::remove(setup);
  WriteSetup(qvrtest::SettingsXml({{"WINDOW/fps", "20"}}));
  if (geteuid() != 0) {
    std::filesystem::permissions(setup, std::filesystem::perms::none);
    qnSystemConfig config(env_);
    EXPECT_EQ(config.SaveSetupXml(), 0);
    std::filesystem::permissions(setup, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  qnSystemConfig config(env_);
  EXPECT_EQ(config.settings().screen_fps, 20);
  config.settings().screen_fps = 30;
  EXPECT_EQ(config.SaveSetupXml(), 1);
  EXPECT_EQ(qnSystemConfig(env_).settings().screen_fps, 30);
}

// A size too large for its field, once in setup.xml, is replaced and the
// next save heals the file.
TEST_F(ConfigFixture, ASetupXmlSizeTooLargeIsReplacedAndTheFileHeals) {
  WriteStartup({{"APP/title", "healing"}});
  WriteSetup(qvrtest::SettingsXml({{"WINDOW/width", "100000"}, {"WINDOW/height", "480"}}));
  {
    qnSystemConfig config(env_);
    EXPECT_EQ(config.settings().screen_width, 800);
    EXPECT_EQ(config.settings().cur_width, 800);
    EXPECT_EQ(config.settings().screen_height, 480);
    EXPECT_NE(config.LoadReport().find("setup.xml: WINDOW/width 100000 is out of range; 800 is used"),
              std::string::npos)
        << config.LoadReport();
    ASSERT_EQ(config.SaveSetupXml(), 1);
  }
  qnSystemConfig again(env_);
  EXPECT_EQ(again.settings().screen_width, 800);
  EXPECT_EQ(again.LoadReport(), "");
}

// The section and key order of a written setup.xml is a file format: pinned
// by a golden file written by hand from the key table.
TEST_F(ConfigFixture, WrittenSetupXmlMatchesTheGoldenFile) {
  WriteStartup({{"KEYCUSTOMIZE/key00/name", "OK"}, {"KEYCUSTOMIZE/key00/keyboard1", "13"}});
  qnSystemConfig config(env_);
  qn::CopySjisBounded(config.settings().etc_picture, 260, "C:\\Pictures");
  ASSERT_EQ(config.SaveSetupXml(), 1);
  std::filesystem::path golden = std::filesystem::path(QVR_SOURCE_DIR) / "tests/core/golden/setup.xml";
  std::string expected = qvrtest::TempDir::ReadFile(golden.string());
  ASSERT_FALSE(expected.empty()) << golden;
  EXPECT_EQ(Utf8(qvrtest::TempDir::ReadFile(DefaultSaveOnDisk() + "/setup.xml")), Utf8(expected));
}

TEST_F(ConfigFixture, ProcessWidePointersAndTheChangedFlag) {
  EXPECT_EQ(GetVoiceGroupVolume("x"), 100);
  EXPECT_EQ(FindResourceCategory("image", "x"), -1);
  WriteStartup({{"INT/int04/name", "image"}});
  qnSettings* loaded = CreateSystemConfig(env_);
  ASSERT_NE(g_system_config, nullptr);
  EXPECT_EQ(loaded, &g_system_config->loaded());
  EXPECT_EQ(g_loaded_settings, loaded);
  EXPECT_EQ(g_settings, &g_system_config->settings());
  EXPECT_EQ(FindResourceCategory("image", "x"), 4);
  EXPECT_FALSE(g_system_config->IsSettingsChanged());
  g_system_config->SetSettingsChanged();
  EXPECT_TRUE(g_system_config->IsSettingsChanged());
  g_system_config->ClearSettingsChanged();
  EXPECT_FALSE(g_system_config->IsSettingsChanged());
  DestroySystemConfig();
  EXPECT_EQ(g_system_config, nullptr);
  EXPECT_EQ(g_settings, nullptr);
  EXPECT_EQ(g_loaded_settings, nullptr);
}

}  // namespace
