// The seen-image natives (419-423, 458, 459) called from scripts.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/file_manager.h"
#include "core/handle_table.h"
#include "tests/script/library_natives_fixture.h"
#include "tests/support/native_call_lines.h"
#include "tests/support/seen_table_writer.h"
#include "tests/support/table_file_resolver.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks which pictures count as seen after scripts mark them one at a time or by a whole entry of
// a loaded file. Each script creates its table with 419 and passes the handle back as G4; 422
// marks a picture and 423 asks about one. The fixture works inside the game folder of a temporary
// directory, so relative names are found there.
class SeenImageNatives : public qvrtest::LibraryNatives {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.Join("game/cg"));
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.Join("game"));
    qn::SetScriptResourceResolver(qvrtest::ResolveTableFilesForTests);
  }
  // This runs before the members are destroyed, so the process has already left the temporary
  // directory when dir goes away.
  void TearDown() override { std::filesystem::current_path(previous_); }

  // Builds the script lines for one native call; store is the address that receives its result.
  static std::string SeenCall(uint32_t native, std::vector<std::string> words, uint32_t store = 0) {
    return qvrtest::NativeCallLines(native, words, store);
  }

  qvrtest::TempDir dir;
  qnFileManager manager;

 private:
  std::filesystem::path previous_;
};

TEST_F(SeenImageNatives, EveryNumberOfTheFamilyIsBuilt) {
  for (uint32_t n : {419u, 420u, 421u, 422u, 423u, 458u, 459u}) EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(SeenImageNatives, ALargeVariantAlsoMarksItsNormalPicture) {
  const uint32_t live_before = qn::HandleTable::Global().Count();
  // Only "ev01l,a,1" is marked at first, and "ev01,a,1" then reads as seen because an l after a
  // digit names the large variant. The last two questions both give 0 for different reasons: one
  // follows the clearing by 421, the other the destruction by 420.
  RunBody(SeenCall(419, {}, 4) + SeenCall(423, {"G4", "s:100"}, 8) + SeenCall(422, {"G4", "s:100"}) +
              SeenCall(423, {"G4", "s:100"}, 12) + SeenCall(423, {"G4", "s:200"}, 16) +
              SeenCall(423, {"G4", "s:300"}, 20) + SeenCall(422, {"G4", "s:400"}) + SeenCall(423, {"G4", "s:400"}, 24) +
              SeenCall(423, {"G4", "s:500"}, 28) + SeenCall(423, {"0", "s:100"}, 32) + SeenCall(422, {"G4", "s:600"}) +
              SeenCall(421, {"G4"}) + SeenCall(423, {"G4", "s:100"}, 36) + SeenCall(420, {"G4"}) +
              SeenCall(423, {"G4", "s:100"}, 40),
          {{100, "ev01l,a,1"}, {200, "ev01,a,1"}, {300, "ev01,a"}, {400, "evl,a"}, {500, "ev,a"}, {600, ",,"}});
  EXPECT_NE(Word(4), 0u);
  EXPECT_EQ(Word(8), 0u);  // never marked
  EXPECT_EQ(Word(12), 1u);
  EXPECT_EQ(Word(16), 1u);  // ev01_a with the same code
  EXPECT_EQ(Word(20), 0u);  // but not without it
  EXPECT_EQ(Word(24), 1u);
  EXPECT_EQ(Word(28), 0u);  // no digit before the l: marked alone
  EXPECT_EQ(Word(32), 0u);
  EXPECT_EQ(Word(36), 0u);  // cleared
  EXPECT_EQ(Word(40), 0u);  // destroyed
  EXPECT_EQ(qn::HandleTable::Global().Count(), live_before);
}

TEST_F(SeenImageNatives, AnEntryOfTheLoadedBlobIsMarkedWhole) {
  // Group 7 holds two entries. Marking Scene1 must mark both of its pictures and leave the one in
  // scene2 alone.
  dir.WriteFile("game/cg/gallery.dat",
                qvrtest::SeenBlob({{7, {{"Scene1", {"ev10,a,1", "ev11"}}, {"scene2", {"ev12,b"}}}}}));
  // The missing file is loaded after the good one, so the marks below also show that a failed load
  // keeps the earlier entries.
  RunBody(SeenCall(419, {}, 4) + SeenCall(458, {"G4", "s:100"}) + SeenCall(458, {"G4", "s:120"}) +
              SeenCall(459, {"G4", "7", "s:200"}) + SeenCall(459, {"G4", "8", "s:220"}) +
              SeenCall(423, {"G4", "s:300"}, 8) + SeenCall(423, {"G4", "s:320"}, 12) +
              SeenCall(423, {"G4", "s:340"}, 16) + SeenCall(423, {"G4", "s:360"}, 20),
          {{100, "cg\\gallery.dat"},
           {120, "cg\\missing.dat"},  // changes nothing
           {200, "SCENE1"},
           {220, "scene2"},  // in group 7, not 8
           {300, "ev10,a,1"},
           {320, "ev11"},
           {340, "ev12,b"},
           {360, "ev10,a"}});
  // "SCENE1" finds "Scene1", so entry names ignore case.
  EXPECT_EQ(Word(8), 1u);
  EXPECT_EQ(Word(12), 1u);
  EXPECT_EQ(Word(16), 0u);
  // The codes must match in full: "ev10,a" is not "ev10,a,1".
  EXPECT_EQ(Word(20), 0u);
}

}  // namespace
