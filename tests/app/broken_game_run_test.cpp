// Broken games played by the real qvr, headless: a folder without
// startup.xml, a damaged or missing archive, a picture or sound that cannot
// be read. The window stays black for the player; the console must say why,
// once, naming the file, and a game that cannot start says it in a box too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "authoring/archive_writer.h"
#include "core/archive.h"
#include "platform/os/console_note.h"
#include "tests/app/headless_game.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

// How often `line` appears in the log (0 for none).
size_t Count(const std::string& log, const std::string& line) {
  size_t n = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
  return n;
}

// The run ends by the close question answered "yes" once the start-up
// steps are through, whatever the game could do.
constexpr const char* kCloseAfterAWhile = "QVR_QUIT_AFTER_FRAMES=30 QVR_MSGBOX_ANSWER=yes";

// The box that tells the player the game cannot start, with the words of the
// console's line (`told` with its "qvr: " and line end), as a headless run
// prints it.
std::string StartErrorBox(const std::string& told) {
  const std::string words = told.substr(5, told.size() - 6);
  return "qvr: message box \"起動エラー\": " + pf::EscapeControlCharacters(words) + " -> ok\n";
}

TEST(BrokenGameRun, AFolderWithoutStartupXmlSaysSoOnce) {
  qvrtest::TempDir dir;
  std::filesystem::create_directories(dir.Join("game"));
  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, kCloseAfterAWhile, 30, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run));
  EXPECT_EQ(Count(run.log,
                  "qvr: startup.xml: not found in the current folder; qvr must be started in a game's "
                  "folder\n"),
            1u)
      << run.log;
  // The missing file is the reason; no second line blames a script.
  EXPECT_EQ(Count(run.log, "script task"), 0u) << run.log;
}

// Without SCRIPT/start the game's start script is "main"; a start that names
// nothing at all is said to be startup.xml's doing. Either way the game
// cannot start, and the player's box says so.
TEST(BrokenGameRun, TheStartScriptThatCannotRunIsNamed) {
  struct Case {
    const char* name;
    bool with_key;
    std::string told;
  };
  const Case cases[] = {
      {"no key", false,
       "qvr: script task \"START SCRIPT\": script \"script.int/main.qns\" not loaded: script file not found or "
       "empty\n"},
      {"an empty key", true, "qvr: startup.xml names no start script (SCRIPT/start); the game cannot start\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvrtest::TempDir dir;
    qvrtest::XmlKeys keys = qvrtest::SmallGameKeys("broken");
    keys.erase(keys.end() - 1);  // SCRIPT/start
    if (c.with_key) keys.push_back({"SCRIPT/start", ""});
    qvrtest::WriteSmallGame(dir, keys, {{"START.QNS", "eos"}});
    const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, kCloseAfterAWhile, 30, false);
    EXPECT_TRUE(qvrtest::ExitedCleanly(run));
    EXPECT_EQ(Count(run.log, c.told), 1u) << run.log;
    EXPECT_EQ(Count(run.log, "qvr: script task") + Count(run.log, "qvr: startup.xml names no start script"), 1u)
        << "one line, no second one about the same script\n"
        << run.log;
    EXPECT_EQ(Count(run.log, StartErrorBox(c.told)), 1u) << run.log;
  }
}

struct ArchiveCase {
  const char* name;
  bool write_archive;  // false: missing
  std::string bytes;   // the archive file's bytes when written
  bool required;       // INT/need00 names the category
  std::string told;
};

