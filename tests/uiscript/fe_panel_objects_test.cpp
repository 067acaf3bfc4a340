// Panel objects: the items a panel holds, the shown list, font entries, and
// how a save panel turns a save file written here into items.
#include <gtest/gtest.h>
#include <utime.h>

#include <climits>
#include <ctime>
#include <string>
#include <vector>

#include "core/save_container.h"
#include "graphics/image_codecs.h"
#include "graphics/image_handle.h"
#include "tests/support/bmp_psd_writer.h"
#include "tests/support/save_folder_base.h"
#include "tests/support/temp_dir.h"
#include "uiscript/fe_object_table.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_panel_objects.h"

namespace {

// WriteSave gives each chunk its own tag, and a description picks its chunk by that tag, so the
// six values must stay distinct. All are below 0x80000000, so the casts to int32_t in the tests
// keep their value.
constexpr uint32_t kVarsTag = 0x53524156;
constexpr uint32_t kPictureTag = 0x31434950;
constexpr uint32_t kGarbageTag = 0x32434950;
constexpr uint32_t kText255Tag = 0x35355854;
constexpr uint32_t kText256Tag = 0x36355854;
constexpr uint32_t kShortTextTag = 0x54524853;

// Only the kind and the source are filled in; every other field keeps the struct's own default.
// Tests that need a chunk tag, variable, digit place or object name set it on the returned copy
// before handing it to SetDescription.
qnFEPanelDescription Describe(int32_t kind, int32_t source) {
  qnFEPanelDescription d;
  d.kind = kind;
  d.source = source;
  return d;
}

TEST(FePanelObjects, TheTableMakesPanelsAndSavePanelsTakeTheWholeSaveFolder) {
  qnFEScriptObjTable table;
  // The longest folder the table holds (259 bytes) reaches the save panel whole.
  const std::string folder = "/" + std::string(258, 'f');
  ASSERT_TRUE(table.SetSaveFolder(folder.c_str()));
  ASSERT_EQ(table.Create("pan", kFEObjPanel, 1, table.root()), 1);
  // Two elements are made so that the lookups below can take index 1: the folder has to reach a
  // later element too, not just the first.
  ASSERT_EQ(table.Create("save", kFEObjSavePanel, 2, table.root()), 1);
  qnFEScriptObjPanel* panel = qn::fe::AsPanel(table.Find("pan", 0));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->type(), kFEObjPanel);
  // The conversion works one way. A plain panel is refused here, while a save panel passes AsPanel
  // below and comes back as the same pointer.
  EXPECT_EQ(qn::fe::AsSavePanel(panel), nullptr);
  ASSERT_NE(qn::fe::AsImage(panel), nullptr) << "a panel is still an image";
  qnFEScriptObjSavePanel* save = qn::fe::AsSavePanel(table.Find("save", 1));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->type(), kFEObjSavePanel);
  EXPECT_EQ(qn::fe::AsPanel(save), save);
  EXPECT_EQ(std::string(save->save_folder()), folder);
}

