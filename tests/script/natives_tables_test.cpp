// The table natives (405-416, 594-597), called by scripts in a game folder
// the test writes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/file_manager.h"
#include "core/handle_table.h"
#include "tests/script/library_natives_fixture.h"
#include "tests/support/native_call_lines.h"
#include "tests/support/table_file_resolver.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs scripts that call the table natives on small files and checks what they leave in script
// memory. A test writes its files under the game folder, joins TableCall lines into one body and
// hands it to RunBody with the texts to place at given addresses. An opening call stores its
// handle in a global such as G4, and later calls read it from there, so the order of the lines
// matters. Word and Text read the results back once the body has run.
class TableNatives : public qvrtest::LibraryNatives {
 protected:
  // The scripts name files by relative paths, so the game folder must exist and be the working
  // folder before a body runs. The old folder is kept first, for TearDown.
  void SetUp() override {
    game = dir.Join("game");
    std::filesystem::create_directories(game + "/data");
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(game);
    qn::SetScriptResourceResolver(qvrtest::ResolveTableFilesForTests);
  }
  // Goes back while `dir` still exists, as the fixture's members are destroyed only after this.
  void TearDown() override { std::filesystem::current_path(previous_); }

  // The lines of a call of the native with words ("G4" reads a global),
  // storing its result at G`store`.
  static std::string TableCall(uint32_t native, std::vector<std::string> words, uint32_t store = 0) {
    return qvrtest::NativeCallLines(native, words, store);
  }

  qvrtest::TempDir dir;
  std::string game;
  qnFileManager manager;

 private:
  std::filesystem::path previous_;
};

