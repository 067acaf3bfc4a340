// Table objects: tables read from the game's files by the TABLE parameter,
// cells loaded as the picture, the counts scripts ask for, and names that
// try to leave the game folder.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "script/expr_engine.h"
#include "script/natives_resource_path.h"
#include "tests/support/data_tree_writer.h"
#include "tests/support/table_file_resolver.h"
#include "tests/support/temp_dir.h"
#include "tests/uiscript/fe_source_fixture.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_table_objects.h"

namespace {

using qvrtest::FeErrors;
using qvrtest::FeFiles;

std::string TableGrid(const std::vector<std::array<std::string, 4>>& rows) {
  std::string bytes(4 + 128 * rows.size(), '\0');
  const auto count = static_cast<int32_t>(rows.size());
  std::memcpy(bytes.data(), &count, 4);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < 4; ++c) std::memcpy(&bytes[4 + 128 * r + 32 * c], rows[r][c].data(), rows[r][c].size());
  return bytes;
}

// Character 0 "girl" with variant 0 (two sets A, one set B) and variant 1.
std::string TableCharacters() {
  std::string bytes(qnCharTable::kFileBytes, '\0');
  auto record = [&](int index, int32_t sets_a, int32_t sets_b) {
    char* at = &bytes[static_cast<size_t>(index) * qnCharTable::kRecordBytes];
    const int32_t in_use = 1;
    std::memcpy(at, &in_use, 4);
    std::memcpy(at + 4, "girl", 4);
    std::memcpy(at + 20, &sets_a, 4);
    std::memcpy(at + 280, &sets_b, 4);
    std::memcpy(at + 24, "ab", 2);
    std::memcpy(at + 24 + 16, "c", 1);
  };
  record(0, 2, 1);
  record(1, 1, 0);
  return bytes;
}

class FeTableObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = dir_.Join("game");
    std::filesystem::create_directories(game_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(game_);
    // Names of every category stand as they are: a test names its files by
    // their path in the game folder.
    qn::SetScriptResourceResolver(qvrtest::ResolveTableFilesForTests);
    context_.SetReadCallback(FeFiles::Read, &files_);
    context_.SetErrorCallback(FeErrors::Capture, &errors_);
    const std::string mark = qnMarkedCsvTable::kMark;
    dir_.WriteFile("game/fes/bg.tbl", TableGrid({{"ev01", "", "ev03", ""}, {"ev11", "ev12", "", ""}}));
    dir_.WriteFile("game/gallery.csv", mark + ",k0,zero\n" + mark + ",k1,one,uno\n" + mark + ",k2,two\n");
    dir_.WriteFile("game/fes/chara.tbl", TableCharacters());
    dir_.WriteFile("game/tree.dat",
                   qvrtest::SerializeTree({{qvrtest::TreeInt(1), {}}, {qvrtest::TreeInt(2), {}}}));
    dir_.WriteFile("game/tones.txt", "#night(50,60,70)\none\n");
    dir_.WriteFile("outside.csv", mark + ",k,escaped\n");
  }
  void TearDown() override {
    context_.objects().Destroy();
    qn::SetScriptResourceResolver(nullptr);
    std::filesystem::current_path(previous_);
  }
  void Load(const std::vector<std::string>& lines) {
    files_.Add("t.fes", lines);
    ASSERT_EQ(context_.ParseFile("t.fes"), 1);
  }
  qnFEScriptObjTableBase* Table(const char* name) { return qn::fe::AsTable(context_.objects().Find(name, 0)); }

  qvrtest::TempDir dir_;
  std::string game_;
  qnFileManager manager_;
  FeFiles files_;
  FeErrors errors_;
  qnExprContext expr_{64};
  qnFEScriptContext context_{&expr_};

 private:
  std::filesystem::path previous_;
};

struct LoadCase {
  std::vector<int32_t> values;
  const char* file;  // the file afterwards
};

TEST_F(FeTableObjects, EachTableLoadsItsCellsAsThePicture) {
  Load({"#DEFINE", "BGTABLE bg", "BGTABLE2 gal", "CHTABLE ch", "CHTABLE2 tree", "#OBJECT TABLE FILE",
        "bg fes\\bg.tbl old", "gal gallery.csv old", "ch fes\\chara.tbl old", "tree tree.dat old"});
  EXPECT_TRUE(errors_.lines.empty());
  struct TableCase {
    const char* name;
    std::vector<LoadCase> loads;
  };
  const TableCase tables[] = {
      {"bg",
       {{{1, 1}, "ev12"},
        {{0, 1}, "ev12"},  // an empty cell keeps the picture
        {{0, 2}, "ev03"},
        {{0, 4}, "ev03"},
        {{-1, 0}, "ev03"},
        {{0, -1}, "ev03"},
        {{2, 0}, "ev03"},
        {{}, "ev01"}}},
      {"gal", {{{1, 0}, "one"}, {{1, 1}, "uno"}, {{2, 1}, "uno"}, {{-1, 0}, "uno"}, {{3, 0}, "uno"}, {{2, 0}, "two"}}},
      {"ch",
       {{{0, 0, 1, 0}, "girl,c"},
        {{0, 0, 0, 0}, "girl,a,b"},
        {{0, 0, 2, 0}, "girl,a,b"},
        {{-1, 0}, "girl,a,b"},
        {{0, -1}, "girl,a,b"},
        {{0, 0, -1, 0}, "girl,a,b"},
        {{20, 0}, "girl,a,b"}}},
  };
  for (const TableCase& t : tables) {
    qnFEScriptObjTableBase* table = Table(t.name);
    ASSERT_NE(table, nullptr) << t.name;
    EXPECT_STREQ(table->file_name(), "old") << t.name;
    for (const LoadCase& c : t.loads) {
      table->SetFileChanged(0);
      const int loaded = table->LoadCell(c.values.data(), static_cast<int32_t>(c.values.size()));
      EXPECT_STREQ(table->file_name(), c.file) << t.name << " " << c.values.size();
      EXPECT_EQ(table->file_changed(), loaded) << t.name;
    }
  }
}