TEST(FePanelObjects, ShownItemsStaySortedAndEveryChangeRecomposes) {
  qnFEScriptObjPanel panel(nullptr);
  struct Step {
    int32_t number, shown;
    std::vector<int32_t> expected;
  };
  // The steps run in turn on one panel, so each expected list is the result of all steps so far.
  // Adding 3 after 5 gives {3, 5}, which shows that order comes from the number and not from the
  // time of the call.
  const Step steps[] = {
      {5, 1, {5}},
      {3, 1, {3, 5}},
      {4, 1, {3, 4, 5}},
      {4, 1, {3, 4, 5}},  // shown twice: once in the list
      {-2, 1, {-2, 3, 4, 5}},
      {3, 0, {-2, 4, 5}},
      {9, 0, {-2, 4, 5}},  // hiding an absent number
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.number << "/" << s.shown);
    // Cleared before each step, so that the 1 checked below can come only from this SetDisplayed
    // call, even where the list itself does not change.
    panel.SetFileChanged(0);
    panel.SetDisplayed(s.number, s.shown);
    EXPECT_EQ(panel.file_changed(), 1);
    std::vector<int32_t> got;
    // DisplayedAt answers -1 past the end, which is why the steps never show item -1: it would
    // look like the end of the list. The limit of 8 stops the loop if no end is ever reported; the
    // longest expected list has 4 entries.
    for (int32_t i = 0; i < 8 && panel.DisplayedAt(i) != -1; ++i) got.push_back(panel.DisplayedAt(i));
    EXPECT_EQ(got, s.expected);
  }
  EXPECT_EQ(panel.DisplayedAt(-1), -1);

  panel.ClearRebuild();
  EXPECT_TRUE(panel.SetFileName("layout.hg3"));
  EXPECT_EQ(panel.rebuild(), 1) << "a new layout rebuilds the canvas";
  panel.ClearRebuild();
  // A name of 256 characters is refused, and the canvas flag cleared just above has to stay 0: a
  // refused name must not trigger a rebuild.
  EXPECT_FALSE(panel.SetFileName(std::string(256, 'x').c_str()));
  EXPECT_EQ(panel.rebuild(), 0);
}

TEST(FePanelObjects, ItemsTakeTheirKindAndPicturesTheyOwnAreReleased) {
  qnImageHandle* owned = CreateBlankImageHandle(2, 2);
  qnImageHandle* shared = CreateBlankImageHandle(1, 1);
  ASSERT_TRUE(owned && shared);
  owned->AddRef();  // the test keeps one use to watch the panel's
  {
    qnFEScriptObjPanel panel(nullptr);
    // Asking for an item that was never set yields null.
    EXPECT_EQ(panel.FindItem(1, false), nullptr);
    // The last argument hands one use over to the item. The count was 2 after the AddRef above and
    // is still 2 afterwards, so the panel takes over an existing use and does not add its own.
    panel.SetItemPicture(1, owned, 1);
    EXPECT_EQ(panel.FindItem(1)->kind, kFEPanelItemPicture);
    EXPECT_EQ(owned->use_count, 2);
    // Replacing the owned picture by one the item does not own lets the first go.
    panel.SetItemPictureNumber(1, 1234, shared, 10, 1);
    EXPECT_EQ(owned->use_count, 1);
    const qnFEPanelItem* item = panel.FindItem(1);
    EXPECT_EQ(item->kind, kFEPanelItemPictureNumber);
    EXPECT_EQ(item->picture, shared);
    EXPECT_EQ(item->picture_owned, 0);
    EXPECT_EQ(item->value, 1234);
    EXPECT_EQ(item->digit_place, 10);
    EXPECT_EQ(item->raw_cell, 1);
    EXPECT_EQ(item->style.max_lines, 1);

    owned->AddRef();
    panel.SetItemPicture(2, owned, 1);
    EXPECT_EQ(owned->use_count, 2);

    EXPECT_TRUE(panel.SetItemObjectDigit(3, "digits", 2, 57, 10, 0));
    // The refused call carries index 0 and value 1, so the checks below, which still find
    // "digits", 2 and 57, prove that a refusal leaves the earlier item whole.
    EXPECT_FALSE(panel.SetItemObjectDigit(3, std::string(32, 'n').c_str(), 0, 1, 1, 1)) << "a name past 31 bytes";
    item = panel.FindItem(3);
    EXPECT_EQ(item->kind, kFEPanelItemObjectDigit);
    EXPECT_STREQ(item->object_name.c_str(), "digits");
    EXPECT_EQ(item->object_index, 2);
    EXPECT_EQ(item->value, 57);

    // The style is filled by position, so a change in the order of the struct's fields would
    // silently move these values. The 3 is the one read back below as max_lines.
    qnFEPanelTextStyle style{24, 0x102030, 10, {1, 0}, 7, 3, 2};
    panel.SetItemText(4, "first", style);
    // Keeps the item's first text pointer across the second call. If SetItemText wrote into the
    // same string, this pointer would read "second" as well.
    const auto first_text = panel.FindItem(4)->text;
    panel.SetItemText(4, "second", style);
    EXPECT_EQ(*first_text, "first") << "a text is copied, not shared with the next";
    EXPECT_EQ(*panel.FindItem(4)->text, "second");
    EXPECT_EQ(panel.FindItem(4)->style.max_lines, 3);

    // Clearing does not remove the item: it can still be found, but is back to the own-cell kind.
    panel.ClearItem(4);
    EXPECT_EQ(panel.FindItem(4)->kind, kFEPanelItemOwnCell);
  }
  // Checked after the inner block, because it is the panel's destructor that drops the use held by
  // item 2. The count goes from 2 to 1, and the release below gives back the last use, the test's
  // own.
  EXPECT_EQ(owned->use_count, 1) << "the panel's own use went with it";
  qnImageHandle::Release(owned);
  qnImageHandle::Release(shared);
}

