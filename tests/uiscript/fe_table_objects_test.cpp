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
#include "tests/uiscript/fe_table_fixture.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_table_objects.h"

namespace {

// The fixture writes the table files, a script's TABLE parameter reads them into objects, and the
// tests then call those objects directly for cells, counts and tones. A cell that is empty or out
// of range leaves the current picture's name as it was, and a table that cannot be read counts as
// empty. Some tests build objects without a script to check which names and file sizes are
// refused.
class FeTableObjects : public qvrtest::FeTableScript {};

struct LoadCase {
  // Passed to LoadCell as they stand; numbers left out count as 0, so an empty list asks for cell
  // 0, 0.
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
  // The cases of one table run in order on the same object, so a load that is refused must show
  // the name left by the case before it. Moving a case changes what its neighbours expect. For the
  // character table the third number picks one of the two sets A: set 0 holds "ab" and gives
  // "girl,a,b", set 1 holds "c", and set 2 is past the end.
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
    // Reading a table does not pick a cell: the name from the FILE column stays until the first
    // load.
    EXPECT_STREQ(table->file_name(), "old") << t.name;
    for (const LoadCase& c : t.loads) {
      table->SetFileChanged(0);
      const int loaded = table->LoadCell(c.values.data(), static_cast<int32_t>(c.values.size()));
      EXPECT_STREQ(table->file_name(), c.file) << t.name << " " << c.values.size();
      // The flag was cleared just before, so this ties the return value to it: a refused load
      // returns 0 and also leaves the picture unmarked.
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
  // The number 1 steps into the second top node, which has no children, so the count is 0.
  EXPECT_EQ(Table("tree")->Max(&one, 1), 0);
  const std::vector<int32_t> too_many(17, 1);
  // No value at all differs from 0: the question itself is refused, here because 17 numbers are
  // too many.
  EXPECT_EQ(Table("tree")->Max(too_many.data(), 17), std::nullopt);

  struct CharCase {
    std::vector<int32_t> values;  // kind, character, variant
    std::optional<int32_t> count;
  };
  // Kind 0 counts characters, 1 the variants of a character, 2 and 3 the sets A and B of a
  // variant. Variant 0 was written with 2 and 1 sets, variant 1 with 1 and 0. A character or
  // variant out of range counts 0, while a kind outside 0 to 3 gives no value.
  const CharCase chars[] = {
      {{0}, 1},       {{1, 0}, 2},     {{2, 0, 0}, 2},  {{3, 0, 0}, 1}, {{2, 0, 1}, 1},      {{2, 20, 0}, 0},
      {{2, 0, 8}, 0}, {{2, -1, 0}, 0}, {{3, 0, -1}, 0}, {{1, -5}, 0},   {{4}, std::nullopt}, {{-1}, std::nullopt},
  };
  for (const CharCase& c : chars)
    EXPECT_EQ(Table("ch")->Max(c.values.data(), static_cast<int32_t>(c.values.size())), c.count)
        << c.values[0] << " " << c.values.size();

  // The cast is unchecked and relies on bg being declared as BGTABLE above.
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
  // In tones.txt the name "one" stands under the heading with 50, 60, 70, and "one" is the current
  // picture.
  EXPECT_EQ(gal->GetTone(), (std::array<int32_t, 3>{50, 60, 70}));
  gal->SetFileName("two");
  // The tone follows the current name: "two" is in no group, so it gets 100 for each part.
  EXPECT_EQ(gal->GetTone(), (std::array<int32_t, 3>{100, 100, 100}));
  // Back to the listed name, so that the 100s below can come only from the lost table and not from
  // the picture.
  gal->SetFileName("one");
  // A table that cannot be read leaves the object without one.
  EXPECT_EQ(gal->LoadToneTable("missing.txt"), 0);
  EXPECT_EQ(gal->GetTone(), (std::array<int32_t, 3>{100, 100, 100}));
}

TEST_F(FeTableObjects, TableNamesCannotLeaveTheGameFolder) {
  // outside.csv is a well-formed gallery in the folder above, so LoadTable gives 0 for the gallery
  // because of the name and not the contents.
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
  // Dropping the first byte makes the file one byte shorter than kFileBytes.
  dir_.WriteFile("game/fes/short.tbl", qvrtest::TableCharacters().substr(1));
  qnFEScriptObjChTable ch(nullptr);
  EXPECT_EQ(ch.LoadTable("fes\\short.tbl"), 0);
  const int32_t kind = 0;
  EXPECT_EQ(ch.Max(&kind, 1), 0);
  // A refused file does not spoil the object: the same one then reads a table of the right size.
  EXPECT_EQ(ch.LoadTable("fes\\chara.tbl"), 1);
  EXPECT_EQ(ch.Max(&kind, 1), 1);
}

}  // namespace
