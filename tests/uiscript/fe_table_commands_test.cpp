// Object commands on the table objects (load, max, exist and the tone
// table) and on scroll bars and sliders (page), run as script lines on
// tables read from a game folder.
#include <gtest/gtest.h>

#include <string>

#include "tests/uiscript/fe_table_fixture.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_table_objects.h"

namespace {

class FeTableCommands : public qvrtest::FeTableScript {
 protected:
  void SetUp() override {
    FeTableScript::SetUp();
    Load({"#DEFINE", "BGTABLE bg", "BGTABLE2 gal", "CHTABLE ch", "CHTABLE2 tree", "IMAGE pic", "SCROLL scr",
          "SLIDER sld", "SCROLL scrs[3]", "#OBJECT TABLE", "bg fes\\bg.tbl", "gal gallery.csv", "ch fes\\chara.tbl",
          "tree tree.dat"});
  }
  int32_t Run(const std::string& line) {
    int32_t jumped = 0;
    char block[64] = "START";
    int32_t index = 0;
    return context_.ExecuteLine(&jumped, block, &index, line.c_str());
  }
};

TEST_F(FeTableCommands, LoadPicksTheCellTheNumbersSelect) {
  struct Case {
    const char* line;
    const char* object;
    const char* file;
  };
  const Case cases[] = {
      {"bg load 1 1", "bg", "ev12"},   {"bg load 0 1", "bg", "ev12"},  // an empty cell keeps the picture
      {"gal load 1 1", "gal", "uno"},  {"ch load 0 0 1 0", "ch", "girl,c"},
      {"ch load 0", "ch", "girl,a,b"},  // missing numbers are 0
  };
  for (const Case& c : cases) {
    Run(c.line);
    EXPECT_STREQ(Table(c.object)->file_name(), c.file) << c.line;
  }
}

struct TableStoreCase {
  const char* line;
  int32_t expected;  // 99: nothing stored
};

TEST_F(FeTableCommands, MaxAndExistStoreCounts) {
  const TableStoreCase cases[] = {
      {"bg max 5", 2},        {"gal max 5", 3},      {"ch max 5 0", 1},      {"ch max 5 1 0", 2},
      {"ch max 5 2 0 0", 2},  {"ch max 5 4", 99},  // a kind outside 0-3 stores nothing
      {"tree max 5", 2},      {"tree max 5 1", 0},   {"pic max 5", 99},      {"nothing_here max 5", 99},
      {"bg exist 0 0 5", 1},  {"bg exist 0 1 5", 0}, {"gal exist 1 1 5", 1}, {"gal exist 2 1 5", 0},
      {"ch exist 0 0 5", 99},
  };
  for (const TableStoreCase& c : cases) {
    expr_.SetVariable(5, 99);
    Run(c.line);
    EXPECT_EQ(expr_.GetVariable(5), c.expected) << c.line;
  }
}

TEST_F(FeTableCommands, ToneTableOfAGallery) {
  Run("gal load 1 0");  // "one"
  Run("gal tonetbl");   // the name is required
  expr_.SetVariable(1, 0);
  Run("gal gettonetbl 1 2 3");
  EXPECT_EQ(expr_.GetVariable(1), 100);
  Run("gal tonetbl tones.txt");
  Run("gal gettonetbl 1 2 3");
  EXPECT_EQ(expr_.GetVariable(1), 50);
  EXPECT_EQ(expr_.GetVariable(2), 60);
  EXPECT_EQ(expr_.GetVariable(3), 70);
  // Each variable is optional.
  expr_.SetVariable(2, 99);
  Run("gal gettonetbl 1");
  EXPECT_EQ(expr_.GetVariable(2), 99);
  // A table that cannot be read leaves the gallery without one.
  Run("gal tonetbl missing.txt");
  Run("gal gettonetbl 1");
  EXPECT_EQ(expr_.GetVariable(1), 100);
}

TEST_F(FeTableCommands, PageSetsTheRangeOfScrollBarsAndSliders) {
  Run("scr page 1 50 10");
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t page = 0;
  auto* scroll = qn::fe::AsScroll(context_.objects().Find("scr", 0));
  EXPECT_EQ(scroll->range_changed(), 1);
  scroll->TakeRange(&minimum, &maximum, &page);
  EXPECT_EQ(minimum, 1);
  EXPECT_EQ(maximum, 50);
  EXPECT_EQ(page, 10);
  Run("sld page 2 20 5");
  auto* slider = qn::fe::AsSlider(context_.objects().Find("sld", 0));
  slider->TakeRange(&minimum, &maximum);
  EXPECT_EQ(minimum, 2);
  EXPECT_EQ(maximum, 20);
  // each, skip: past a deleted element; defaults 0.
  context_.RemoveObjects("scrs", 1);
  Run("scrs page");
  EXPECT_EQ(qn::fe::AsScroll(context_.objects().Find("scrs", 2))->range_changed(), 1);
}

}  // namespace
