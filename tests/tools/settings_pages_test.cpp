// The settings pages as models: what the player types, moves and ticks, and
// what each page writes back into the working copy.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/settings.h"
#include "tools/sample_text.h"
#include "tools/settings_effect_page.h"
#include "tools/settings_font_page.h"
#include "tools/settings_input_page.h"
#include "tools/settings_message_page.h"
#include "tools/settings_sound_page.h"
#include "tools/settings_window_page.h"

namespace {

// Filling with zeros gives each test the same start: numbers are 0 and character arrays are empty
// strings. The memset holds only while qnSettings is plain data; a member with a constructor, such
// as a std::string, would be broken by it.
std::unique_ptr<qnSettings> Blank() {
  auto s = std::make_unique<qnSettings>();
  std::memset(s.get(), 0, sizeof(qnSettings));
  return s;
}

TEST(SoundPage, TypedVolumesAreKeptWithinRange) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  // Values beyond either end go to the nearest limit, so 150 gives 100 and -5 gives 0. Text
  // without a number, or no text, reads as 0.
  const Case cases[] = {{"150", "100"}, {"-5", "0"}, {"40", "40"}, {"1000", "100"}, {"abc", "0"}, {"", "0"}};
  auto s = Blank();
  for (const Case& c : cases) {
    // Each case gets a new model loaded from the same blank settings, so no typed text carries
    // over to the next.
    qnSoundPageModel page(kPageSound);
    page.Load(*s);
    page.TypeVolume(qnVolume::kSe, c.typed);
    EXPECT_EQ(page.edit_text(qnVolume::kSe), c.shown) << c.typed;
  }
}

TEST(SoundPage, MusicDuringVoiceNeverExceedsMusic) {
  auto s = Blank();
  s->sound.vol_bgm = 80;
  s->sound.vol_play = 60;
  qnSoundPageModel page(kPageSoundSimple);
  page.Load(*s);
  // The volume during voice was loaded as 60. Music at 40 is now below it, so it is pulled down to
  // 40 as well.
  page.TypeVolume(qnVolume::kBgm, "40");
  EXPECT_EQ(page.volume(qnVolume::kBgmDuringVoice), 40);
  // Raising it above the music raises the music.
  page.MoveTrack(qnVolume::kBgmDuringVoice, 100 - 70);
  EXPECT_EQ(page.volume(qnVolume::kBgm), 70);
  EXPECT_EQ(page.volume(qnVolume::kBgmDuringVoice), 70);
  // The track bars stand upside down, and the up-downs step within 0-100.
  EXPECT_EQ(page.track_position(qnVolume::kBgm), 30);
  // The master volume is 0 from Blank(), so a step of -10 has to stop at 0.
  page.Step(qnVolume::kMaster, -10);
  EXPECT_EQ(page.volume(qnVolume::kMaster), 0);
  page.Store(*s);
  EXPECT_EQ(s->sound.vol_bgm, 70);
  EXPECT_EQ(s->sound.vol_play, 70);
}

TEST(SoundPage, VoiceGroupsOfOneNameShareALineAndUnnamedOnesStayPlayed) {
  auto s = Blank();
  std::strcpy(s->sound.voices[0].voice, "Aoi");
  std::strcpy(s->sound.voices[3].voice, "Ren");
  std::strcpy(s->sound.voices[5].voice, "Aoi");
  s->sound.voices[0].play = 1;
  s->sound.voices[7].play = 0;  // no name
  qnSoundPageModel page(kPageSound);
  page.Load(*s);
  ASSERT_EQ(page.lines().size(), 2u);
  EXPECT_EQ(page.lines()[0].name, "Aoi");
  EXPECT_EQ(page.lines()[0].entries, (std::vector<int>{0, 5}));
  // One line stands for voices 0 and 5, so clearing it must clear both. Voice 3 starts at 0 and is
  // switched on through its own line.
  page.SelectLine(0, false);
  page.SelectLine(1, true);
  page.Store(*s);
  EXPECT_EQ(s->sound.voices[0].play, 0);
  EXPECT_EQ(s->sound.voices[5].play, 0);
  EXPECT_EQ(s->sound.voices[3].play, 1);
  // Voice 7 went in as 0 and comes out as 1. Without a name it has no line, so the player would
  // have no way to switch it back on here.
  EXPECT_EQ(s->sound.voices[7].play, 1);
  page.AllOn();
  page.Store(*s);
  EXPECT_EQ(s->sound.voices[0].play + s->sound.voices[5].play + s->sound.voices[3].play, 3);
}

