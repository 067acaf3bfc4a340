/*
 * Checks how the file manager finds game files across loose folders, mounted archives, patch
 * archives and list archives. Most tests run in a scratch game folder: archives and files are
 * written there, mounted into numbered slots, and then looked up by a name with an optional mount
 * part before the '/' and a mode that sets the search order. Other tests cover names that leave
 * the game folder, FIFOs, damaged or missing archives, whole-file reads and the building of
 * resource paths. Mount order matters, since the slot numbers and the search both follow from it.
 * The free functions such as ReadWholeFile take no manager and work through the process's current
 * one.
 */
#include "core/file_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "authoring/archive_writer.h"
#include "core/big_file.h"
#include "core/mem_file.h"
#include "core/shared_buffer.h"
#include "core/system_config.h"
#include "tests/support/config_env.h"
#include "tests/support/fifo_probe.h"
#include "tests/support/folder_touches.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_folder.h"

namespace {

// Gives the manager its settings from a plain table, so the tests need no startup.xml. The game
// code returned here is also the one the fixture enciphers archives with; the two must agree for
// enciphered names to be found.
class TableConfig : public qnFileManagerConfig {
 public:
  std::string GetGameCode() const override { return "GAMECODE"; }
  int FindResourceCategory(const char* category_name, const char*) const override {
    for (int i = 0; i < kResourceCategoryCount; ++i) {
      // Unnamed rows are skipped, so an unset category can never match. Names compare without
      // regard to case, which is how "IMAGE" finds "image".
      if (categories[i].name[0] && EqualNoCaseSjis(categories[i].name, category_name)) return i;
    }
    return -1;
  }
  const qnResourceCategory* GetResourceCategory(int index) const override {
    return index >= 0 && index < kResourceCategoryCount ? &categories[index] : nullptr;
  }
  // Fills one row; snprintf cuts a text that is too long and still ends it with a null. The index
  // is not checked, so it must be below kResourceCategoryCount.
  void Set(int index, const char* mount_name, const char* ext, const char* name) {
    qnResourceCategory& c = categories[index];
    std::snprintf(c.int_, sizeof(c.int_), "%s", mount_name);
    std::snprintf(c.ext, sizeof(c.ext), "%s", ext);
    std::snprintf(c.name, sizeof(c.name), "%s", name);
  }
  qnResourceCategory categories[kResourceCategoryCount] = {};
};

// Runs each test inside a scratch game folder, as the engine runs in its game folder.
class FileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The working folder belongs to the whole process, so it is remembered here and put back in
    // TearDown, which runs before the scratch folder member is destroyed.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    manager_.SetConfig(&config_);
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  void Archive(const std::string& file, const std::vector<std::pair<std::string, std::string>>& entries,
               bool enciphered = false) {
    qvrauthor::ArchiveWriter w;
    if (enciphered) w.SetEnciphered(4242, config_.GetGameCode());
    for (const auto& [name, data] : entries) w.Add(name, data);
    w.WriteTo(dir_.Join(file));
  }
  // The content of what a lookup finds, or "(none)".
  std::string Find(const char* name, uint32_t mode) {
    // Lookup hands over ownership of the file it returns, hence the unique_ptr. A null result
    // means not found.
    std::unique_ptr<qnFileBase> f(manager_.Lookup(name, mode));
    if (!f) return "(none)";
    std::string out(static_cast<size_t>(f->GetSize()), '\0');
    // A read that delivers fewer bytes than GetSize promised gives "(short)", so it cannot pass
    // for a miss or for real content.
    if (!out.empty() && f->Read(out.data(), static_cast<uint32_t>(out.size())) != static_cast<int32_t>(out.size())) {
      return "(short)";
    }
    return out;
  }
  // The usual game: an image archive with an override folder, an enciphered
  // scene archive without one, and a loose file in the game folder.
  void MountGame() {
    // C.TXT is in both archives and also lies loose as c.txt, and A.TXT is also in the override
    // folder. Since each copy has its own content, the text that comes back tells which place won.
    Archive("image.int", {{"A.TXT", "arc-a"}, {"B.TXT", "arc-b"}, {"C.TXT", "arc-c"}});
    Archive("scene.int", {{"S.TXT", "arc-s"}, {"C.TXT", "scene-c"}}, true);
    dir_.WriteFile("ImgDir/a.txt", "dir-a");
    // The name on disk is UTF-8, while lookups ask for the same character in Shift_JIS as 0x95
    // 0x5C, whose second byte equals a backslash.
    dir_.WriteFile("ImgDir/\xe8\xa1\xa8.txt", "dir-sjis");
    dir_.WriteFile("c.txt", "cur-c");
    // The folder is given as "imgdir" but is called "ImgDir" on disk, so the mount has to match it
    // without regard to case.
    ASSERT_EQ(manager_.Mount("image.int", "txt", "imgdir", nullptr), 0);
    ASSERT_EQ(manager_.Mount("scene.int", "txt", nullptr, nullptr), 1);
  }

