// The file natives (29-32), called by scripts in a game folder of their own
// with a save folder beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "authoring/archive_writer.h"
#include "core/file_manager.h"
#include "core/handle_table.h"
#include "core/save_folder.h"
#include "task/task_numbers.h"
#include "tests/script/library_natives_fixture.h"
#include "tests/support/folder_link_flipper.h"
#include "tests/support/folder_touches.h"
#include "tests/support/native_call_lines.h"
#include "tests/support/save_folder_base.h"
#include "tests/support/temp_dir.h"

namespace {

class FileNatives : public qvrtest::LibraryNatives {
 protected:
  void SetUp() override {
    game = dir.Join("game");
    save = dir.Join("save");
    std::filesystem::create_directories(game);
    std::filesystem::create_directories(save);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(game);
    // Script tasks made from now on keep this save folder.
    tree.SendFrom(0, 0, kTaskMsgSetSaveFolder, 0, TaskParam(save.c_str()));
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  // Opens the name (at 100) with the mode (at 160); the id at `store`.
  static std::string Open(uint32_t store, uint32_t mode_at = 160) { return CallLines(29, {100, mode_at}, store); }
  static std::string Words(uint32_t native, std::vector<std::string> words, uint32_t store) {
    return qvrtest::NativeCallLines(native, words, store);
  }
  static std::string Read(const std::string& path) { return qvrtest::TempDir::ReadFile(path); }

  qvrtest::TempDir dir;
  qvrtest::SaveFolderBaseFor save_base_{dir.Join("save")};
  std::string game, save;

 private:
  std::filesystem::path previous_;
};

TEST_F(FileNatives, EveryNumberOfTheFamilyIsBuilt) {
  for (uint32_t n : {29u, 30u, 31u, 32u}) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(FileNatives, AFileInTheSaveFolderMakesARoundTrip) {
  const uint32_t live_before = qn::HandleTable::Global().Count();
  RunBody(Open(4) + Words(31, {"500", "1", "11", "G4"}, 8) + Words(32, {"G4"}, 0) +  //
              Open(12, 180) + Words(30, {"600", "1", "64", "G12"}, 16) + Words(32, {"G12"}, 0),
          {{100, save + "\\Data.bin"}, {160, "wb"}, {180, "rb"}, {500, "hello world"}});
  EXPECT_NE(Word(4), 0u);
  EXPECT_EQ(Word(8), 11u);
  EXPECT_NE(Word(12), 0u);
  EXPECT_EQ(Word(16), 11u);
  EXPECT_EQ(Text(600), "hello world");
  EXPECT_EQ(Read(save + "/Data.bin"), "hello world");
  EXPECT_EQ(qn::HandleTable::Global().Count(), live_before);  // both closed
}

TEST_F(FileNatives, AFileInTheGameFolderIsFoundWithoutRegardToCase) {
  std::filesystem::create_directories(game + "/Data");
  dir.WriteFile("game/Data/Table.txt", "12345");
  RunBody(Open(4) + Words(30, {"600", "5", "1", "G4"}, 8) + Words(32, {"G4"}, 0),
          {{100, "data\\TABLE.TXT"}, {160, "r"}});
  EXPECT_EQ(Word(8), 5u);
  EXPECT_EQ(Text(600), "12345");
  // A mode with neither 'r' nor 'w' reads through the file manager's search.
  qnFileManager manager;
  RunBody(Open(4) + Words(30, {"600", "1", "3", "G4"}, 8) + Words(32, {"G4"}, 0),
          {{100, "data\\table.txt"}, {160, "b"}, {600, "zzzzzz"}});
  EXPECT_EQ(Word(8), 3u);
  EXPECT_EQ(Text(600), "123zzz");
}

TEST_F(FileNatives, ReadingFromTheDiskGoesThroughTheFileManagersPatches) {
  dir.WriteFile("game/table.txt", "disk");
  qvrauthor::ArchiveWriter patch;
  patch.Add("TABLE.TXT", "patched");
  patch.WriteTo(game + "/update01.INT");
  qnFileManager manager;
  ASSERT_EQ(manager.MountPatchArchives(""), 1);
  RunBody(Open(4) + Words(30, {"600", "1", "16", "G4"}, 8) + Words(32, {"G4"}, 0), {{100, "table.txt"}, {160, "r"}});
  EXPECT_EQ(Word(8), 7u);
  EXPECT_EQ(Text(600), "patched");
}

TEST_F(FileNatives, NamesOutsideTheGameAndSaveFoldersAreRefused) {
  std::filesystem::create_directories(game + "/sub");
  const std::string names[] = {
      "../outside.txt",
      "sub\\..\\..\\outside.txt",
      "/tmp/qvr_outside.txt",
      "C:\\outside.txt",
      "\\\\server\\share\\outside.txt",
      save + "\\..\\outside.txt",
      save + "x\\outside.txt",
      "",
  };
  for (const std::string& name : names) {
    testing::internal::CaptureStderr();
    RunBody(Open(4) + Words(31, {"500", "1", "3", "G4"}, 8) + Words(32, {"G4"}, 0),
            {{100, name}, {160, "w"}, {500, "bad"}});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Word(4), 0u) << name;
    EXPECT_EQ(Word(8), 0u) << name;
    if (!name.empty()) {
      EXPECT_NE(log.find("refused"), std::string::npos) << name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Join("outside.txt")));
  EXPECT_FALSE(std::filesystem::exists("/tmp/qvr_outside.txt"));
  // Reading is confined the same way.
  dir.WriteFile("secret.txt", "secret");
  testing::internal::CaptureStderr();
  RunBody(Open(4), {{100, "..\\secret.txt"}, {160, "r"}});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Word(4), 0u);
  // A ".." that stays inside its folder is fine.
  RunBody(Open(4) + Words(32, {"G4"}, 0), {{100, "sub\\..\\inside.txt"}, {160, "w"}});
  EXPECT_NE(Word(4), 0u);
  EXPECT_TRUE(std::filesystem::exists(game + "/inside.txt"));
}

// A save folder whose base has no name in the engine's text (a player's
// data folder with a letter outside Shift-JIS) is named by the stand-in: a
// script's full name built from that text is taken as a name in the save
// folder, written where the folder really lies, and the stand-in is never
// followed as a path.
TEST_F(FileNatives, AFullNameThroughTheStandInLandsInTheSaveFolder) {
  const std::string base = dir.Join("josé/saves");
  const qvrtest::SaveFolderBaseFor stand_in_base(base);
  const std::string folder = std::string(qn::kSaveRootStandIn) + "\\Game";
  std::filesystem::create_directories(base + "/Game");
  tree.SendFrom(0, 0, kTaskMsgSetSaveFolder, 0, TaskParam(folder.c_str()));
  const bool stand_in_there = std::filesystem::exists(std::filesystem::symlink_status("/qvr-saves"));
  RunBody(Open(4) + Words(31, {"500", "1", "4", "G4"}, 8) + Words(32, {"G4"}, 0),
          {{100, folder + "\\Data.bin"}, {160, "w"}, {500, "kept"}});
  EXPECT_NE(Word(4), 0u);
  EXPECT_EQ(Read(base + "/Game/Data.bin"), "kept");
  testing::internal::CaptureStderr();
  RunBody(Open(4), {{100, "\\qvr-saves\\Other\\Data.bin"}, {160, "w"}});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
  EXPECT_EQ(Word(4), 0u) << "another save folder below the base is not the game's";
  EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status("/qvr-saves")), stand_in_there);
}