TEST(SystemVoicePage, ListsNamedChannelsAndKeepsUnnamedOnesPlayed) {
  auto s = Blank();
  std::strcpy(s->system_voice.name[2], "Aoi");
  s->system_voice.play[2] = 1;
  qnSystemVoicePageModel page(kPageSystemVoice);
  page.Load(*s);
  ASSERT_EQ(page.lines().size(), 1u);
  EXPECT_TRUE(page.lines()[0].selected);
  page.AllOff();
  page.Store(*s);
  EXPECT_EQ(s->system_voice.play[2], 0);
  // Channel 0 has no name and began at 0, yet it is stored as played even after AllOff().
  EXPECT_EQ(s->system_voice.play[0], 1);
}

TEST(MessagePage, TypedWaitsAreReadWithTheirDecimals) {
  struct Case {
    const char* typed;
    int decimals;
    int stored;
    const char* shown;
  };
  // Stored values count units of the last decimal: 0.5 with two decimals is 50, and 1.5 with one
  // is 15. The upper limit is 100 in both scales, shown as 1.00 or 10.0. Extra digits are cut, not
  // rounded, so 2.55 with one decimal is 25. The last case exceeds a 32-bit integer and must still
  // end at the limit.
  const Case cases[] = {
      {"0.5", 2, 50, "0.50"},          {"2", 2, 100, "1.00"},  {"0.05", 2, 5, "0.05"},
      {"0.057", 2, 5, "0.05"},         {"-1", 2, 0, "0.00"},   {"x", 2, 0, "0.00"},
      {"1.5", 1, 15, "1.5"},           {"2.55", 1, 25, "2.5"}, {"11", 1, 100, "10.0"},
      {"99999999999", 1, 100, "10.0"},
  };
  for (const Case& c : cases) {
    const int value = qn::ParseSeconds(c.typed, c.decimals);
    EXPECT_EQ(value, c.stored) << c.typed;
    EXPECT_EQ(qn::FormatSeconds(value, c.decimals), c.shown) << c.typed;
  }
}

TEST(MessagePage, AutoSpeedBringsItsPresetWaits) {
  // Indexed by speed, each pair being the base wait and the wait per character. Track position 4
  // is speed 0 and brings 5 and 7; position 0 is speed 4 and brings 25 and 10.
  const qnAutoPreset expected[] = {{5, 7}, {8, 8}, {15, 5}, {17, 12}, {25, 10}};
  auto s = Blank();
  qnMessagePageModel page(kPageMessage);
  page.Load(*s);
  for (int speed = 0; speed <= 4; ++speed) {
    page.MoveAutoTrack(4 - speed);  // upside down
    EXPECT_EQ(page.values().auto_p, speed);
    EXPECT_EQ(page.values().base, expected[speed].base) << speed;
    EXPECT_EQ(page.values().char_, expected[speed].per_char) << speed;
  }
  page.TypeCharWait("0.5");
  EXPECT_EQ(page.char_text(), "0.50");
  // Position 1 gives speed 3, and the sample text then ticks every 3 * 17 = 51 ms.
  page.MoveDisplayTrack(1);
  EXPECT_EQ(page.values().speed, 3);
  EXPECT_EQ(page.sample_tick_ms(), 3 * 17);
}

TEST(MessagePage, DetailedTimingSwapsWhichControlsAreLive) {
  auto s = Blank();
  qnMessagePageModel page(kPageMessage);
  page.Load(*s);
  EXPECT_TRUE(page.auto_track_enabled());
  EXPECT_FALSE(page.waits_enabled());
  // The automatic track and the typed waits exclude each other: switching detailed timing on
  // disables the first and enables the second.
  page.SetDetailedTiming(true);
  EXPECT_FALSE(page.auto_track_enabled());
  EXPECT_TRUE(page.waits_enabled());
  // The simple page has no detailed timing: it leaves it off.
  s->message.ind = 1;
  qnMessagePageModel simple(kPageMessageSimple);
  simple.Load(*s);
  simple.Store(*s);
  EXPECT_EQ(s->message.ind, 0);
}

TEST(EffectPage, HideSecondsStayWithinOneToNinetyNine) {
  auto s = Blank();
  s->effect.auto_cds = 5;
  qnEffectPageModel page(kPageEffect);
  page.Load(*s);
  page.TypeHideSeconds("0");
  EXPECT_EQ(page.hide_seconds_text(), "1");
  page.TypeHideSeconds("150");  // two characters are taken: 15
  EXPECT_EQ(page.hide_seconds_text(), "15");
  // 15 + 200 would be 215, so the step stops at 99.
  page.StepHideSeconds(200);
  EXPECT_EQ(page.hide_seconds_text(), "99");
  page.ChooseSpeed(2);
  page.Store(*s);
  EXPECT_EQ(s->effect.auto_cds, 99);
  EXPECT_EQ(s->effect.speed, 2);
}