TEST(BrokenGameRun, AnArchiveThatCannotBeMountedIsNamed) {
  const ArchiveCase cases[] = {
      {"missing", false, "", false,
       "qvr: archive \"script.int\" (startup.xml INT/int00) cannot be used: not found in the game folder; the files "
       "in it will be missing\n"},
      {"cut short", true, "\x05\x00", false,
       "qvr: archive \"script.int\" (startup.xml INT/int00) cannot be used: damaged, or not an archive qvr reads; "
       "the files in it will be missing\n"},
      {"a directory past the file's end", true, std::string("ARC\0\xFF\xFF\x00\x00", 8), false,
       "qvr: archive \"script.int\" (startup.xml INT/int00) cannot be used: damaged, or not an archive qvr reads; "
       "the files in it will be missing\n"},
      {"required and missing", false, "", true,
       "qvr: archive \"script.int\" (startup.xml INT/int00) cannot be used: not found in the game folder; the game "
       "cannot start without it\n"},
  };
  for (const ArchiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    qvrtest::TempDir dir;
    qvrtest::XmlKeys extra;
    if (c.required) extra.push_back({"INT/need00", "0"});
    qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("broken", extra), {{"START.QNS", "eos"}});
    std::filesystem::remove(dir.Join("game/script.int"));
    if (c.write_archive) dir.WriteFile("game/script.int", c.bytes);
    const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, kCloseAfterAWhile, 30, false);
    EXPECT_TRUE(qvrtest::ExitedCleanly(run));
    EXPECT_EQ(Count(run.log, c.told), 1u) << run.log;
    if (c.required) {
      // The start-up box the game already shows names the archive too, on
      // its next line (written out on the console's one line).
      EXPECT_EQ(Count(run.log, "ゲームディスクを入れて再実行してください。\\nscript.int"), 1u) << run.log;
    }
  }
}

// Loads the picture "bg" (native 111) and the music "bgm01" on channel 0
// (native 155), then quits.
const std::string kLoadPictureAndSound = std::string(R"(
  .string 32 "bg"
  .string 48 "bgm01"
  push 32
  native 111 4
  popto G0
  push 0
  push 0
  push 48
  push 2
  native 155 16
  popto G4
  native 65 0
)") + qvrtest::kQuitWithoutAsking;

struct MediaCase {
  const char* name;
  bool write_archives;
  std::string picture;  // the entry's bytes; empty: no entry
  std::string sound;
  std::vector<std::string> told;
};

// The game of the tests below: pictures in image.int, sounds in sound.int
// (the music voice "bgm"), compiled scripts in script.int.
const qvrtest::XmlKeys kMediaCategories = {
    {"INT/int01/int", "image.int"},  {"INT/int01/ext", "hg3"},           {"INT/int01/name", "image"},
    {"INT/int02/int", "sound.int"},  {"INT/int02/ext", "ogg"},           {"INT/int02/name", "sound"},
    {"VOICE/v00/voice", "music"},    {"VOICE/v00/head", "bgm"},          {"VOICE/v00/group", "0"},
    {"VOICE/v00/int", "sound"},      {"SOUNDGROUP/group00/type", "bgm"}, {"SOUNDGROUP/group00/id", "0"},
    {"SOUNDGROUP/group00/min", "0"}, {"SOUNDGROUP/group00/max", "1"},
};

TEST(BrokenGameRun, EveryPictureAndSoundThatCannotBeReadIsNamed) {
  const MediaCase cases[] = {
      {"files damaged",
       true,
       std::string(64, 'x'),
       std::string("OggS") + std::string(60, '\0'),
       {"qvr: picture \"image.int/bg.hg3\" cannot be used: damaged, or not a picture format qvr reads\n",
        "qvr: sound \"sound.int/bgm01.ogg\" cannot be used: damaged: its decoder refuses it\n"}},
      {"not a sound",
       true,
       std::string(64, 'x'),
       std::string(64, 'y'),
       {"qvr: sound \"sound.int/bgm01.ogg\" cannot be used: not a sound format qvr reads"}},
  };
  for (const MediaCase& c : cases) {
    SCOPED_TRACE(c.name);
    qvrtest::TempDir dir;
    qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("broken", kMediaCategories),
                            {{"START.QNS", kLoadPictureAndSound}});
    if (c.write_archives) {
      qvrauthor::ArchiveWriter image, sound;
      image.Add("BG.HG3", c.picture);
      sound.Add("BGM01.OGG", c.sound);
      image.WriteTo(dir.Join("game/image.int"));
      sound.WriteTo(dir.Join("game/sound.int"));
    }
    const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no", 30, false);
    EXPECT_TRUE(qvrtest::ExitedCleanly(run));
    for (const std::string& line : c.told) EXPECT_EQ(Count(run.log, line), 1u) << line << "\n" << run.log;
  }
}

enum class Breakage {
  kMissing,
  kCutInItsFiles,      // the directory whole, the bytes of its files cut off
  kCutInItsDirectory,  // cut inside the directory
};