TEST(FePanelObjects, FontEntriesAreKeptInOrderAndReadBack) {
  qnFEScriptObjPanel panel(nullptr);
  qnFEFontEntry sheet;
  ASSERT_TRUE(sheet.name.Assign("font.hg3"));
  // As a number this code is 33440, more than a signed 16-bit value can hold, so a narrowed code
  // would not read back equal.
  sheet.code = 0x82a0;
  sheet.values[0] = 4;
  sheet.values[2] = 16;
  sheet.values[4] = kFEFontSheetGlyph;
  qnFEFontEntry cell;
  ASSERT_TRUE(cell.name.Assign("glyphs.hg3"));
  cell.code = 'A';
  cell.values[4] = 3;
  EXPECT_EQ(panel.font_entries_changed(), 0);
  // Both entries go under the same number 7. They are kept side by side, and the second argument
  // of GetFontEntry selects them in the order they were added.
  panel.AddFontEntry(7, sheet);
  panel.AddFontEntry(7, cell);
  EXPECT_EQ(panel.font_entries_changed(), 1);
  qnFEFontEntry out;
  ASSERT_EQ(panel.GetFontEntry(7, 0, &out), 1);
  // Reading an entry is what clears the changed flag; nothing else is called between the two
  // checks.
  EXPECT_EQ(panel.font_entries_changed(), 0);
  EXPECT_STREQ(out.name.c_str(), "font.hg3");
  EXPECT_EQ(out.code, 0x82a0);
  EXPECT_EQ(out.values[4], kFEFontSheetGlyph);
  ASSERT_EQ(panel.GetFontEntry(7, 1, &out), 1);
  EXPECT_EQ(out.code, 'A');
  EXPECT_EQ(out.values[4], 3);
  // An index one past the last, a negative index and a number with no entries all answer 0.
  EXPECT_EQ(panel.GetFontEntry(7, 2, &out), 0);
  EXPECT_EQ(panel.GetFontEntry(7, -1, &out), 0);
  EXPECT_EQ(panel.GetFontEntry(8, 0, &out), 0);
}