// etc_dragwnd is the permission and enabledrag the player's choice. Without the permission the
// stored 1 is shown as off, SetDrag(true) does not get through, and Store() writes 0 over it.
TEST(WindowPage, DraggingNeedsTheAuthorsPermission) {
  auto s = Blank();
  s->etc_dragwnd = 0;
  s->game.enabledrag = 1;
  qnWindowPageModel page(kPageWindow);
  page.Load(*s);
  EXPECT_FALSE(page.drag_enabled());
  EXPECT_FALSE(page.drag());
  page.SetDrag(true);
  page.Store(*s);
  EXPECT_EQ(s->game.enabledrag, 0);

  s->etc_dragwnd = 1;
  // Loading again brings the changed permission into the model, and the same SetDrag(true) is now
  // stored.
  page.Load(*s);
  page.SetDrag(true);
  page.Store(*s);
  EXPECT_EQ(s->game.enabledrag, 1);
}

TEST(WindowPage, ColourBarsStandUpsideDownOverTheStoredBytes) {
  auto s = Blank();
  s->game.wndcolor = 0x80102030;  // opacity 0x80, red 0x10, green 0x20, blue 0x30
  qnWindowPageModel page(kPageWindow);
  page.Load(*s);
  EXPECT_EQ(page.part(qnColourPart::kRed), 0x10);
  EXPECT_EQ(page.track_position(qnColourPart::kBlue), 255 - 0x30);
  // A bar's position is 255 minus its byte, so opacity at 0 stores 0xFF and green at 255 stores
  // 0x00. Red and blue were not moved and keep 0x10 and 0x30, which makes 0xFF100030.
  page.MoveTrack(qnColourPart::kOpacity, 0);
  page.MoveTrack(qnColourPart::kGreen, 255);
  page.Store(*s);
  EXPECT_EQ(s->game.wndcolor, 0xFF100030u);
}

TEST(FontPage, ProportionalFacesComeOnlyWhenTheFlagWasSet) {
  bool asked_proportional = false;
  // Stands in for the font list and records which kind the page asked for. "Prop" is in the
  // proportional list only, at row 1, so the selected row shows which list was used.
  auto faces = [&](bool proportional) {
    asked_proportional = proportional;
    return proportional ? std::vector<std::string>{"Mono", "Prop"} : std::vector<std::string>{"Mono"};
  };
  auto s = Blank();
  std::strcpy(s->font_face, "Prop");
  qnFontPageModel page(kPageFont, faces);
  page.Load(*s);
  EXPECT_FALSE(asked_proportional);
  EXPECT_EQ(page.face_row(), 0);  // the stored face is missing: the first
  s->font_proportional = 1;
  page.Load(*s);
  EXPECT_EQ(page.face_row(), 1);
  EXPECT_TRUE(page.variable_spacing_enabled());
}

TEST(FontPage, ResetRestoresTheAuthorsFaceAndClearsTheRest) {
  auto faces = [](bool) { return std::vector<std::string>{"Mono", "Gothic"}; };
  auto s = Blank();
  std::strcpy(s->font_face, "Mono");
  auto loaded = Blank();
  std::strcpy(loaded->font_face, "Gothic");
  loaded->font_shadow_rightdown = 1;
  // Bold is on in the loaded settings too, so the check after Reset() shows that bold is cleared
  // and not copied from them.
  loaded->font_bold = 1;
  qnFontPageModel page(kPageFontSimple, faces);
  page.Load(*s);
  page.SetFlag(kIdBold, true);
  page.SetFlag(kIdProportional, true);
  page.SetFlag(kIdVariableSpacing, true);
  EXPECT_EQ(page.preview_weight(), 700);
  page.Reset(*loaded);
  EXPECT_EQ(page.face_row(), 1);
  EXPECT_TRUE(page.shadow());
  EXPECT_FALSE(page.bold());
  EXPECT_FALSE(page.proportional());
  EXPECT_FALSE(page.variable_spacing());
  EXPECT_TRUE(page.variable_spacing_enabled());
  page.Store(*s);
  EXPECT_STREQ(s->font_face, "Gothic");
  EXPECT_EQ(s->font_fixed, 1);  // variable spacing off = fixed spacing
  EXPECT_EQ(s->font_bold, 0);
}