// The save folder's engine name is only ever a name: a read of a full name in
// the save folder finds the file beneath the base's own path, and never looks
// at whatever the name would spell as a path. Here that name spells a real
// folder, watched for every look, in another letter case so that any look
// for it there would have to list it.
TEST_F(FileNatives, AReadInTheSaveFolderNeverFollowsItsEngineName) {
  const std::string spelt = dir.Join("spelt");
  const std::string real = dir.Join("real");
  dir.WriteFile("spelt/Game/Data.bin", "wrong");
  dir.WriteFile("real/Game/Data.bin", "right");
  qn::SaveFolderBase base;
  base.path = real;
  base.engine_name = spelt;
  qn::SetSaveFolderBase(base);
  const std::string folder = spelt + "\\Game";
  tree.SendFrom(0, 0, kTaskMsgSetSaveFolder, 0, TaskParam(folder.c_str()));
  qnFileManager manager;
  qvrtest::FolderTouches touches(spelt);
  ASSERT_TRUE(touches.ok());
  for (const char* mode : {"r", "b"}) {
    SCOPED_TRACE(mode);
    RunBody(Open(4) + Words(30, {"600", "1", "5", "G4"}, 8) + Words(32, {"G4"}, 0),
            {{100, spelt + "\\GAME\\DATA.BIN"}, {160, mode}, {600, "zzzzz"}});
    EXPECT_EQ(Word(8), 5u);
    EXPECT_EQ(Text(600), "right");
  }
  EXPECT_EQ(touches.Take(), std::vector<std::string>{});
}