// Gives each test one save panel, "slot", whose save folder lies in a temporary directory. A test
// writes a save with WriteSave, describes the items it wants, then calls LoadSave, which turns the
// file into items according to those descriptions.
class FeSavePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The thumbnail chunk holds a BMP, and the panel needs a registered codec to decode it into a
    // picture.
    RegisterPictureCodecs();
    ASSERT_TRUE(table_.SetSaveFolder(Folder().c_str()));
    ASSERT_EQ(table_.Create("slot", kFEObjSavePanel, 1, table_.root()), 1);
    panel_ = qn::fe::AsSavePanel(table_.Find("slot", 0));
    ASSERT_NE(panel_, nullptr);
  }
  std::string Folder() const { return dir_.Join("save"); }

  // Writes a save with the variables and chunks, last written at the local time given.
  void WriteSave(const char* name, const std::vector<int32_t>& variables, int year, int month, int day, int hour,
                 int minute) {
    // A failed ASSERT in this helper only leaves the helper, and the calling test carries on. The
    // first failure reported is therefore the one to look at.
    qnSaveContainer save;
    std::vector<uint8_t> bytes;
    // Each variable is stored as four bytes, lowest first. The value -4 is 0xFFFFFFFC and becomes
    // fc ff ff ff; the cast to unsigned makes the shifts work on that bit pattern.
    for (int32_t v : variables)
      for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    ASSERT_EQ(save.AppendChunk(kVarsTag, bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    // Two pixels of four bytes each, written as a picture 2 wide and 1 high. The test of the
    // thumbnail reads this size back.
    const std::vector<uint8_t> bgra = {0x10, 0x20, 0x30, 0xff, 0x40, 0x50, 0x60, 0xff};
    const std::vector<uint8_t> bmp = qvrtest::WriteBmp(bgra, 2, 1, 32);
    ASSERT_EQ(save.AppendChunk(kPictureTag, bmp.data(), static_cast<uint32_t>(bmp.size())), 1);
    // This chunk is present but cannot be decoded, a different case from a tag that is not in the
    // save at all.
    const std::string garbage = "not a picture at all";
    ASSERT_EQ(save.AppendChunk(kGarbageTag, garbage.data(), static_cast<uint32_t>(garbage.size())), 1);
    // Text chunks without a terminator: one of the longest length shown, one past it.
    const std::string text255(255, 'a'), text256(256, 'b');
    ASSERT_EQ(save.AppendChunk(kText255Tag, text255.data(), 255), 1);
    ASSERT_EQ(save.AppendChunk(kText256Tag, text256.data(), 256), 1);
    // The length 5 leaves out the literal's closing zero, so the reader has to stop at the chunk's
    // size.
    ASSERT_EQ(save.AppendChunk(kShortTextTag, "day 3", 5), 1);
    // The file has to exist before utime can date it, and writing it afterwards would set its time
    // back to now.
    ASSERT_EQ(save.WriteFile(Folder().c_str(), name), 1);
    std::tm local{};
    // The C time structure counts years from 1900 and months from 0: July 2031 becomes 131 and 6.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    // With -1, mktime works out for itself whether summer time applies. A fixed 0 could move the
    // hour by one in some time zones, and the tests compare the hour exactly.
    local.tm_isdst = -1;
    const time_t when = std::mktime(&local);
    utimbuf times{when, when};
    ASSERT_EQ(utime((Folder() + "/" + name).c_str(), &times), 0);
  }

  std::string Text(int32_t number) const {
    const qnFEPanelItem* item = panel_->FindItem(number);
    return item && item->text ? *item->text : std::string("<none>");
  }

  qvrtest::TempDir dir_;
  // Built from dir_, so it has to be declared after it: members are constructed in the order of
  // declaration.
  qvrtest::SaveFolderBaseFor save_base_{dir_.Join("save")};
  qnFEScriptObjTable table_;
  qnFEScriptObjSavePanel* panel_ = nullptr;
};

TEST_F(FeSavePanel, ASaveFillsEveryDescribedItem) {
  WriteSave("save0001.dat", {11, 22, 33, -4}, 2031, 7, 9, 13, 45);

  // The item receives the whole year, 2031, along with the digit place 100. Picking out the single
  // digit is not part of loading.
  qnFEPanelDescription year_digit = Describe(kFESaveItemNumberObject, kFESaveFromYear);
  ASSERT_TRUE(year_digit.object_name.Assign("digits"));
  year_digit.digit_place = 100;
  panel_->SetDescription(1, year_digit);
  qnFEPanelDescription variable_text = Describe(kFESaveItemString, kFESaveFromVariable);
  variable_text.variable = 3;
  panel_->SetDescription(2, variable_text);
  qnFEPanelDescription thumbnail = Describe(kFESaveItemImage, kFESaveFromPictureChunk);
  thumbnail.chunk_tag = static_cast<int32_t>(kPictureTag);
  panel_->SetDescription(3, thumbnail);
  struct TextCase {
    int32_t number;
    uint32_t tag;
    std::string expected;
  };
  const TextCase texts[] = {
      {4, kText255Tag, std::string(255, 'a')},  // ends at the chunk's end, not past it
      {5, kText256Tag, "<none>"},               // too long: the item is not touched
      {6, kShortTextTag, "day 3"},
  };
  for (const TextCase& t : texts) {
    qnFEPanelDescription d = Describe(kFESaveItemString, kFESaveFromTextChunk);
    d.chunk_tag = static_cast<int32_t>(t.tag);
    d.style.size = 20;
    panel_->SetDescription(t.number, d);
  }
  qnFEPanelDescription minute_number = Describe(kFESaveItemNumberText, kFESaveFromMinute);
  panel_->SetDescription(7, minute_number);
  qnFEPanelDescription picture_number = Describe(kFESaveItemNumberPicture, kFESaveFromMonth);
  picture_number.digit_place = 1;
  panel_->SetDescription(8, picture_number);
  qnFEPanelDescription object = Describe(kFESaveItemImageObject, kFESaveFromVariable);
  ASSERT_TRUE(object.object_name.Assign("frame"));
  object.object_index = 2;
  panel_->SetDescription(9, object);
  // This kind makes an own-cell item, although its source names a variable.
  panel_->SetDescription(10, Describe(kFESaveItemNorm, kFESaveFromVariable));

  panel_->SetFileChanged(0);
  // The last argument is the number of the first variable to fill. With 0, the values 11, 22, 33
  // and -4 land in variables 0 to 3.
  panel_->LoadSave("save0001.dat", static_cast<int32_t>(kVarsTag), 0);
  EXPECT_STREQ(panel_->save_file(), "save0001.dat");
  EXPECT_EQ(panel_->chunk_tag(), static_cast<int32_t>(kVarsTag));
  EXPECT_EQ(panel_->file_changed(), 1);
  const int32_t* date = panel_->save_date();
  EXPECT_EQ(std::vector<int32_t>(date, date + 5), (std::vector<int32_t>{2031, 7, 9, 13, 45}));
  EXPECT_EQ(panel_->GetSaveVariable(1), 22);
  EXPECT_EQ(panel_->GetSaveVariable(3), -4);
  // Numbers outside 0 to 1023 read as 0 on either side.
  EXPECT_EQ(panel_->GetSaveVariable(-1), 0);
  EXPECT_EQ(panel_->GetSaveVariable(1024), 0);

  const qnFEPanelItem* item = panel_->FindItem(1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->kind, kFEPanelItemObjectDigit);
  EXPECT_EQ(item->value, 2031);
  EXPECT_EQ(item->digit_place, 100);
  EXPECT_STREQ(item->object_name.c_str(), "digits");
  EXPECT_EQ(Text(2), "-4");
  EXPECT_EQ(panel_->FindItem(2)->kind, kFEPanelItemText);

  item = panel_->FindItem(3);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->kind, kFEPanelItemPicture);
  // The picture was decoded for this item alone, so the item owns it and has to release it.
  EXPECT_EQ(item->picture_owned, 1);
  ASSERT_NE(item->picture, nullptr);
  uint32_t w = 0, h = 0;
  item->picture->GetSize(&w, &h);
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(h, 1u);

  for (const TextCase& t : texts) EXPECT_EQ(Text(t.number), t.expected) << t.number;
  // The text of 256 bytes did not even create an item, which Text alone could not show.
  EXPECT_EQ(panel_->FindItem(5), nullptr);
  EXPECT_EQ(panel_->FindItem(4)->style.size, 20);
  EXPECT_EQ(Text(7), "45");
  EXPECT_EQ(panel_->FindItem(8)->kind, kFEPanelItemPictureNumber);
  EXPECT_EQ(panel_->FindItem(8)->value, 7);
  EXPECT_EQ(panel_->FindItem(9)->kind, kFEPanelItemObjectCell);
  EXPECT_EQ(panel_->FindItem(9)->object_index, 2);
  EXPECT_EQ(panel_->FindItem(10)->kind, kFEPanelItemOwnCell);
}