// Buttons 0 and 2 have names and button 1 has none, which leaves a gap in the listed numbers. The
// tests address a button's controls by slot: 0 and 1 are the two keyboard keys, 2 is the first
// mouse button and 4 the first joypad button.
class InputPage : public ::testing::Test {
 protected:
  void SetUp() override {
    s = Blank();
    std::strcpy(s->key_names[0], "OK");
    std::strcpy(s->key_names[2], "Skip");
    s->keys[0].keyboard1 = 13;
    s->keys[0].rep_keyboard1 = 1;
    s->keys[0].mouse1 = 1;
    s->keys[2].keyboard1 = 108;  // no row in the keyboard table
    s->keys[2].keyboard2 = 0;
    s->keys[2].rep_keyboard2 = 1;  // shown unchecked: nothing is bound
  }
  std::unique_ptr<qnSettings> s;
};

TEST_F(InputPage, ListsDefinedButtonsAndShowsTheFirst) {
  qnInputPageModel page;
  page.Load(*s);
  EXPECT_EQ(page.listed(), (std::vector<int>{0, 2}));
  EXPECT_EQ(page.selected(), 0);
  // The row is turned back into its key code, so the check does not depend on where code 13 stands
  // in the table.
  EXPECT_EQ(qnInputPageModel::Table(0)[page.shown_row(0)].code, 13);
  EXPECT_TRUE(page.shown_repeat(0));
  EXPECT_EQ(page.shown_row(2), 1);  // "左クリック"
}

TEST_F(InputPage, ARepeatBoxOfAnUnboundSlotShowsUnchecked) {
  qnInputPageModel page;
  page.Load(*s);
  page.Select(2);
  EXPECT_EQ(page.shown_row(1), 0);  // "設定無し"
  EXPECT_FALSE(page.shown_repeat(1));
}

TEST_F(InputPage, ACodeWithoutARowIsKeptWhenTheButtonIsLeft) {
  qnInputPageModel page;
  page.Load(*s);
  page.Select(2);
  // Row -1 means that the code has no row to show. Leaving the button must not take this for a
  // choice, or code 108 would be lost.
  EXPECT_EQ(page.shown_row(0), -1);
  page.Select(0);  // stores the controls into button 2
  page.Store(*s);
  EXPECT_EQ(s->keys[2].keyboard1, 108);
  // A real choice still replaces it.
  page.Select(2);
  page.Choose(0, qn::FindKeyRow(qn::KeyboardKeyNames(), 'A'));
  page.Store(*s);
  EXPECT_EQ(s->keys[2].keyboard1, 'A');
}

TEST_F(InputPage, ChoicesAndRepeatsStoreIntoTheShownButton) {
  qnInputPageModel page;
  page.Load(*s);
  page.Choose(4, qn::FindKeyRow(qn::JoypadKeyNames(), 5));
  page.SetRepeat(4, true);
  // Leaving button 0 stores its controls, so the joypad choice has to land there and not in button
  // 2, which is shown when Store() runs. The keyboard key that was not touched stays 13.
  page.Select(2);
  page.Store(*s);
  EXPECT_EQ(s->keys[0].joypad1, 5);
  EXPECT_EQ(s->keys[0].rep_joypad1, 1);
  EXPECT_EQ(s->keys[0].keyboard1, 13);
}

TEST(KeyNames, TablesStartWithNothingBoundAndLackCode108) {
  EXPECT_EQ(qn::KeyboardKeyNames().size(), 106u);
  EXPECT_EQ(qn::MouseKeyNames().size(), 8u);
  EXPECT_EQ(qn::JoypadKeyNames().size(), 15u);
  EXPECT_EQ(qn::FindKeyRow(qn::KeyboardKeyNames(), 0), 0);
  EXPECT_EQ(qn::FindKeyRow(qn::KeyboardKeyNames(), 108), -1);
  // Rows are not codes: code 226 sits in row 105, the last of the 106.
  EXPECT_EQ(qn::FindKeyRow(qn::KeyboardKeyNames(), 226), 105);
  EXPECT_EQ(qn::FindKeyRow(qn::MouseKeyNames(), 8), -1);
}

}  // namespace

namespace {

TEST(SampleText, TypesOneCharacterPerTickAndStartsAgain) {
  // "あA" then a cut-off lead byte at the end.
  qnSampleText sample(std::string("\x82\xa0") + "A" + "\x82");
  EXPECT_EQ(sample.shown(), "");
  sample.Tick();
  EXPECT_EQ(sample.shown(), "\x82\xa0");
  sample.Tick();
  EXPECT_EQ(sample.shown(),
            "\x82\xa0"
            "A");
  sample.Tick();  // a lead byte without its trail is one character
  EXPECT_EQ(sample.shown().size(), 4u);
  // The shown text grows through 0, 2, 3 and 4 bytes. The tick after the whole text only clears
  // it, and typing would begin again on the next one.
  sample.Tick();
  EXPECT_EQ(sample.shown(), "");
  sample.ShowWhole();
  EXPECT_EQ(sample.shown().size(), 4u);
}

}  // namespace