  qvrtest::TempDir dir_;
  std::filesystem::path previous_;
  TableConfig config_;
  qnFileManager manager_;
};

TEST_F(FileManagerTest, SearchModesTryFoldersAndArchivesInTheirOrder) {
  MountGame();
  struct Case {
    const char* name;
    uint32_t mode;
    const char* expected;
  };
  // With a mount part, mode 3 tries the folder and then the archive, 4 the archive first, 2 the
  // archive alone, and 1 takes the name as a disk path. Without one, mode 3 goes through every
  // slot, while 2 and 4 find nothing. Values outside 1 to 4 find nothing either: 0x103 is refused
  // although its low bits are 3.
  const Case cases[] = {
      {"image.int/a.txt", 3, "dir-a"},
      {"IMAGE.INT/A.TXT", 4, "arc-a"},
      {"image.int/a.txt", 2, "arc-a"},
      {"image.int/a.txt", 1, "(none)"},
      {"c.txt", 1, "cur-c"},
      {"a.txt", 3, "dir-a"},  // no mount part: every slot, the folder first
      {"a.txt", 2, "(none)"},
      {"a.txt", 4, "(none)"},
      {"s.txt", 3, "arc-s"},
      {"scene.int/c.txt", 3, "cur-c"},  // a category without folder: the game folder first
      {"scene.int/c.txt", 4, "scene-c"},
      {"scene.int/s.txt", 2, "arc-s"},
      {"image.int/\x95\x5c.TXT", 3, "dir-sjis"},
      {"image.int/b.txt", 3, "arc-b"},
      {"other.int/a.txt", 3, "(none)"},
      {"image.int/a.txt", 0, "(none)"},
      {"image.int/a.txt", 5, "(none)"},
      {"image.int/a.txt", 0x103, "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.name, c.mode), c.expected) << c.name << " mode " << c.mode;
  EXPECT_EQ(manager_.Lookup(nullptr, 3), nullptr);
}

TEST_F(FileManagerTest, AFolderMissingAtMountIsNeverSearchedForItsCategory) {
  Archive("image.int", {{"A.TXT", "arc-a"}});
  ASSERT_EQ(manager_.Mount("image.int", "txt", "later", nullptr), 0);
  // The folder appears only after the mount. The slot has already settled that it has none, so
  // even the folder-first mode goes straight to the archive when the mount is named.
  dir_.WriteFile("later/a.txt", "dir-a");
  EXPECT_EQ(Find("image.int/a.txt", 3), "arc-a");
  EXPECT_EQ(Find("image.int/a.txt", 4), "arc-a");
  EXPECT_EQ(Find("a.txt", 3), "dir-a") << "without a mount part every slot gets its folder attempt";
}

TEST_F(FileManagerTest, EntryPartsNeverLeaveTheirFolder) {
  MountGame();
  dir_.WriteFile("secret.txt", "secret");
  // The rule covers both separators and absolute paths. What counts is where the path ends up, not
  // whether it contains "..": sub\..\a.txt resolves back into the folder and is served.
  EXPECT_EQ(Find("image.int/../secret.txt", 3), "(none)");
  EXPECT_EQ(Find("image.int/..\\secret.txt", 3), "(none)");
  EXPECT_EQ(Find((std::string("image.int/") + dir_.Join("secret.txt")).c_str(), 3), "(none)");
  EXPECT_EQ(Find("image.int/sub\\..\\a.txt", 3), "dir-a") << "'..' that stays inside is harmless";
  EXPECT_EQ(Find("secret.txt", 1), "secret") << "disk-only names are taken as they are";
}

TEST_F(FileManagerTest, PatchArchivesWinInEveryModeLargestNumberFirst) {
  MountGame();
  // The numbers read from these names are 1, 12, 7, 5 and 5, and they compare as numbers: 12 beats
  // 7, though as text "7x" would sort after "12". "updates.INT" has no digit after "update" and is
  // not mounted, which leaves the five counted below.
  Archive("update01.INT", {{"A.TXT", "patch01"}, {"ONLY1.TXT", "p1"}});
  Archive("Update12.int", {{"a.txt", "patch12"}});
  Archive("update7x.INT", {{"A.TXT", "patch7"}, {"ONLY1.TXT", "p7"}});
  Archive("update5a.INT", {{"FIVE.TXT", "5a"}});
  Archive("update5b.INT", {{"FIVE.TXT", "5b"}});
  Archive("updates.INT", {{"A.TXT", "not a patch name"}});
  EXPECT_EQ(manager_.MountPatchArchives(""), 5);
  // Patches are searched before the mode or the mount part is considered. Even mode 1 and the
  // unknown mount "nowhere" get patch12, while a name that no patch holds falls through to the
  // normal search.
  for (uint32_t mode = 1; mode <= 4; ++mode) {
    for (const char* name : {"image.int/a.txt", "a.txt", "scene.int/A.TXT", "nowhere/a.txt"}) {
      EXPECT_EQ(Find(name, mode), "patch12") << name << " mode " << mode;
    }
    EXPECT_EQ(Find("only1.txt", mode), "p7");
    EXPECT_EQ(Find("five.txt", mode), "5a") << "equal numbers keep the folder's order";
  }
  EXPECT_EQ(Find("image.int/b.txt", 4), "arc-b");

  struct Number {
    const char* name;
    uint32_t number;
  };
  // The number is the run of digits straight after "update" and ends at the first other character,
  // so "7x" gives 7; no digits at all give 0.
  for (const Number& n : {Number{"update7x.INT", 7}, Number{"update12.INT", 12}, Number{"updateab.INT", 0},
                          Number{"update", 0}, Number{"update9", 9}}) {
    EXPECT_EQ(qnFileManager::PatchNumberOf(n.name), n.number) << n.name;
  }
  EXPECT_EQ(manager_.MountPatch("missing.INT", 3), nullptr);
}

TEST_F(FileManagerTest, ListArchivesMountEachLineAndSearchItsEntries) {
  Archive("one.int", {{"X.TXT", "one-x"}, {"ONE.DAT", "1"}});
  Archive("two.int", {{"X.TXT", "two-x"}, {"Y.TXT", "two-y"}});
  dir_.WriteFile("dir1/y.txt", "dir1-y");
  std::string long_folder(64, 'f');
  // The part before '/' is the override folder and the part after it the archive, which is itself
  // looked for in the game folder: one.int lies there, not in dir1. Line ends are mixed, and the
  // last line has none, to show that each form is accepted.
  dir_.WriteFile("game.lst", "dir1/one.int\r\nno slash here\n" + long_folder + "/two.int\r\nnodir/two.int");
  int32_t slot = manager_.Mount("game.lst", "txt", nullptr, nullptr);
  ASSERT_EQ(slot, 0);
  // The list takes slot 0; its entries follow (the line without '/' fails and keeps its slot).
  EXPECT_EQ(manager_.FirstFreeSlot(), 4);
  // Both archives hold X.TXT and the earlier line wins. Y.TXT is only in two.int, so the
  // archive-only mode reaches that one, whereas the modes that use folders stop at dir1, which
  // belongs to the first line.
  EXPECT_EQ(Find("game.lst/x.txt", 2), "one-x");
  EXPECT_EQ(Find("GAME.LST/y.txt", 2), "two-y");
  EXPECT_EQ(Find("game.lst/y.txt", 3), "dir1-y");
  EXPECT_EQ(Find("game.lst/y.txt", 4), "dir1-y") << "one.int has no y: its folder comes next";
  EXPECT_EQ(Find("game.lst/none.txt", 3), "(none)");
  std::unique_ptr<qnNameSet> names(manager_.ListFiles("game.lst", "txt"));
  // The names of all listed folders and archives are merged. ONE.DAT is left out by the extension
  // filter, and Y.TXT and y.txt both stay because the set tells case apart.
  EXPECT_EQ(*names, (qnNameSet{"X.TXT", "Y.TXT", "y.txt"}));
  EXPECT_EQ(manager_.Mount("missing.lst", "txt", nullptr, nullptr), -1);
}

// The folders and archives a list archive names are names of the game
// folder, as startup.xml's are: one that is absolute or climbs out is
// refused at the mount, told once, and nothing outside is opened or listed,
// not even by a search that tries every category's folder.
TEST(FileManagerNames, AListArchivesNamesThatLeaveTheGameFolderAreRefused) {
  qvrtest::TempDir dir;
  std::string out_folder = dir.Join("out");
  // A '/' separates folder and archive in a list line, so the absolute path is written with
  // backslashes to stay in one piece as the folder part.
  for (char& c : out_folder) {
    if (c == '/') c = '\\';
  }
  dir.WriteFile("out/y.txt", "outside");
  qvrauthor::ArchiveWriter outside_archive;
  outside_archive.Add("Y.TXT", "outside");
  outside_archive.WriteTo(dir.Join("out/x.int"));
  qvrauthor::ArchiveWriter inside_archive;
  inside_archive.Add("ONE.TXT", "one");
  inside_archive.WriteTo(dir.Join("game/one.int"));
  // Three ways out: a relative folder that climbs, an absolute folder, and an archive name that
  // climbs from a folder which is itself inside.
  dir.WriteFile("game/game.lst", "..\\out/one.int\n" + out_folder + "/one.int\ndir1/..\\out\\x.int\n");
  std::filesystem::create_directories(dir.Join("game/dir1"));
  // The watch starts after the outside files are written, so it records what the manager does and
  // not the test's own set-up.
  qvrtest::FolderTouches touches(dir.Join("out"));
  ASSERT_TRUE(touches.ok());
  qvrtest::WorkingFolder working;
  working.Enter(dir.Join("game"));
  qnFileManager manager;
  // Capturing covers the mount, the lookups and the listing together, so a refusal repeated by any
  // of them would show up as a second line.
  testing::internal::CaptureStderr();
  EXPECT_EQ(manager.Mount("game.lst", "txt", nullptr, nullptr), 0);
  // Without a mount part this mode tries every slot's folder, the widest search there is. It would
  // find out/y.txt if a refused folder had been kept.
  std::unique_ptr<qnFileBase> found(manager.Lookup("y.txt", kOpenModeFolderFirst));
  std::unique_ptr<qnFileBase> listed_one(manager.Lookup("game.lst/one.txt", kOpenModeArchiveOnly));
  std::unique_ptr<qnNameSet> names(manager.ListFiles("game.lst", "txt"));
  const std::string log = testing::internal::GetCapturedStderr();
  working.Leave();
  EXPECT_EQ(found, nullptr);
  EXPECT_NE(listed_one, nullptr) << "the archives inside mount";
  EXPECT_EQ(*names, qnNameSet{"ONE.TXT"});
  for (const std::string& line :
       std::vector<std::string>{"qvr: folder \"..\\out\" of the archive \"one.int\" refused: it climbs out",
                                "qvr: folder \"" + out_folder + "\" of the archive \"one.int\" refused: it is outside",
                                "qvr: archive \"..\\out\\x.int\" refused: it climbs out"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The first and the last place where the line is found are the same only if it occurs exactly
    // once.
    EXPECT_EQ(log.find(line), log.rfind(line)) << "told once: " << line;
  }
  EXPECT_EQ(touches.Take(), std::vector<std::string>{});
}

// A FIFO put where an archive or a game file should be is refused at once:
// nothing waits for a writer that never comes.
TEST_F(FileManagerTest, FifosInPlaceOfArchivesAndFilesAreRefusedWithoutWaiting) {
  MountGame();
  ASSERT_TRUE(qvrtest::MakeFifo(dir_.Join("pipe.int")));
  std::filesystem::create_directory(dir_.Join("PipeDir"));
  ASSERT_TRUE(qvrtest::MakeFifo(dir_.Join("PipeDir/p.txt")));
  ASSERT_TRUE(qvrtest::MakeFifo(dir_.Join("loose.txt")));
  const std::vector<std::string> fifos = {dir_.Join("pipe.int"), dir_.Join("PipeDir/p.txt"), dir_.Join("loose.txt")};
  int32_t mounted = 0;
  std::string folder_entry, loose, whole_file;
  // The results are stored in outer variables and checked after the run, so the probe contains
  // nothing but the opens that might wait.
  EXPECT_TRUE(qvrtest::RunWithoutAPeer(fifos, [&] {
    mounted = manager_.Mount("pipe.int", "txt", "pipedir", nullptr);
    folder_entry = Find("pipe.int/p.txt", 3);
    loose = Find("loose.txt", 1);
    char buffer[8];
    whole_file = std::to_string(ReadWholeFile(1, "loose.txt", buffer, sizeof buffer));
  }));
  // A refused FIFO looks just like a missing file to the caller: -1 from the mount, null from the
  // lookup, 0 bytes from the read.
  EXPECT_EQ(mounted, -1);
  EXPECT_EQ(folder_entry, "(none)");
  EXPECT_EQ(loose, "(none)");
  EXPECT_EQ(whole_file, "0");
}

TEST_F(FileManagerTest, MountUsesTheAlternateFolderAndFailedMountsKeepTheirSlot) {
  Archive("disc/movie.int", {{"M.TXT", "m"}});
  EXPECT_EQ(manager_.Mount("nothing.int", "txt", nullptr, nullptr), -1);
  // The failed mount used up slot 0, so later archives keep the number of their place in the order
  // of mounting. The next one gets 1.
  EXPECT_EQ(manager_.FirstFreeSlot(), 1);
  EXPECT_EQ(manager_.Mount("movie.int", "txt", nullptr, "disc"), 1);
  // The alternate folder may end in a backslash or not. Mounting the same archive again is allowed
  // and takes a slot of its own.
  EXPECT_EQ(manager_.Mount("movie.int", "txt", nullptr, "disc\\"), 2);
  EXPECT_EQ(Find("movie.int/m.txt", 2), "m");
  // Failed mounts fill the table too. Once every slot is used, even an archive that mounted before
  // is refused with -1.
  for (int i = 3; i < kFileManagerSlotCount; ++i) manager_.Mount("nothing.int", "txt", nullptr, nullptr);
  EXPECT_EQ(manager_.FirstFreeSlot(), -1);
  EXPECT_EQ(manager_.Mount("movie.int", "txt", nullptr, "disc"), -1);
}

// A name the search does not find is blamed on the archive that kept it
// away: one cut short before the file's bytes, one that did not open
// (damaged), one that is not there; a name no archive ever held blames none.
TEST_F(FileManagerTest, AFileKeptAwayIsBlamedOnItsArchive) {
  using Kind = qnArchiveFault::Kind;
  Archive("whole.int", {{"A.TXT", "a"}});
  qvrauthor::ArchiveWriter cut;
  cut.Add("A.TXT", "a");
  cut.Add({"B.TXT", "b", 1000u, {}, false});  // its bytes lie past the end
  // This archive mounts normally, because its directory can be read; the fault shows only when
  // B.TXT is asked for.
  cut.WriteTo(dir_.Join("cut.int"));
  dir_.WriteFile("broken.int", "\x05");
  dir_.WriteFile("disc/other.int", "\x05");
  qvrauthor::ArchiveWriter patch;
  patch.Add({"P.TXT", "p", 1000u, {}, false});
  patch.WriteTo(dir_.Join("update01.INT"));
  // An empty part before '/' means that the archive has no override folder. listed.int does not
  // exist, yet the list itself still mounts.
  dir_.WriteFile("game.lst", "/whole.int\r\n/listed.int\r\n");
  ASSERT_EQ(manager_.Mount("whole.int", "txt", nullptr, nullptr), 0);
  ASSERT_EQ(manager_.Mount("cut.int", "txt", nullptr, nullptr), 1);
  EXPECT_EQ(manager_.Mount("broken.int", "txt", nullptr, nullptr), -1);
  EXPECT_EQ(manager_.Mount("gone.int", "txt", nullptr, nullptr), -1);
  EXPECT_EQ(manager_.Mount("other.int", "txt", nullptr, "disc"), -1);
  ASSERT_GE(manager_.Mount("game.lst", "txt", nullptr, nullptr), 0);
  ASSERT_EQ(manager_.MountPatchArchives(""), 1);
  struct Case {
    const char* name;
    Kind kind;
    const char* archive;
  };
  // Blame needs evidence. b.txt without a mount part is blamed because the directory of cut.int
  // lists it, while none.txt is listed nowhere and names no mount, so it blames nothing. If the
  // mount named by the caller did not open, that alone is enough.
  const Case cases[] = {
      {"cut.int/b.txt", Kind::kEntryCutShort, "cut.int"},
      {"CUT.INT/B.TXT", Kind::kEntryCutShort, "cut.int"},
      {"b.txt", Kind::kEntryCutShort, "cut.int"},
      {"broken.int/a.txt", Kind::kArchiveDamaged, "broken.int"},
      {"gone.int/a.txt", Kind::kArchiveMissing, "gone.int"},
      {"other.int/a.txt", Kind::kArchiveDamaged, "other.int"},  // missing here, damaged on the disc
      {"whole.int/p.txt", Kind::kEntryCutShort, "update01.INT"},
      {"game.lst/x.txt", Kind::kArchiveMissing, "listed.int"},
      {"whole.int/none.txt", Kind::kNone, ""},
      {"cut.int/none.txt", Kind::kNone, ""},
      {"none.txt", Kind::kNone, ""},  // it may have been in any archive that did not open
  };
  for (const Case& c : cases) {
    // The miss is checked first, since a fault only explains a lookup that failed.
    EXPECT_EQ(Find(c.name, 3), "(none)") << c.name;
    const qnArchiveFault fault = manager_.FindArchiveFault(c.name);
    EXPECT_EQ(fault.kind, c.kind) << c.name;
    EXPECT_EQ(fault.archive, c.archive) << c.name;
  }
}

TEST_F(FileManagerTest, ListFilesMergesFolderAndArchiveNames) {
  MountGame();
  std::unique_ptr<qnNameSet> names(manager_.ListFiles("Image.int", "TXT"));
  // The extension filter and the mount name ignore case, but the names come back as they are
  // stored, so A.TXT and a.txt both appear. The name from disk has been turned into Shift_JIS.
  EXPECT_EQ(*names, (qnNameSet{"A.TXT", "B.TXT", "C.TXT", "a.txt", "\x95\x5c.txt"}));
  std::unique_ptr<qnNameSet> all(manager_.ListFiles("scene.int", nullptr));
  // A null extension lists everything, including the __key__.dat entry of an enciphered archive.
  // c.txt is there because a mount without a folder uses the game folder.
  EXPECT_TRUE(all->count("S.TXT") && all->count("c.txt") && all->count("__key__.dat"));
  // An unknown mount gives an empty set rather than null, so callers may read the result without a
  // check.
  std::unique_ptr<qnNameSet> none(manager_.ListFiles("nothing.int", nullptr));
  EXPECT_TRUE(none->empty());
  std::unique_ptr<qnNameSet> first(manager_.ListFiles("", "txt"));
  EXPECT_TRUE(first->count("a.txt") && first->count("A.TXT"));
}

TEST_F(FileManagerTest, OpenFileCopiesIntoMemoryOnlyWithBothBits) {
  MountGame();
  // Bits 0x100 and 0x10 together ask for a copy in memory, and the low bits remain the search
  // mode. With 0x10 alone the file is read straight from the archive, as the type checked next
  // shows.
  std::unique_ptr<qnFileBase> copy(manager_.OpenFile(0x110 | 4, "image.int/a.txt"));
  ASSERT_NE(dynamic_cast<qnMemFile*>(copy.get()), nullptr);
  EXPECT_EQ(copy->GetSize(), 5);
  std::unique_ptr<qnFileBase> direct(manager_.OpenFile(0x10 | 4, "image.int/a.txt"));
  EXPECT_NE(dynamic_cast<qnBigFile*>(direct.get()), nullptr);
  // 0x20 creates a file for writing but does not make folders for it.
  std::unique_ptr<qnFileBase> created(manager_.OpenFile(0x20, "out\\new.bin"));
  EXPECT_EQ(created, nullptr) << "the folder does not exist";
  std::unique_ptr<qnFileBase> made(manager_.OpenFile(0x20, "new.bin"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Write("abc", 3), 3);
  EXPECT_EQ(manager_.OpenFile(3, nullptr), nullptr);
}

TEST_F(FileManagerTest, ReadWholeFileNeverWritesPastItsCapacity) {
  MountGame();
  // A null buffer with capacity 0 asks for the size alone. Callers ask first and read afterwards,
  // and the file may change in between.
  EXPECT_EQ(ReadWholeFile(3, "image.int/b.txt", nullptr, 0), 5);
  dir_.WriteFile("grow.txt", "12345");
  int32_t size = ReadWholeFile(1, "grow.txt", nullptr, 0);
  ASSERT_EQ(size, 5);
  dir_.WriteFile("grow.txt", "1234567890");  // grew since the size was asked
  char buffer[6] = {};
  // The file now holds 10 bytes but the capacity is 5, so 5 are copied and 5 is returned. The
  // sixth byte of the zeroed buffer stays 0 and ends the string.
  EXPECT_EQ(ReadWholeFile(1, "grow.txt", buffer, 5), 5);
  EXPECT_EQ(std::string(buffer), "12345");
  EXPECT_EQ(ReadWholeFile(0x13, "image.int/b.txt", nullptr, 0), 5) << "0x10 is dropped";
  EXPECT_EQ(ReadWholeFile(3, "missing", buffer, 5), 0);
  EXPECT_EQ(ResourceFileExists("image.int/c.txt"), 1);
  EXPECT_EQ(ResourceFileExists("image.int/zzz.txt"), 0);
}

// A whole file into a shared block: the block holds exactly the file, and
// a missing, empty or too large file leaves it empty (an earlier block is
// dropped, not kept).
TEST_F(FileManagerTest, ReadWholeFileIntoHoldsTheFileOrNothing) {
  MountGame();
  dir_.WriteFile("empty.txt", "");
  qnSharedBufferRef block;
  // The limit is inclusive: a file of 5 bytes passes with a maximum of 5 and is refused with 4,
  // the first row below.
  ASSERT_TRUE(ReadWholeFileInto(3, "image.int/b.txt", 5, block));
  ASSERT_EQ(block.size, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data), block.size), "arc-b");
  struct Case {
    const char* name;
    uint64_t max_bytes;
  };
  const Case refused[] = {{"image.int/b.txt", 4}, {"missing", 100}, {"empty.txt", 100}, {nullptr, 100}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    // The block is filled again before each refusal. Otherwise an empty block would not show that
    // the failed read had dropped the old contents.
    ASSERT_TRUE(ReadWholeFileInto(3, "image.int/b.txt", 5, block));
    EXPECT_FALSE(ReadWholeFileInto(3, c.name, c.max_bytes, block));
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.size, 0u);
  }
  block.Release();
}

TEST_F(FileManagerTest, ResolveResourcePathAddsMountAndExtension) {
  config_.Set(3, "image.int", "hg3", "image");
  // This category has an extension but no mount, so its paths get no "mount/" in front: "track"
  // becomes "track.ogg".
  config_.Set(4, "", "ogg", "bgm");
  struct Case {
    const char* file;
    const char* category;
    const char* expected;  // null: fails
  };
  // A name with a folder part is passed through before the category is looked up, which is why
  // "sub\x" succeeds with the unknown category "none" while "bg01" fails with "missing". Otherwise
  // the mount goes in front, and the extension is added only if the name has none.
  const Case cases[] = {
      {"bg01", "IMAGE", "image.int/bg01.hg3"},
      {"bg01.png", "image", "image.int/bg01.png"},
      {"track", "bgm", "track.ogg"},
      {"sub\\x", "none", "sub\\x"},  // a folder part keeps the name
      {"a/b", "image", "a/b"},
      {"\x83\x5c", "image", "image.int/\x83\x5c.hg3"},  // "ソ": its 0x5C is no separator
      {"bg01", "missing", nullptr},
  };
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(ResolveResourcePath(c.file, c.category, out, sizeof(out)), c.expected ? 1 : 0) << c.file;
    if (c.expected) {
      EXPECT_STREQ(out, c.expected);
    }
  }
  char tiny[8];
  // The result "image.int/bg01.hg3" takes 19 bytes with its ending null, so a buffer of 8 must
  // give a failure and not a shortened path.
  EXPECT_EQ(ResolveResourcePath("bg01", "image", tiny, sizeof(tiny)), 0) << "does not fit";
}

