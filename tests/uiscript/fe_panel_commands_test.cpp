// Object commands on panels and save panels: the shown items (with ranges
// of any size), picture fonts, save-panel descriptions filled from a save
// file written here, and the save's variables read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/save_container.h"
#include "tests/support/save_folder_base.h"
#include "tests/support/temp_dir.h"
#include "tests/uiscript/fe_object_commands_fixture.h"
#include "uiscript/fe_panel_objects.h"

namespace {

constexpr uint32_t kPanelVarsTag = 0x53524156;
constexpr uint32_t kPanelTextTag = 0x54584554;

struct PanelFlagCase {
  const char* line;
  int32_t expected;  // 99: nothing stored
};

class FePanelCommands : public qvrtest::FeObjectCommands {
 protected:
  void SetUp() override {
    FeObjectCommands::SetUp();
    ASSERT_TRUE(context_.objects().SetSaveFolder(dir_.path().c_str()));
    Load({"#DEFINE", "PANEL pan", "SAVEPANEL spn", "PANEL pans[3]", "IMAGE digits[2]"});
  }
  qnFEScriptObjPanel* Panel(const char* name, int32_t index = 0) { return qn::fe::AsPanel(Find(name, index)); }
  std::vector<int32_t> Shown(const char* name) {
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < Panel(name)->displayed_count(); ++i) numbers.push_back(Panel(name)->DisplayedAt(i));
    return numbers;
  }
  void WriteSave(const char* name, const std::vector<int32_t>& variables, const std::string& text) {
    qnSaveContainer save;
    std::vector<uint8_t> bytes;
    for (int32_t v : variables)
      for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    ASSERT_EQ(save.AppendChunk(kPanelVarsTag, bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    ASSERT_EQ(save.AppendChunk(kPanelTextTag, text.data(), static_cast<uint32_t>(text.size())), 1);
    ASSERT_EQ(save.WriteFile(dir_.path().c_str(), name), 1);
  }
  std::string ItemText(int32_t number) {
    const qnFEPanelItem* item = Panel("spn")->FindItem(number);
    return item && item->text ? *item->text : std::string("<none>");
  }

  qvrtest::TempDir dir_;
  qvrtest::SaveFolderBaseFor save_base_{dir_.path()};
};

TEST_F(FePanelCommands, DispidShowsAndHidesNumbersAndRanges) {
  struct Step {
    const char* line;
    std::vector<int32_t> shown;
    int32_t recomposed = 1;
  };
  const Step steps[] = {
      {"pan dispid 1 [3-5]", {3, 4, 5}},
      {"pan dispid 1 9 1", {1, 3, 4, 5, 9}},
      {"pan dispid", {1, 3, 4, 5, 9}, 0},  // shown by default, but no ranges
      {"pan dispid 0 [4-100]", {1, 3}},
      {"pan dispid 7 [5-3] -2", {-2, 1, 3}},  // a range running backwards is empty
      {"pan dispid 0 [-2147483648-2147483647]", {}},
  };
  for (const Step& s : steps) {
    Panel("pan")->SetFileChanged(0);
    Run(s.line);
    EXPECT_EQ(Shown("pan"), s.shown) << s.line;
    EXPECT_EQ(Panel("pan")->file_changed(), s.recomposed) << s.line;
  }
}

// A range of every number would loop billions of times and grow the list
// without end: the panel takes as many as it can show and the line ends.
TEST_F(FePanelCommands, DispidOfAHugeRangeIsCapped) {
  Run("pan dispid 1 [0-2147483647] [-5--1]");
  EXPECT_EQ(Panel("pan")->displayed_count(), qn::kFEMaxDisplayedItems);
  EXPECT_EQ(Panel("pan")->DisplayedAt(0), 0);
  ASSERT_FALSE(errors_.lines.empty());
  // Full: a number not yet shown is refused.
  Run("pan dispid 1 -7");
  EXPECT_EQ(Panel("pan")->DisplayedAt(0), 0);
  Run("pan dispid 0 [0-2147483647]");
  EXPECT_EQ(Panel("pan")->displayed_count(), 0);
}

// Over an array of panels one line walks a bounded number of item numbers
// in all: the panels it reaches are filled, the rest are left as they are.
TEST_F(FePanelCommands, DispidOverManyPanelsIsBoundedPerLine) {
  ASSERT_TRUE(context_.DefineObjects("many", kFEObjPanel, 64, context_.objects().root()));
  Run("many dispid 1 [0-2147483647]");
  int64_t shown = 0;
  for (int32_t e = 0; e < 64; ++e) shown += Panel("many", e)->displayed_count();
  EXPECT_EQ(Panel("many", 0)->displayed_count(), qn::kFEMaxDisplayedItems);
  EXPECT_EQ(Panel("many", 63)->displayed_count(), 0);
  EXPECT_LE(shown, 65536);
  // Small ranges reach every panel.
  Run("many dispid 0 [0-2147483647]");
  Run("many dispid 1 [1-3]");
  for (int32_t e = 0; e < 64; ++e) EXPECT_EQ(Panel("many", e)->displayed_count(), 3) << e;
}

TEST_F(FePanelCommands, UserfontTakesFourOrSevenArguments) {
  struct Case {
    const char* line;
    bool added;
    int32_t values[5];
  };
  const Case cases[] = {
      {"pan userfont 1 font 65", false, {}},
      {"pan userfont 1 font 65 3", true, {0, 0, 0, 0, 3}},
      {"pan userfont 1 font 65 3 4", false, {}},
      {"pan userfont 1 font 65 3 4 5", false, {}},
      {"pan userfont 1 sheet 66 10 20 30 40", true, {10, 20, 30, 40, kFEFontSheetGlyph}},
  };
  int32_t entries = 0;
  for (const Case& c : cases) {
    Run(c.line);
    qnFEFontEntry entry;
    const bool present = Panel("pan")->GetFontEntry(1, entries, &entry) == 1;
    EXPECT_EQ(present, c.added) << c.line;
    if (!present) continue;
    ++entries;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(entry.values[k], c.values[k]) << c.line << " value " << k;
  }
  // Item number and code keep their low 16 bits; a name that does not fit
  // an entry adds nothing.
  Run("pan userfont 65538 font 74565 1");
  qnFEFontEntry entry;
  ASSERT_EQ(Panel("pan")->GetFontEntry(2, 0, &entry), 1);
  EXPECT_STREQ(entry.name.c_str(), "font");
  EXPECT_EQ(entry.code, 0x2345);
  Run("pan userfont 3 " + std::string(64, 'n') + " 65 1");
  EXPECT_EQ(Panel("pan")->GetFontEntry(3, 0, &entry), 0);
  // each, stop: not past a deleted element.
  context_.RemoveObjects("pans", 1);
  Run("pans userfont 4 font 65 1");
  EXPECT_EQ(Panel("pans", 0)->GetFontEntry(4, 0, &entry), 1);
  EXPECT_EQ(Panel("pans", 2)->GetFontEntry(4, 0, &entry), 0);
}

TEST_F(FePanelCommands, PtypeDescriptionsFillFromTheSaveSetsaveLoads) {
  WriteSave("save0003.dat", {7, 0, 345, 0}, "day 3");
  const std::string vars = std::to_string(kPanelVarsTag);
  const std::string text = std::to_string(kPanelTextTag);
  Run("spn ptype NUM_S 1");
  Run("spn ptype SSTR 2 " + text + " 20 10 255 3 4 2 6");
  Run("spn ptype NUM_O 3 digits FLAG.2:10");
  Run("spn ptype NUM_O2 4 digits[1] FLAG.2:100");
  Run("spn ptype IMAGEOBJ 5 digits[1]");
  // Unknown keywords and missing required arguments store nothing.
  Run("spn ptype BOGUS 6");
  Run("spn ptype SSTR 7 " + text + " 20 10");
  Run("spn ptype NUM_O 8 digits");
  Run("spn ptype NUM_O 9 digits WHEN.2");
  Run("spn setsave 3 " + vars);  // all three are required
  EXPECT_EQ(Panel("spn")->FindItem(1), nullptr);
  Run("spn setsave 3 " + vars + " 0");
  EXPECT_STREQ(qn::fe::AsSavePanel(Find("spn"))->save_file(), "save0003.dat");
  EXPECT_EQ(ItemText(1), "7");
  EXPECT_EQ(ItemText(2), "day 3");
  const qnFEPanelItem* sstr = Panel("spn")->FindItem(2);
  EXPECT_EQ(sstr->style.size, 20);
  EXPECT_EQ(sstr->style.per_line, 10);
  EXPECT_EQ(sstr->style.colour, 255);
  EXPECT_EQ(sstr->style.flags[0], 1);
  EXPECT_EQ(sstr->style.flags[1], 1);
  EXPECT_EQ(sstr->style.further, 4);
  EXPECT_EQ(sstr->style.max_lines, 2);
  EXPECT_EQ(sstr->style.line_gap, 6);
  const qnFEPanelItem* digit = Panel("spn")->FindItem(3);
  EXPECT_EQ(digit->kind, kFEPanelItemObjectDigit);
  EXPECT_STREQ(digit->object_name.c_str(), "digits");
  EXPECT_EQ(digit->value, 345);
  EXPECT_EQ(digit->digit_place, 10);
  EXPECT_EQ(digit->raw_cell, 0);
  const qnFEPanelItem* raw = Panel("spn")->FindItem(4);
  EXPECT_EQ(raw->object_index, 1);
  EXPECT_EQ(raw->raw_cell, 1);
  EXPECT_EQ(Panel("spn")->FindItem(5)->kind, kFEPanelItemObjectCell);
  for (int32_t number : {6, 7, 8, 9}) EXPECT_EQ(Panel("spn")->FindItem(number), nullptr) << number;

  const PanelFlagCase flags[] = {{"spn getflag 2 9", 345}, {"spn getflag 1024 9", 0}, {"spn getflag 2", 99}};
  for (const PanelFlagCase& f : flags) {
    SetVar(9, 99);
    Run(f.line);
    EXPECT_EQ(Var(9), f.expected) << f.line;
  }
}

}  // namespace