// Cuts the archive at `path` short as `breakage` says, or removes it.
void Break(const std::string& path, Breakage breakage) {
  if (breakage == Breakage::kMissing) {
    std::filesystem::remove(path);
    return;
  }
  const std::string bytes = qvrtest::TempDir::ReadFile(path);
  ASSERT_GE(bytes.size(), static_cast<size_t>(kArchiveHeaderSize));
  uint32_t count = 0;
  std::memcpy(&count, bytes.data() + 4, sizeof count);
  ASSERT_GE(count, 1u);
  const uint64_t directory_end = kArchiveHeaderSize + uint64_t{count} * kArchiveEntrySize;
  std::filesystem::resize_file(
      path, breakage == Breakage::kCutInItsFiles ? directory_end + 1 : kArchiveHeaderSize + kArchiveEntrySize / 2);
}

// A game whose archive is missing or cut short (a copy that stopped half-way)
// says which archive is at fault, for every kind of file that was in it; a
// start script that cannot be loaded so is also told in the player's box.
TEST(BrokenGameRun, AFileKeptAwayByItsArchiveNamesTheArchive) {
  struct Case {
    const char* name;
    const char* archive;
    Breakage breakage;
    std::vector<std::string> told;  // each once in the log
  };
  const std::string script_not_loaded =
      "qvr: script task \"START SCRIPT\": script \"script.int/start.qns\" not loaded: the archive \"script.int\" ";
  const std::string picture = "qvr: picture \"image.int/bg.hg3\" cannot be used: the archive \"image.int\" ";
  const std::string sound = "qvr: sound \"sound.int/bgm01.ogg\" cannot be used: the archive \"sound.int\" ";
  const Case cases[] = {
      {"script.int missing",
       "script.int",
       Breakage::kMissing,
       {script_not_loaded + "is missing from the game folder\n",
        StartErrorBox(script_not_loaded + "is missing from the game folder\n")}},
      {"script.int cut in its files",
       "script.int",
       Breakage::kCutInItsFiles,
       {script_not_loaded + "is damaged: it was cut short before this file\n",
        StartErrorBox(script_not_loaded + "is damaged: it was cut short before this file\n")}},
      {"script.int cut in its directory",
       "script.int",
       Breakage::kCutInItsDirectory,
       {script_not_loaded + "is damaged, or not an archive qvr reads\n",
        StartErrorBox(script_not_loaded + "is damaged, or not an archive qvr reads\n")}},
      {"image.int missing", "image.int", Breakage::kMissing, {picture + "is missing from the game folder\n"}},
      {"image.int cut in its files",
       "image.int",
       Breakage::kCutInItsFiles,
       {picture + "is damaged: it was cut short before this file\n"}},
      {"sound.int missing", "sound.int", Breakage::kMissing, {sound + "is missing from the game folder\n"}},
      {"sound.int cut in its files",
       "sound.int",
       Breakage::kCutInItsFiles,
       {sound + "is damaged: it was cut short before this file\n"}},
      {"sound.int cut in its directory",
       "sound.int",
       Breakage::kCutInItsDirectory,
       {sound + "is damaged, or not an archive qvr reads\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvrtest::TempDir dir;
    qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("broken", kMediaCategories),
                            {{"START.QNS", kLoadPictureAndSound}});
    qvrauthor::ArchiveWriter image, sound_archive;
    image.Add("BG.HG3", std::string(64, 'x'));
    sound_archive.Add("BGM01.OGG", std::string(64, 'y'));
    image.WriteTo(dir.Join("game/image.int"));
    sound_archive.WriteTo(dir.Join("game/sound.int"));
    Break(dir.Join(std::string("game/") + c.archive), c.breakage);
    const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, kCloseAfterAWhile, 30, false);
    EXPECT_TRUE(qvrtest::ExitedCleanly(run));
    for (const std::string& line : c.told) EXPECT_EQ(Count(run.log, line), 1u) << line << "\n" << run.log;
    // An archive whose directory is whole mounts: no line blames the mount.
    EXPECT_EQ(Count(run.log, std::string("qvr: archive \"") + c.archive + "\""),
              c.breakage == Breakage::kCutInItsFiles ? 0u : 1u)
        << run.log;
    if (std::string(c.archive) != "script.int") {
      // The start script ran: no box, and the other archive's file was found.
      EXPECT_EQ(Count(run.log, "起動エラー"), 0u) << run.log;
      EXPECT_EQ(Count(run.log, "cannot be used: the archive"), 1u) << run.log;
    }
  }
}

}  // namespace