TEST_F(FeSavePanel, TheFirstVariableBoundsWhereTheSaveValuesGo) {
  WriteSave("save0002.dat", {5, 6, 7}, 2030, 1, 2, 3, 4);
  struct Case {
    int32_t first;
    std::vector<std::pair<int32_t, int32_t>> expected;  // variable, value
  };
  // With 1022 the values 5 and 6 fill the last two variables and 7 is dropped. A start outside the
  // range, on either side, writes nothing.
  const Case cases[] = {
      {0, {{0, 5}, {1, 6}, {2, 7}, {3, 0}}},
      {1022, {{1021, 0}, {1022, 5}, {1023, 6}}},  // cut at the last variable
      {-1, {{0, 0}, {1, 0}}},                     // refused, not written before the variables
      {INT32_MIN, {{0, 0}}},
      {1024, {{1023, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // A new table for each case, so that variables filled by an earlier case cannot satisfy or
    // spoil this one.
    qnFEScriptObjTable table;
    ASSERT_TRUE(table.SetSaveFolder(Folder().c_str()));
    ASSERT_EQ(table.Create("slot", kFEObjSavePanel, 1, table.root()), 1);
    qnFEScriptObjSavePanel* panel = qn::fe::AsSavePanel(table.Find("slot", 0));
    panel->LoadSave("save0002.dat", static_cast<int32_t>(kVarsTag), c.first);
    // Shows that the save was found and read, so zeros in the refused cases come from the start
    // number and not from a missing file.
    EXPECT_EQ(panel->save_date()[0], 2030);
    for (const auto& [index, value] : c.expected) EXPECT_EQ(panel->GetSaveVariable(index), value) << index;
  }
}

TEST_F(FeSavePanel, AMissingSaveZeroesTheDateAndKeepsWhatWasShown) {
  WriteSave("save0003.dat", {42}, 2029, 12, 31, 23, 59);
  qnFEPanelDescription thumbnail = Describe(kFESaveItemImage, kFESaveFromPictureChunk);
  thumbnail.chunk_tag = static_cast<int32_t>(kPictureTag);
  panel_->SetDescription(1, thumbnail);
  qnFEPanelDescription broken = Describe(kFESaveItemImage, kFESaveFromPictureChunk);
  broken.chunk_tag = static_cast<int32_t>(kGarbageTag);
  panel_->SetDescription(2, broken);
  qnFEPanelDescription day = Describe(kFESaveItemNumberText, kFESaveFromDay);
  panel_->SetDescription(3, day);

  panel_->LoadSave("save0003.dat", static_cast<int32_t>(kVarsTag), 0);
  EXPECT_EQ(Text(3), "31");
  EXPECT_EQ(panel_->FindItem(2), nullptr) << "bytes that decode to no picture leave the item alone";
  ASSERT_NE(panel_->FindItem(1), nullptr);

  // A thumbnail chunk missing from the save leaves the picture item as it was.
  thumbnail.chunk_tag = 0x7777;
  panel_->SetDescription(1, thumbnail);
  const qnImageHandle* before = panel_->FindItem(1)->picture;
  // No save of this name was written. The date becomes five zeros and the day item follows it from
  // "31" to "0", while the variables and the picture stay.
  panel_->LoadSave("save0009.dat", static_cast<int32_t>(kVarsTag), 0);
  const int32_t* date = panel_->save_date();
  EXPECT_EQ(std::vector<int32_t>(date, date + 5), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(panel_->GetSaveVariable(0), 42) << "the variables of the last save read stay";
  EXPECT_EQ(Text(3), "0");
  // Compares the pointers, so a picture decoded again or replaced by an equal one would fail as
  // well.
  EXPECT_EQ(panel_->FindItem(1)->picture, before);
  EXPECT_STREQ(panel_->save_file(), "save0009.dat");
}

}  // namespace