// A link in the game folder does not take a script's file out of it, for a
// write or a read, in the middle of the name or at its end; a link that
// stays inside the folder is followed.
TEST_F(FileNatives, ALinkInTheGameFolderLeadsNoFileOutOfIt) {
  dir.WriteFile("outside/secret.txt", "secret");
  std::filesystem::create_directory_symlink(dir.Join("outside"), game + "/out");
  std::filesystem::create_symlink(dir.Join("outside/secret.txt"), game + "/secret.txt");
  std::filesystem::create_directories(game + "/sub");
  std::filesystem::create_directory_symlink("sub", game + "/inside");
  struct Case {
    const char* name;
    const char* mode;
  } refused[] = {{"out\\w.txt", "w"}, {"out\\secret.txt", "r"}, {"secret.txt", "r"}, {"secret.txt", "w"}};
  for (const Case& c : refused) {
    testing::internal::CaptureStderr();
    RunBody(Open(4) + Words(31, {"500", "1", "3", "G4"}, 8) + Words(32, {"G4"}, 0),
            {{100, c.name}, {160, c.mode}, {500, "bad"}});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Word(4), 0u) << c.name << " " << c.mode;
    EXPECT_NE(log.find("refused"), std::string::npos) << c.name << " " << c.mode;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Join("outside/w.txt")));
  EXPECT_EQ(Read(dir.Join("outside/secret.txt")), "secret");
  RunBody(Open(4) + Words(31, {"500", "1", "4", "G4"}, 8) + Words(32, {"G4"}, 0),
          {{100, "inside\\kept.txt"}, {160, "w"}, {500, "kept"}});
  EXPECT_NE(Word(4), 0u);
  EXPECT_EQ(Read(game + "/sub/kept.txt"), "kept");
}

// A read-only file keeps its bytes: a script's write is refused, also
// through a link inside that leads to it; the bit is read beneath the game
// folder, as the name was checked.
TEST_F(FileNatives, AReadOnlyFileIsNotWrittenEvenThroughALinkInside) {
  dir.WriteFile("game/sub/locked.txt", "locked");
  std::filesystem::permissions(game + "/sub/locked.txt", std::filesystem::perms::owner_read);
  std::filesystem::create_symlink("sub/locked.txt", game + "/locked_link");
  for (const char* name : {"sub\\locked.txt", "SUB\\Locked.txt", "locked_link"}) {
    RunBody(Open(4) + Words(31, {"500", "1", "3", "G4"}, 8) + Words(32, {"G4"}, 0),
            {{100, name}, {160, "w"}, {500, "new"}});
    EXPECT_EQ(Word(4), 0u) << name;
  }
  EXPECT_EQ(Read(game + "/sub/locked.txt"), "locked");
  EXPECT_TRUE(std::filesystem::is_symlink(game + "/locked_link"));
}

// A name refused on its way is told why: a loop of links, or more links on
// the way than the system follows, is told as that (the name may well lie
// inside), a link out as leading outside.
TEST_F(FileNatives, ANameThatMeetsALoopOfLinksIsToldSo) {
  std::filesystem::create_symlink("loop", game + "/loop");
  std::filesystem::create_symlink("ping", game + "/pong");
  std::filesystem::create_symlink("pong", game + "/ping");
  std::filesystem::create_directories(game + "/end");
  std::string previous = "end";
  for (int i = 0; i < 41; ++i) {
    const std::string link = "chain" + std::to_string(i);
    std::filesystem::create_symlink(previous, game + "/" + link);
    previous = link;
  }
  std::filesystem::create_directory_symlink(dir.Join("outside"), game + "/out");
  struct Case {
    std::string name;
    const char* told;
  } cases[] = {
      {"loop\\x.txt", "loop of links"},
      {"ping\\x.txt", "loop of links"},
      {previous + "\\x.txt", "loop of links"},
      {save + "\\..\\game\\loop\\x.txt", "outside the game folder and the save folder"},
      {"out\\x.txt", "outside the game folder and the save folder"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    RunBody(Open(4), {{100, c.name}, {160, "w"}});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Word(4), 0u) << c.name;
    EXPECT_NE(log.find(c.told), std::string::npos) << c.name << ": " << log;
  }
  // Forty links are followed, as the system follows them.
  RunBody(Open(4) + Words(32, {"G4"}, 0), {{100, "chain39\\x.txt"}, {160, "w"}});
  EXPECT_NE(Word(4), 0u);
  EXPECT_TRUE(std::filesystem::exists(game + "/end/x.txt"));
}