TEST_F(FeTableObjects, CountsAndCellsScriptsAskFor) {
  Load({"#DEFINE", "BGTABLE bg", "BGTABLE2 gal", "CHTABLE ch", "CHTABLE2 tree", "BGTABLE none", "#OBJECT TABLE",
        "bg fes\\bg.tbl", "gal gallery.csv", "ch fes\\chara.tbl", "tree tree.dat", "none fes\\missing.tbl"});
  EXPECT_EQ(Table("bg")->Max(nullptr, 0), 2);
  EXPECT_EQ(Table("none")->Max(nullptr, 0), 0);
  EXPECT_EQ(Table("gal")->Max(nullptr, 0), 3);
  EXPECT_EQ(Table("tree")->Max(nullptr, 0), 2);
  const int32_t one = 1;
  EXPECT_EQ(Table("tree")->Max(&one, 1), 0);
  const std::vector<int32_t> too_many(17, 1);
  EXPECT_EQ(Table("tree")->Max(too_many.data(), 17), std::nullopt);

  struct CharCase {
    std::vector<int32_t> values;  // kind, character, variant
    std::optional<int32_t> count;
  };
  const CharCase chars[] = {
      {{0}, 1},        {{1, 0}, 2},     {{2, 0, 0}, 2},  {{3, 0, 0}, 1},  {{2, 0, 1}, 1},
      {{2, 20, 0}, 0}, {{2, 0, 8}, 0},  {{2, -1, 0}, 0}, {{3, 0, -1}, 0}, {{1, -5}, 0},
      {{4}, std::nullopt}, {{-1}, std::nullopt},
  };
  for (const CharCase& c : chars)
    EXPECT_EQ(Table("ch")->Max(c.values.data(), static_cast<int32_t>(c.values.size())), c.count)
        << c.values[0] << " " << c.values.size();

  auto* bg = static_cast<qnFEScriptObjBgTable*>(Table("bg"));
  EXPECT_EQ(bg->Exist(0, 0), 1);
  EXPECT_EQ(bg->Exist(0, 1), 0);
  EXPECT_EQ(bg->Exist(-1, 0), 0);
  EXPECT_EQ(bg->Exist(0, -1), 0);
  auto* gal = static_cast<qnFEScriptObjBgTable2*>(Table("gal"));
  EXPECT_EQ(gal->Exist(1, 1), 1);
  EXPECT_EQ(gal->Exist(2, 1), 0);
  EXPECT_EQ(gal->Exist(-2, 0), 0);
}

TEST_F(FeTableObjects, ToneTablesGiveTheCurrentPicturesGroup) {
  Load({"#DEFINE", "BGTABLE2 gal", "#OBJECT TABLE FILE", "gal gallery.csv one"});
  auto* gal = static_cast<qnFEScriptObjBgTable2*>(Table("gal"));
  ASSERT_NE(gal, nullptr);
  EXPECT_EQ(gal->GetTone(), (std::array<int32_t, 3>{100, 100, 100}));
  ASSERT_EQ(gal->LoadToneTable("tones.txt"), 1);
  EXPECT_EQ(gal->GetTone(), (std::array<int32_t, 3>{50, 60, 70}));
  gal->SetFileName("two");
  EXPECT_EQ(gal->GetTone(), (std::array<int32_t, 3>{100, 100, 100}));
  gal->SetFileName("one");
  // A table that cannot be read leaves the object without one.
  EXPECT_EQ(gal->LoadToneTable("missing.txt"), 0);
  EXPECT_EQ(gal->GetTone(), (std::array<int32_t, 3>{100, 100, 100}));
}

TEST_F(FeTableObjects, TableNamesCannotLeaveTheGameFolder) {
  for (const char* name : {"..\\outside.csv", "../outside.csv", "/outside.csv", "gallery\\..\\..\\outside.csv"}) {
    qnFEScriptObjBgTable2 gal(nullptr);
    EXPECT_EQ(gal.LoadTable(name), 0) << name;
    EXPECT_EQ(gal.Max(nullptr, 0), 0) << name;
    EXPECT_EQ(gal.LoadToneTable(name), 0) << name;
    qnFEScriptObjBgTable bg(nullptr);
    EXPECT_EQ(bg.LoadTable(name), 0) << name;
    qnFEScriptObjChTable2 tree(nullptr);
    EXPECT_EQ(tree.LoadTable(name), 0) << name;
  }
  // The names that stay inside are read.
  qnFEScriptObjBgTable2 gal(nullptr);
  EXPECT_EQ(gal.LoadTable("gallery.csv"), 1);
  EXPECT_EQ(gal.Max(nullptr, 0), 3);
}

TEST_F(FeTableObjects, ACharacterTableOfTheWrongSizeIsRefused) {
  dir_.WriteFile("game/fes/short.tbl", TableCharacters().substr(1));
  qnFEScriptObjChTable ch(nullptr);
  EXPECT_EQ(ch.LoadTable("fes\\short.tbl"), 0);
  const int32_t kind = 0;
  EXPECT_EQ(ch.Max(&kind, 1), 0);
  EXPECT_EQ(ch.LoadTable("fes\\chara.tbl"), 1);
  EXPECT_EQ(ch.Max(&kind, 1), 1);
}

}  // namespace