TEST(FileManagerSettingsTest, WithoutAConfigTheProcessSettingsGiveGameCodeAndCategories) {
  qvrtest::TempDir dir;
  dir.WriteFile("game/startup.xml", qvrtest::SettingsXml({{"APP/v_code", "FROMXML"},
                                                          {"INT/int02/int", "image.int"},
                                                          {"INT/int02/ext", "hg3"},
                                                          {"INT/int02/name", "image"}}));
  qvrauthor::ArchiveWriter w;
  // The archive is enciphered with the code that startup.xml gives. The entry can be found only if
  // the manager, which has no config set, takes its game code from the process settings.
  w.SetEnciphered(31, "FROMXML");
  w.Add("BG.HG3", "picture");
  w.WriteTo(dir.Join("game/image.int"));
  const qnConfigEnvironment env = qvrtest::ConfigEnvironmentIn(dir, dir.Join("game"));
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(env.current_folder);
  CreateSystemConfig(env);
  {
    // The manager lives in an inner block so that it is gone before the settings it reads from are
    // destroyed.
    qnFileManager manager;
    char path[64];
    ASSERT_EQ(ResolveResourcePath("bg", "IMAGE", path, sizeof(path)), 1);
    EXPECT_STREQ(path, "image.int/bg.hg3");
    ASSERT_EQ(manager.Mount("image.int", "hg3", nullptr, nullptr), 0);
    std::unique_ptr<qnFileBase> f(manager.Lookup(path, kOpenModeArchiveOnly));
    EXPECT_NE(f, nullptr) << "names restored with the game code of startup.xml";
  }
  DestroySystemConfig();
  std::filesystem::current_path(previous);
}

}  // namespace
