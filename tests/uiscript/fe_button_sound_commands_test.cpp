// Object commands on buttons (enabling, locks, key-grid cells, attached
// controls, focus requests) and on sounds (playing, channels, types and the
// play list of a SNDTABLE).
#include <gtest/gtest.h>

#include <string>

#include "core/random.h"
#include "tests/uiscript/fe_object_commands_fixture.h"
#include "uiscript/fe_button_object.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_script_request.h"
#include "uiscript/fe_sound_objects.h"

namespace {

using qvrtest::FeObjectCommands;

class FeButtonCommands : public FeObjectCommands {
 protected:
  void SetUp() override {
    // The base set-up runs first, since Load needs what it prepares.
    FeObjectCommands::SetUp();
    Load({"#DEFINE", "BUTTON btn", "BUTTON btns[3]", "IMAGE pic", "SCROLL scr", "SLIDER sld", "SOUND snd"});
  }
  qnFEScriptObjButton* Button(const char* name, int32_t index = 0) { return qn::fe::AsButton(Find(name, index)); }
};

TEST_F(FeButtonCommands, EnableTakesButtonsAndControlsAndDefaultsToOff) {
  struct Case {
    const char* line;
    const char* object;
    int32_t enabled;
  };
  // A missing argument counts as 0, and any other number is stored as 1, as the 5 shows.
  const Case cases[] = {
      {"btn enable", "btn", 0},   {"btn enable 5", "btn", 1}, {"scr enable 0", "scr", 0},
      {"sld enable 0", "sld", 0}, {"pic enable 0", "pic", 1},  // an IMAGE keeps its flag
  };
  for (const Case& c : cases) {
    Run(c.line);
    EXPECT_EQ(Find(c.object)->enabled(), c.enabled) << c.line;
  }
  // each, skip: past a deleted element.
  context_.RemoveObjects("btns", 1);
  Run("btns enable 0");
  EXPECT_EQ(Button("btns", 0)->enabled(), 0);
  EXPECT_EQ(Button("btns", 2)->enabled(), 0);
}

TEST_F(FeButtonCommands, LockAndKeyblock) {
  Run("btn lock 1");
  EXPECT_EQ(Button("btn")->locked(), 1);
  Run("btn keyblock 2 3 4");
  EXPECT_EQ(Button("btn")->key_block(), 2);
  EXPECT_EQ(Button("btn")->key_column(), 3);
  EXPECT_EQ(Button("btn")->key_row(), 4);
  // Without arguments all three values go back to -1, which takes the button off the key grid.
  Run("btn keyblock");
  EXPECT_EQ(Button("btn")->key_block(), -1);
  EXPECT_EQ(Button("btn")->key_column(), -1);
  EXPECT_EQ(Button("btn")->key_row(), -1);
}

TEST_F(FeButtonCommands, AttachAnObjectThatIsThereElseDetach) {
  const char* name = nullptr;
  int32_t index = -1;
  Run("btn attach scr");
  ASSERT_EQ(Button("btn")->GetAttachedObject(&name, &index), 1);
  EXPECT_STREQ(name, "scr");
  EXPECT_EQ(index, 0);
  // A name that finds no object does not keep the earlier link: scr is detached.
  Run("btn attach nothing_here");
  EXPECT_EQ(Button("btn")->GetAttachedObject(&name, &index), 0);
  // The element number in brackets is stored with the name, so index becomes 2.
  Run("btn attach btns[2]");
  ASSERT_EQ(Button("btn")->GetAttachedObject(&name, &index), 1);
  EXPECT_EQ(index, 2);
  Run("btn attach");
  EXPECT_EQ(Button("btn")->GetAttachedObject(&name, &index), 0);
}

TEST_F(FeButtonCommands, SetactAndNoactQueueFocusRequestsNamingTheButton) {
  Run("btns[2] setact");
  Run("btn noact 1");
  Run("pic setact");   // not a button
  Run("btns setact");  // every element: no one button
  // Four commands ran but only two requests are waiting, and they come out in the order they were
  // queued. The element number travels in aux: 2 for btns[2], 0 for the plain btn. The last pop
  // fails because the image and the whole array queued nothing.
  qnFEScriptRequest request;
  ASSERT_TRUE(context_.PopRequest(&request));
  EXPECT_EQ(request.kind, qn::kFERequestFocus);
  EXPECT_EQ(request.text, "btns");
  EXPECT_EQ(request.aux, 2);
  ASSERT_TRUE(context_.PopRequest(&request));
  EXPECT_EQ(request.kind, qn::kFERequestDefaultFocus);
  EXPECT_EQ(request.text, "btn");
  EXPECT_EQ(request.aux, 0);
  EXPECT_FALSE(context_.PopRequest(&request));
}

class FeSoundCommands : public FeObjectCommands {
 protected:
  void SetUp() override {
    FeObjectCommands::SetUp();
    // SIZE 4 gives the table entries 0 to 3, the range the index tests below rely on.
    Load({"#DEFINE", "SOUND snd", "SOUND snds[3]", "SNDTABLE tbl", "IMAGE pic", "#OBJECT SIZE", "tbl 4"});
  }
  // Also used with "tbl", because a table can be viewed as a sound and shares its playing state,
  // loop count and event flag.
  qnFEScriptObjSound* Sound(const char* name, int32_t index = 0) { return qn::fe::AsSound(Find(name, index)); }
  qnFEScriptObjSndTable* Table() { return qn::fe::AsSndTable(Find("tbl")); }
};

TEST_F(FeSoundCommands, PlayRequestsWithLoopsAndEventFlag) {
  // Both fields are set by hand first, so the play command can be seen to keep the loop count of 3
  // and to turn the event flag back to 1.
  Sound("snd")->SetLoopCount(3);
  Sound("snd")->SetEventFlag(0);
  Run("snd play");
  EXPECT_TRUE(Sound("snd")->playing());
  EXPECT_EQ(Sound("snd")->loop_count(), 3);  // not given: kept
  EXPECT_EQ(Sound("snd")->event_flag(), 1);
  Run("tbl play 2 0");
  EXPECT_TRUE(Sound("tbl")->playing());
  EXPECT_EQ(Sound("tbl")->loop_count(), 2);
  EXPECT_EQ(Sound("tbl")->event_flag(), 0);
  // one: an array reference plays nothing.
  Run("snds play");
  for (int32_t e = 0; e < 3; ++e) EXPECT_FALSE(Sound("snds", e)->playing()) << e;
}

TEST_F(FeSoundCommands, ChannelAndTypeStopAtADeletedElement) {
  // With element 1 gone, the commands change element 0 and stop. Element 2 keeps its defaults,
  // channel -1 and type 0.
  context_.RemoveObjects("snds", 1);
  Run("snds channel 4");
  Run("snds stype 2");
  EXPECT_EQ(Sound("snds", 0)->channel(), 4);
  EXPECT_EQ(Sound("snds", 0)->sound_type(), 2);
  EXPECT_EQ(Sound("snds", 2)->channel(), -1);
  EXPECT_EQ(Sound("snds", 2)->sound_type(), 0);
}

TEST_F(FeSoundCommands, SndtblFillsEntriesWithBoundedNames) {
  Run("tbl sndtbl 0 intro 5");
  Run("tbl sndtbl 1 theme");
  // Indexes 4 and -1 are just outside the four entries and must change nothing.
  Run("tbl sndtbl 4 outside 1");
  Run("tbl sndtbl -1 outside 1");
  // A name that does not fit an entry is refused whole, never cut.
  Run("tbl sndtbl 2 " + std::string(31, 'a') + " 1");
  Run("tbl sndtbl 3 " + std::string(32, 'b') + " 1");
  EXPECT_STREQ(Table()->entry(0).name.c_str(), "intro");
  EXPECT_EQ(Table()->entry(0).enabled, 1);
  EXPECT_STREQ(Table()->entry(1).name.c_str(), "theme");
  // The last argument was left out for entry 1, which makes it 0 although the name is stored.
  EXPECT_EQ(Table()->entry(1).enabled, 0);
  EXPECT_EQ(Table()->entry(2).name.view(), std::string(31, 'a'));
  EXPECT_STREQ(Table()->entry(3).name.c_str(), "");
  EXPECT_EQ(Table()->entry(3).enabled, 0);
}

TEST_F(FeSoundCommands, NextRevRepeatAndShuffle) {
  // Fills the four entries with s0 to s3, all enabled.
  for (int32_t e = 0; e < 4; ++e) Run("tbl sndtbl " + std::to_string(e) + " s" + std::to_string(e) + " 1");
  Run("tbl setid 3");
  Run("tbl next");
  EXPECT_EQ(Table()->position(), 3);  // no repeat: stays at the end
  Run("tbl repeat 1");
  EXPECT_EQ(Table()->repeat(), 1);
  // With repeat on, next wraps from 3 to 0 and rev wraps back from 0 to 3.
  Run("tbl next");
  EXPECT_EQ(Table()->position(), 0);
  Run("tbl rev");
  EXPECT_EQ(Table()->position(), 3);
  qnRandom random;
  random.Seed(7);
  // The first argument turns shuffling on and the second names the entry to put first. Only slot 0
  // is checked, since the order of the rest is random.
  Run("tbl shuffle 1 2");
  EXPECT_EQ(Table()->shuffled(), 1);
  EXPECT_EQ(Table()->order(0), 2);
  EXPECT_EQ(Table()->position(), 0);
  // Turning it off restores the plain order, where slot n holds entry n. Entry 2 was current in
  // slot 0, so the position has to move to slot 2 to keep it.
  Run("tbl shuffle 0");
  EXPECT_EQ(Table()->shuffled(), 0);
  for (int32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(Table()->order(slot), slot);
  EXPECT_EQ(Table()->CurrentEntry(), 2);  // the current entry stays current
  // On a SOUND these do nothing.
  Run("snd next");
  Run("snd shuffle 1 0");
  EXPECT_STREQ(Sound("snd")->file_name(), "");
}

}  // namespace
