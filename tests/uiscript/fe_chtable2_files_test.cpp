// The CHTABLE2 loaders: a data tree read from a file of the game, and the
// layered-image name composed from it.
#include "uiscript/fe_chtable2_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/archive_writer.h"
#include "core/file_manager.h"
#include "script/data_tree.h"
#include "tests/support/data_tree_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_folder.h"

namespace {

using qvrtest::SerializeTree;
using qvrtest::TreeInt;
using qvrtest::TreeOption;

// Entry (1, 2) with slots 0 and 1; slot 0 has options 5 and 6, slot 1 option 5.
std::string PartTree() {
  return SerializeTree({{TreeInt(1),
                         {{TreeInt(2),
                           {{TreeInt(0), {{TreeOption(5, "@", "@@1"), {}}, {TreeOption(6, "girl", "ab@"), {}}}},
                            {TreeInt(1), {{TreeOption(5, "other", "@x@@@z"), {}}}}}}}}});
}

// Each test runs in a game folder of its own, as the engine runs in its game's.
class FeChTable2Files : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = dir_.Join("game");
    game_folder_.Enter(game_);
  }
  void TearDown() override { game_folder_.Leave(); }

  qvrtest::TempDir dir_;
  std::string game_;
  qnFileManager manager_;

 private:
  qvrtest::WorkingFolder game_folder_;
};

TEST_F(FeChTable2Files, ReadsTheTreeFromAFileOfTheGame) {
  dir_.WriteFile("game/data/chara.dat", PartTree());
  qnDataTree tree;
  ASSERT_EQ(qn::fe::LoadChTable2Tree(&tree, "data\\chara.dat"), 1);
  EXPECT_EQ(tree.CountChildrenAtPath({}), 1);
  const int32_t entry[] = {1, 2};
  EXPECT_EQ(tree.CountChildrenAtPath(entry), 2);
}

TEST_F(FeChTable2Files, ReadsTheTreeFromAnArchive) {
  qvrauthor::ArchiveWriter archive;
  archive.Add("CHARA.DAT", PartTree());
  archive.WriteTo(dir_.Join("game/data.int"));
  ASSERT_EQ(manager_.Mount("data.int", "dat", nullptr, nullptr), 0);
  qnDataTree tree;
  ASSERT_EQ(qn::fe::LoadChTable2Tree(&tree, "data.int/chara.dat"), 1);
  const int32_t entry[] = {1, 2};
  EXPECT_EQ(tree.CountChildrenAtPath(entry), 2);
}

TEST_F(FeChTable2Files, AFileThatGivesNothingLeavesTheTreeAsItWas) {
  dir_.WriteFile("game/data/chara.dat", PartTree());
  dir_.WriteFile("game/data/empty.dat", "");
  // Beside the game folder, not inside it.
  dir_.WriteFile("outside.dat", SerializeTree({{TreeInt(9), {}}, {TreeInt(8), {}}, {TreeInt(7), {}}}));
  qnDataTree tree;
  // Game names keep their folders with '\\'; a '/' separates an archive's
  // mount name from its entry.
  ASSERT_EQ(qn::fe::LoadChTable2Tree(&tree, "data\\chara.dat"), 1);
  const char* names[] = {"data\\missing.dat",
                         "data\\empty.dat",
                         "..\\outside.dat",
                         "data\\..\\..\\outside.dat",
                         "../outside.dat",
                         "/outside.dat",
                         "",
                         nullptr};
  for (const char* name : names) {
    EXPECT_EQ(qn::fe::LoadChTable2Tree(&tree, name), 0) << (name ? name : "(null)");
    EXPECT_EQ(tree.CountChildrenAtPath({}), 1) << (name ? name : "(null)");
  }
  EXPECT_EQ(qn::fe::LoadChTable2Tree(nullptr, "data\\chara.dat"), 0);
}

TEST_F(FeChTable2Files, AFileOverTheLimitIsNotRead) {
  std::string big = SerializeTree({{TreeInt(1), {}}});
  big.resize(qn::kFEMaxTableFileBytes + 1, '\0');
  dir_.WriteFile("game/big.dat", big);
  qnDataTree tree;
  EXPECT_EQ(qn::fe::LoadChTable2Tree(&tree, "big.dat"), 0);
  EXPECT_EQ(tree.NodeCount(), 0u);
}

TEST(FeChTable2Compose, ComposesTheSpecOfTheValues) {
  const std::string form = PartTree();
  qnDataTree tree;
  tree.LoadSerialized(form.data(), form.size());
  struct Case {
    std::vector<int32_t> values;
    int result;
    std::string file;  // what the file is afterwards
  };
  const Case cases[] = {
      {{1, 2, 6, 5}, 1, "girl,a,x,0,0,0,z"},
      {{1, 2, 5}, 1, "@,0,0,1"},
      {{1, 2}, 1, ""},
      {{1, 3}, 0, "old"},
      {{}, 0, "old"},
      // More values than a load passes.
      {std::vector<int32_t>(17, 1), 0, "old"},
  };
  for (const Case& c : cases) {
    std::string file = "old";
    EXPECT_EQ(qn::fe::ComposeChTable2File(tree, c.values.data(), static_cast<int32_t>(c.values.size()), &file),
              c.result);
    EXPECT_EQ(file, c.file);
  }
  std::string file = "old";
  const int32_t values[] = {1, 2, 5};
  EXPECT_EQ(qn::fe::ComposeChTable2File(tree, values, -1, &file), 0);
  EXPECT_EQ(qn::fe::ComposeChTable2File(tree, nullptr, 3, &file), 0);
  EXPECT_EQ(file, "old");
}

}  // namespace
