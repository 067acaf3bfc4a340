// The settings sheet as a model: which pages it shows, the order in which
// they hear OK and Apply, and the apply running only after a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "tools/settings_input_page.h"
#include "tools/settings_page_set.h"
#include "tools/settings_pages.h"
#include "tools/settings_sheet_model.h"
#include "tools/settings_sound_page.h"

namespace {

// Makes settings with every page switched on, so a test only has to turn off what it wants gone.
std::unique_ptr<qnSettings> AllPages(int mode, int type) {
  auto s = std::make_unique<qnSettings>();
  // Fields not named below start at zero instead of an unknown value, so tests can rely on them.
  std::memset(s.get(), 0, sizeof(qnSettings));
  s->config_b_mode = mode;
  s->config_type = type;
  s->config_b_key = s->config_b_snd = s->config_b_mes = s->config_b_eff = s->config_b_font = s->config_b_wnd = 1;
  s->svoice_page = 1;
  return s;
}

TEST(SettingsPageSet, PagesFollowTheTypeAndTheSwitches) {
  using V = std::vector<int32_t>;
  auto detailed = AllPages(1, 1);
  EXPECT_EQ(qn::SettingsPageSet(*detailed), (V{1053, 1047, 1048, 1062, 1049, 1050, 1051, 1052}));
  auto simple = AllPages(1, 0);
  EXPECT_EQ(qn::SettingsPageSet(*simple), (V{1053, 1054, 1063, 1055, 1056, 1057, 1058}));
  // The information first page has no type choice: always the detailed set.
  auto info = AllPages(0, 0);
  EXPECT_EQ(qn::SettingsPageSet(*info), (V{1061, 1047, 1048, 1062, 1049, 1050, 1051, 1052}));
  // Each switch removes only its own page and the rest keep their order: the key switch drops 1047
  // and the font switch drops 1051.
  auto some = AllPages(1, 1);
  some->config_b_key = 0;
  some->config_b_font = 0;
  EXPECT_EQ(qn::SettingsPageSet(*some), (V{1053, 1048, 1062, 1049, 1050, 1052}));
  // The first page has no switch, so one page remains even with everything off.
  auto none = AllPages(0, 1);
  none->config_b_key = none->config_b_snd = none->config_b_mes = none->config_b_eff = 0;
  none->config_b_font = none->config_b_wnd = none->svoice_page = 0;
  EXPECT_EQ(qn::SettingsPageSet(*none), (V{1061}));
}

// The sheet edits working and takes the values for a reset from loaded. Each apply stores a full
// copy of working, so later edits do not alter what a test finds in applied. The sheet is declared
// after both settings and so is destroyed before them.
class SettingsSheet : public ::testing::Test {
 protected:
  void Open(int mode, int type) {
    working = AllPages(mode, type);
    loaded = AllPages(mode, type);
    // Differs from the zero in working, so a reset can be told apart from an untouched value.
    loaded->sound.vol_bgm = 90;
    std::strcpy(working->key_names[0], "OK");
    working->keys[0].keyboard1 = 13;
    sheet = std::make_unique<qnSettingsSheetModel>(
        *working, *loaded, [](int32_t id) { return qn::MakeSettingsPage(id, qnSettingsPageSources{}); },
        [this] { applied.push_back(*working); });
  }
  std::unique_ptr<qnSettings> working, loaded;
  std::unique_ptr<qnSettingsSheetModel> sheet;
  std::vector<qnSettings> applied;
};

// Visiting pages stores nothing new, so OK must skip the apply altogether.
TEST_F(SettingsSheet, OkWithoutAChangeNeitherApplies) {
  Open(1, 1);
  sheet->Show(2);
  sheet->Show(0);
  EXPECT_FALSE(sheet->apply_enabled());
  sheet->Ok();
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(sheet->applies(), 0);
}

TEST_F(SettingsSheet, OkStoresTheCurrentPageThenAppliesOnceInPageOrder) {
  Open(1, 1);
  auto* sound = dynamic_cast<qnSoundPageModel*>(sheet->Show(2));
  ASSERT_NE(sound, nullptr);
  sound->TypeVolume(qnVolume::kBgm, "55");
  // Typing into the page model is followed by an explicit notice to the sheet, which is what
  // enables Apply here.
  sheet->Changed();
  EXPECT_TRUE(sheet->apply_enabled());
  sheet->Show(4);  // the message page: the sound page stores on leaving
  EXPECT_EQ(working->sound.vol_bgm, 55);
  sheet->Ok();
  // Only visited pages take part; 1053 is among them because the sheet opens on it. Every page
  // first gets its kill, which stores it, and only then do the applies start. The real apply runs
  // once, right after the first page's, so it already sees the values of all pages.
  const std::vector<std::string> expected = {"kill 1053", "kill 1048",  "kill 1049", "apply 1053",
                                             "run-apply", "apply 1048", "apply 1049"};
  EXPECT_EQ(sheet->log(), expected);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].sound.vol_bgm, 55);
  EXPECT_FALSE(sheet->changed());
}

TEST_F(SettingsSheet, DetailedToSimpleDropsTheInputPageAndKeepsItsEdits) {
  Open(1, 1);
  auto* input = dynamic_cast<qnInputPageModel*>(sheet->Show(1));
  ASSERT_NE(input, nullptr);
  // The key is chosen by its row in the key list, and that row is looked up from the code.
  input->Choose(0, qn::FindKeyRow(qn::KeyboardKeyNames(), 'Z'));
  sheet->Changed();
  sheet->Show(0);
  sheet->ChooseType(0);
  EXPECT_EQ(sheet->pages().front(), 1053);
  // The simple set has no input page, so the sound page 1054 moves up to second place. The edited
  // key lives in working and survives the loss of its page.
  EXPECT_EQ(std::count(sheet->pages().begin(), sheet->pages().end(), 1047), 0);
  EXPECT_EQ(sheet->pages()[1], 1054);
  EXPECT_EQ(working->keys[0].keyboard1, 'Z');
  sheet->Ok();
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].keys[0].keyboard1, 'Z');
  EXPECT_EQ(applied[0].config_type, 0);
}

TEST_F(SettingsSheet, ResetBringsBackTheAuthorsValuesOnTheCurrentPage) {
  Open(1, 1);
  auto* sound = dynamic_cast<qnSoundPageModel*>(sheet->Show(2));
  ASSERT_NE(sound, nullptr);
  sound->TypeVolume(qnVolume::kBgm, "10");
  sheet->ResetCurrentPage();
  // The 90 comes from loaded; working still holds zero. The reset also marks the sheet as changed,
  // without a separate call to Changed.
  EXPECT_EQ(sound->volume(qnVolume::kBgm), 90);
  EXPECT_TRUE(sheet->changed());
}

TEST_F(SettingsSheet, ApplyThenCancelKeepsWhatWasApplied) {
  // Mode 0 gives the detailed set whatever the type, so tab 2 is still the sound page.
  Open(0, 0);
  EXPECT_EQ(sheet->pages().front(), 1061);
  auto* sound = dynamic_cast<qnSoundPageModel*>(sheet->Show(2));
  ASSERT_NE(sound, nullptr);
  sound->TypeVolume(qnVolume::kMaster, "30");
  sheet->Changed();
  sheet->Apply();
  EXPECT_FALSE(sheet->apply_enabled());
  sheet->Cancel();
  // One entry shows that Cancel neither applies again nor puts the old value back.
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].sound.vol_master, 30);
}

}  // namespace