TEST_F(TableNatives, EveryNumberOfTheFamilyIsBuilt) {
  // The two ranges hold 12 + 4 = 16 numbers, the count the native table's test expects for
  // kTables.
  for (uint32_t n = 405; n <= 416; ++n) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
  for (uint32_t n = 594; n <= 597; ++n) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(TableNatives, NameGridCells) {
  // A 4-byte count, then two rows of 128 bytes, each with four cells of 32 bytes. Row 1, cell 3
  // thus starts at 4 + 128 + 96 = 228.
  std::string grid(4 + 128 * 2, '\0');
  const int32_t stated = 1000;  // more rows than the file holds
  std::memcpy(grid.data(), &stated, 4);
  std::memcpy(&grid[4 + 32 * 1], "ev02", 4);
  std::memcpy(&grid[4 + 128 + 32 * 3], "ev13", 4);
  dir.WriteFile("game/data/grid.fes", grid);
  const uint32_t live_before = qn::HandleTable::Global().Count();
  // Row 2 is below the stated 1000 but past the two rows in the file, so it must answer 0, as must
  // cells 4 and -1, the empty cell 0 and handle 0. The last 415 comes after 413 has freed the
  // grid.
  RunBody(TableCall(412, {"s:100"}, 4) + TableCall(414, {"G4"}, 8) +  //
              TableCall(415, {"G4", "0", "1"}, 12) + TableCall(415, {"G4", "0", "0"}, 16) +
              TableCall(415, {"G4", "0", "4"}, 20) + TableCall(415, {"G4", "0", "s:-1"}, 24) +
              TableCall(415, {"G4", "2", "0"}, 28) + TableCall(416, {"G4", "1", "3", "s:600"}, 32) +
              TableCall(416, {"G4", "999", "3", "s:700"}, 36) + TableCall(415, {"0", "0", "1"}, 40) +
              TableCall(413, {"G4"}) + TableCall(415, {"G4", "0", "1"}, 44),
          {{100, "data\\grid.fes"}, {700, "same"}});
  EXPECT_NE(Word(4), 0u);
  EXPECT_EQ(Word(8), 1000u);  // the first word as the file gives it
  EXPECT_EQ(Word(12), 1u);
  for (uint32_t at : {16u, 20u, 24u, 28u, 36u, 40u, 44u}) EXPECT_EQ(Word(at), 0u) << at;
  EXPECT_EQ(Word(32), 1u);
  EXPECT_EQ(Text(600), "ev13");
  EXPECT_EQ(Text(700), "same");
  // The count is back where it began, so 413 released what 412 had registered.
  EXPECT_EQ(qn::HandleTable::Global().Count(), live_before);
  // A missing or empty file, or one too short for the count, gives no grid.
  dir.WriteFile("game/data/empty.fes", "");
  dir.WriteFile("game/data/short.fes", "ab");
  RunBody(TableCall(412, {"s:100"}, 4) + TableCall(412, {"s:200"}, 8) + TableCall(412, {"s:300"}, 12),
          {{100, "data\\missing.fes"}, {200, "data\\empty.fes"}, {300, "data\\short.fes"}});
  EXPECT_EQ(Word(4), 0u);
  EXPECT_EQ(Word(8), 0u);
  EXPECT_EQ(Word(12), 0u);
}

TEST_F(TableNatives, CharacterTableQueries) {
  std::string bytes(86400, '\0');
  const int32_t one = 1, two = 2;
  std::memcpy(&bytes[0], &one, 4);
  std::memcpy(&bytes[4], "miko", 4);
  std::memcpy(&bytes[20], &two, 4);
  // Entry 1 of the 16-byte entries that start at 24. The count of 2 at offset 20 makes entry 2 the
  // first one out of range, which the second 411 call asks for.
  std::memcpy(&bytes[24 + 16], "a00d", 4);
  std::memcpy(&bytes[280], &one, 4);
  std::memcpy(&bytes[284], "0b", 2);
  dir.WriteFile("game/data/chars.fes", bytes);
  // One byte short of 86400: opening it still gives a handle, but the queries on it answer 0.
  dir.WriteFile("game/data/short.fes", bytes.substr(1));
  RunBody(TableCall(405, {"s:100"}, 4) + TableCall(407, {"G4"}, 8) + TableCall(408, {"G4", "0"}, 12) +
              TableCall(409, {"G4", "0", "0"}, 16) + TableCall(410, {"G4", "0", "0"}, 20) +
              TableCall(409, {"G4", "20", "0"}, 24) + TableCall(410, {"G4", "0", "s:-1"}, 28) +
              TableCall(411, {"G4", "0", "0", "1", "0", "s:600"}, 32) +
              TableCall(411, {"G4", "0", "0", "2", "0", "s:700"}, 36) +  //
              TableCall(405, {"s:200"}, 40) + TableCall(408, {"G40", "0"}, 44) + TableCall(407, {"G40"}, 48) +
              TableCall(406, {"G4"}) + TableCall(406, {"G40"}) + TableCall(408, {"G4", "0"}, 52),
          {{100, "data\\chars.fes"}, {200, "data\\short.fes"}, {700, "kept"}});
  EXPECT_NE(Word(4), 0u);
  EXPECT_EQ(Word(8), 1u);
  EXPECT_EQ(Word(12), 1u);
  EXPECT_EQ(Word(16), 2u);
  EXPECT_EQ(Word(20), 1u);
  EXPECT_EQ(Word(24), 0u);
  EXPECT_EQ(Word(28), 0u);
  EXPECT_EQ(Word(32), 1u);
  // "a00d" and "0b" are merged by position: a stays against 0, 0 gives way to b, and the last two
  // have no partner and stay 0 and d.
  EXPECT_EQ(Text(600), "miko,a,b,0,d");
  EXPECT_EQ(Word(36), 0u);
  // A failed 411 leaves the target text untouched.
  EXPECT_EQ(Text(700), "kept");
  EXPECT_NE(Word(40), 0u);  // a handle even for a file of another size
  EXPECT_EQ(Word(44), 0u);
  EXPECT_EQ(Word(48), 0u);
  EXPECT_EQ(Word(52), 0u);  // freed
}

TEST_F(TableNatives, GroupedTableValues) {
  dir.WriteFile("game/data/bg.txt", "a\n#Day(100, 90, 80)\nB\n");
  dir.WriteFile("game/data/plain.txt", "solo\n");
  // 597 looks up a member and 596 a group name, both ignoring case: "b" finds B under #Day, and
  // "DAY" finds the group itself. Each writes the three numbers to the addresses given.
  RunBody(TableCall(594, {"s:100"}, 4) + TableCall(597, {"G4", "s:200", "s:40", "s:44", "s:48"}, 8) +
              TableCall(596, {"G4", "s:210", "s:52", "s:56", "s:60"}, 12) +
              TableCall(597, {"G4", "s:220", "s:64", "s:68", "s:72"}, 16) + TableCall(595, {"G4"}) +
              TableCall(596, {"G4", "s:210", "s:64", "s:68", "s:72"}, 20) +  //
              TableCall(594, {"s:300"}, 24) + TableCall(597, {"G24", "s:340", "s:76", "s:80", "s:84"}, 28),
          {{100, "data\\BG.txt"}, {200, "b"}, {210, "DAY"}, {220, "zz"}, {300, "data\\plain.txt"}, {340, "SOLO"}});
  EXPECT_NE(Word(4), 0u);
  EXPECT_EQ(Word(8), 1u);
  EXPECT_EQ(Word(40), 100u);
  EXPECT_EQ(Word(44), 90u);
  EXPECT_EQ(Word(48), 80u);
  EXPECT_EQ(Word(12), 1u);
  EXPECT_EQ(Word(60), 80u);
  // "zz" is in no group.
  EXPECT_EQ(Word(16), 0u);
  EXPECT_EQ(Word(20), 0u);  // deleted
  EXPECT_EQ(Word(28), 1u);
  EXPECT_EQ(Word(76), 100u);  // no header: __UNKNOWN__ 100, 100, 100
  EXPECT_EQ(Word(80), 100u);
  EXPECT_EQ(Word(84), 100u);
}

TEST_F(TableNatives, AGroupedTableOutsideTheGameFolderIsRefused) {
  // The file exists one level above the game folder and is well formed, so the 0 for it comes from
  // where it lies, not from its content.
  dir.WriteFile("secret.txt", "#g(1,2,3)\nm\n");
  testing::internal::CaptureStderr();
  RunBody(TableCall(594, {"s:100"}, 4) + TableCall(594, {"s:200"}, 8), {{100, "..\\secret.txt"}, {200, "missing.txt"}});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
  EXPECT_EQ(Word(4), 0u);
  EXPECT_EQ(Word(8), 0u);
}

}  // namespace