// A script reads a file of the game folder, with the file manager there and
// without it, while another thread keeps swapping the file's folder for a
// link to an outside folder holding a file of the same name: what is read is
// the inside file or nothing.
TEST_F(FileNatives, AReadNeverFollowsALinkSwappedInAfterTheCheck) {
  constexpr int kReads = 500;
  dir.WriteFile("game/race/r.txt", "inside");
  dir.WriteFile("outside/r.txt", "secret");
  for (const bool with_manager : {true, false}) {
    std::unique_ptr<qnFileManager> manager;
    if (with_manager) manager = std::make_unique<qnFileManager>();
    int inside = 0, leaked = 0;
    testing::internal::CaptureStderr();
    {
      qvrtest::FolderLinkFlipper flipper(game + "/race", game + "/parked", dir.Join("outside"));
      const qvrtest::RaceResult race = qvrtest::RaceUntil(flipper.Goal(kReads, qvrtest::kFlipsToMeet), [&] {
        flipper.Look();
        RunBody(Open(4) + Words(30, {"600", "1", "6", "G4"}, 8) + Words(32, {"G4"}, 0),
                {{100, "race\\r.txt"}, {160, "r"}, {600, "------"}});
        if (Text(600) == "inside") ++inside;
        if (Text(600) == "secret") ++leaked;
      });
      flipper.Stop();
      EXPECT_TRUE(race.reached) << with_manager << ": " << race;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(leaked, 0) << with_manager;
    EXPECT_GT(inside, 0) << with_manager;
  }
}

TEST_F(FileNatives, AWrittenFileReplacesTheOldOneOnlyWhenClosed) {
  dir.WriteFile("game/keep.txt", "old contents");
  StartBody(Open(4) + Words(31, {"500", "1", "3", "G4"}, 8) + "  native 65 0\n" + Words(32, {"G4"}, 0),
            {{100, "keep.txt"}, {160, "w"}, {500, "new"}});
  EXPECT_EQ(Word(8), 3u);
  EXPECT_EQ(Read(game + "/keep.txt"), "old contents");  // written, not yet closed
  tree.Frame();
  EXPECT_EQ(Read(game + "/keep.txt"), "new");
  // Nothing but the file itself is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(game)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(FileNatives, AFileTheScriptLeavesOpenIsWrittenWhenItsTaskGoes) {
  const uint32_t live_before = qn::HandleTable::Global().Count();
  RunBody(Open(4) + Words(31, {"500", "1", "4", "G4"}, 8), {{100, "left.txt"}, {160, "w"}, {500, "open"}});
  EXPECT_FALSE(std::filesystem::exists(game + "/left.txt"));
  tree.SendFrom(0, task_id, kTaskMsgDelete);
  tree.Frame();
  EXPECT_EQ(Read(game + "/left.txt"), "open");
  EXPECT_EQ(qn::HandleTable::Global().Count(), live_before);
}

TEST_F(FileNatives, TransfersOutsideScriptMemoryOrWithoutAFileDoNothing) {
  dir.WriteFile("game/in.txt", "0123456789");
  const std::string near_end = std::to_string(kDataSize - 4);
  RunBody(Open(4) + Words(30, {"600", "65536", "65536", "G4"}, 8) +           // size x count past 32 bits
              Words(30, {near_end, "1", "8", "G4"}, 12) +                     // past the end of the data area
              Words(30, {"600", "1", "4", "0"}, 16) +                         // no file
              Words(30, {"600", "0", "4", "G4"}, 20) +                        // nothing to read
              Words(31, {"600", "1", "4", "G4"}, 24) +                        // a file opened for reading
              Words(30, {"600", "2", "2", "G4"}, 28) +                        // and still at its start
              Words(32, {"G4"}, 0) + Words(30, {"600", "1", "4", "G4"}, 32),  // closed: a stale id
          {{100, "in.txt"}, {160, "r"}, {600, "zzzzzz"}});
  EXPECT_NE(Word(4), 0u);
  for (uint32_t at : {8u, 12u, 16u, 20u, 24u, 32u}) EXPECT_EQ(Word(at), 0u) << at;
  EXPECT_EQ(Word(28), 4u);
  EXPECT_EQ(Text(600), "0123zz");
}

TEST_F(FileNatives, MissingFilesAndFoldersOpenNothing) {
  RunBody(Open(4) + Open(8, 180) + Open(12, 200), {{100, "missing\\x.txt"}, {160, "w"}, {180, "r"}, {200, ""}});
  EXPECT_EQ(Word(4), 0u);  // a file in a folder that is not there cannot be written
  EXPECT_EQ(Word(8), 0u);
  EXPECT_EQ(Word(12), 0u);
  std::filesystem::create_directories(game + "/folder");
  RunBody(Open(4), {{100, "folder"}, {160, "w"}});
  EXPECT_EQ(Word(4), 0u);
}

}  // namespace
