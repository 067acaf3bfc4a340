// Sound objects: their set-up and flags, and the play list of a SNDTABLE:
// selecting, stepping, wrapping, shuffling, and tables with nothing to play.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/random.h"
#include "script/script_object_set.h"
#include "tests/uiscript/fe_objects_fixture.h"
#include "uiscript/fe_sound_objects.h"

namespace {

using qvrtest::FeObjectScript;

// Drives sound objects in two ways: through script lines that the fixture loads and looks up by
// name, and as bare objects built with a null argument and called directly. A table keeps its
// entries apart from the order they are taken in: position() is a slot, order(slot) is the entry
// in that slot, and CurrentEntry() is the entry of the current slot. Taking an entry copies its
// file name and enabled flag into the object and raises file_changed(), which TakeFileChanged()
// clears. Fill() sizes a table before it sets entries, because a resize resets their flags.
class FeSoundObjects : public FeObjectScript {};

TEST_F(FeSoundObjects, ObjectLinesSetTheSoundFields) {
  Load({"#DEFINE", "SOUND se", "SNDTABLE bgm", "SNDTABLE empty", "SNDTABLE huge",
        "#OBJECT FILE STYPE CHANNEL TYPE GROUP SIZE", "se click 2 5 1 voice 4", "bgm song 0 -1 0 music 3",
        "empty - 0 -1 0 music 0", "huge - 0 -1 0 music 70000"});
  const qnFEScriptObjSound* se = qn::fe::AsSound(Find("se"));
  ASSERT_NE(se, nullptr);
  EXPECT_STREQ(se->file_name(), "click");
  EXPECT_EQ(se->file_changed(), 1);
  EXPECT_EQ(se->sound_type(), 2);
  EXPECT_EQ(se->channel(), 5);
  EXPECT_EQ(se->fixed_level(), 1);
  EXPECT_STREQ(se->group_name(), "voice");
  EXPECT_EQ(se->changed(), 1);
  EXPECT_EQ(se->level(), 100);
  EXPECT_EQ(se->event_flag(), 1);
  EXPECT_EQ(qn::fe::AsSndTable(Find("se")), nullptr);  // SIZE is a SNDTABLE's only

  // Giving bgm a file and a size does not raise changed(); a new file has its own flag,
  // file_changed().
  qnFEScriptObjSndTable* bgm = qn::fe::AsSndTable(Find("bgm"));
  ASSERT_NE(bgm, nullptr);
  EXPECT_EQ(bgm->count(), 3);
  EXPECT_EQ(bgm->channel(), -1);
  EXPECT_EQ(bgm->changed(), 0);  // nothing differed
  EXPECT_EQ(bgm->position(), -1);
  EXPECT_EQ(bgm->entry(2).enabled, 0);
  EXPECT_EQ(qn::fe::AsSndTable(Find("empty"))->count(), 0);
  // A size past the limit is refused, not allocated.
  EXPECT_EQ(qn::fe::AsSndTable(Find("huge"))->count(), 0);
}

// The first three setters repeat the values a new sound already has, so changed() stays 0; a pan
// of -50 differs and raises it. A play request raises changed() and a stop request does not, but
// both raise the play-state flag, which TakePlayStateChanged() returns once and clears.
TEST(FeSoundFlags, PlayAndStopRequests) {
  qnFEScriptObjSound sound(nullptr);
  sound.SetLevel(100);
  sound.SetPan(0);
  sound.SetLoopCount(0);
  EXPECT_EQ(sound.changed(), 0);
  sound.SetPan(-50);
  EXPECT_EQ(sound.changed(), 1);
  sound.SetChanged(0);
  sound.RequestPlay();
  EXPECT_TRUE(sound.playing());
  EXPECT_EQ(sound.changed(), 1);
  EXPECT_EQ(sound.TakePlayStateChanged(), 1);
  EXPECT_EQ(sound.TakePlayStateChanged(), 0);
  sound.SetChanged(0);
  sound.RequestStop();
  EXPECT_FALSE(sound.playing());
  EXPECT_EQ(sound.stop_requested(), 1);
  EXPECT_EQ(sound.changed(), 0);
  EXPECT_EQ(sound.TakePlayStateChanged(), 1);
  // A name of 256 characters is refused whole: the earlier name stays instead of a cut one.
  const std::string too_long(256, 'a');
  ASSERT_TRUE(sound.SetFileName("a"));
  EXPECT_FALSE(sound.SetFileName(too_long.c_str()));
  EXPECT_STREQ(sound.file_name(), "a");
}

// A table of entries "e0", "e1", ... with the given enabled flags.
void Fill(qnFEScriptObjSndTable& table, const std::vector<int32_t>& enabled) {
  // The size comes first so that the indices below exist. A failed ASSERT here leaves this helper
  // only, and the calling test goes on.
  ASSERT_TRUE(table.SetTableSize(static_cast<int32_t>(enabled.size())));
  for (size_t i = 0; i < enabled.size(); ++i)
    table.SetEntry(static_cast<int32_t>(i), ("e" + std::to_string(i)).c_str(), enabled[i]);
}

// One selection: a table is filled from the flags, moved to the start slot, then asked for slot p.
// A negative start skips the first move, which leaves the table without a current slot (-1).
struct SelectCase {
  std::vector<int32_t> enabled;
  int32_t repeat;
  int32_t start;  // the position before
  int32_t p;
  int32_t position;  // after
  const char* file;  // "" when nothing was taken
  bool play_stopped;
};

TEST(FeSoundTable, SelectPositionTakesThePlayableEntry) {
  // A request outside the table depends on repeat: with three enabled entries, -4 gives slot 0
  // without it and slot 2 with it, while 9 gives slot 2 without it and slot 0 with it. A disabled
  // slot is passed over going up, so asking for 1 in {1, 0, 1} gives 2.
  const SelectCase cases[] = {
      {{1, 1, 1}, 0, -1, 1, 1, "e1", false},
      {{1, 0, 1}, 0, -1, 1, 2, "e2", false},
      {{1, 1, 1}, 0, -1, -4, 0, "e0", false},
      {{1, 1, 1}, 1, -1, -4, 2, "e2", false},
      {{1, 1, 1}, 0, -1, 9, 2, "e2", false},
      {{1, 1, 1}, 1, -1, 9, 0, "e0", false},
      // Past the end without repeat: the last enabled slot, and play stops.
      {{1, 1, 0}, 0, 0, 2, 1, "", true},
      // With repeat the scan starts again from the top.
      {{0, 1, 0}, 1, 1, 2, 1, "e1", false},
      // Every entry disabled and repeat: the first slot, as there is no
      // current one.
      {{0, 0, 0}, 1, -1, 3, 0, "e0", false},
      {{0, 0, 0}, 0, 1, 0, -1, "", true},
      // An empty table has nothing to play.
      {{}, 0, -1, 0, -1, "", true},
      {{}, 1, -1, -1, -1, "", true},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const SelectCase& c = cases[k];
    qnFEScriptObjSndTable table(nullptr);
    Fill(table, c.enabled);
    table.SetRepeat(c.repeat);
    if (c.start >= 0) table.SelectPosition(c.start);
    // The move to the start slot may have left a file name and a raised flag. Both are reset, the
    // flag last since setting a name can raise it, so the checks see the second selection alone.
    table.SetFileName("");
    table.TakeFileChanged();
    // Playing beforehand makes a stop visible: playing() turns false only if the selection ended
    // it.
    table.RequestPlay();
    table.SelectPosition(c.p);
    EXPECT_EQ(table.position(), c.position) << k;
    EXPECT_STREQ(table.file_name(), c.file) << k;
    EXPECT_EQ(table.file_changed(), *c.file ? 1 : 0) << k;
    EXPECT_EQ(table.stop_requested(), c.play_stopped ? 1 : 0) << k;
    EXPECT_EQ(table.playing(), !c.play_stopped) << k;
  }
}

TEST(FeSoundTable, WithEveryEntryDisabledARepeatingTableReplaysTheCurrentOne) {
  qnFEScriptObjSndTable table(nullptr);
  Fill(table, {1, 1, 1});
  table.SetRepeat(1);
  table.SelectPosition(2);
  // The flags go off after slot 2 was selected, so the table still has a current slot. Next() then
  // finds no enabled entry on its way round and falls back to slot 2, whose flag of 0 it copies.
  for (int32_t i = 0; i < 3; ++i) table.SetEntry(i, ("e" + std::to_string(i)).c_str(), 0);
  table.Next();
  EXPECT_EQ(table.position(), 2);
  EXPECT_STREQ(table.file_name(), "e2");
  EXPECT_EQ(table.enabled(), 0);
}

TEST(FeSoundTable, SelectingAnEntryTakesItsEnabledFlag) {
  qnFEScriptObjSndTable table(nullptr);
  Fill(table, {0, 0});
  table.SetRepeat(1);
  // Slot 1 is asked for but slot 0 is taken: nothing is enabled and there is no current slot to
  // return to.
  table.SelectPosition(1);
  EXPECT_EQ(table.position(), 0);
  EXPECT_EQ(table.enabled(), 0);
  EXPECT_EQ(table.CurrentEntry(), 0);
}

// The enabled slots are 0, 2 and 4. From -1 three steps visit them in turn; the fourth stays on 4
// without repeat and returns to 0 with it. Going back from 2 skips slot 1 and reaches 0, and one
// step more stays there or wraps to 4.
TEST(FeSoundTable, NextAndPreviousWrapOnlyWithRepeat) {
  for (const int32_t repeat : {0, 1}) {
    qnFEScriptObjSndTable table(nullptr);
    Fill(table, {1, 0, 1, 0, 1});
    table.SetRepeat(repeat);
    std::vector<int32_t> positions;
    for (int i = 0; i < 4; ++i) {
      table.Next();
      positions.push_back(table.position());
    }
    EXPECT_EQ(positions, (std::vector<int32_t>{0, 2, 4, repeat ? 0 : 4})) << repeat;
    table.SelectPosition(2);
    table.Previous();
    EXPECT_EQ(table.position(), 0) << repeat;
    table.Previous();
    EXPECT_EQ(table.position(), repeat ? 4 : 0) << repeat;
    EXPECT_STREQ(table.file_name(), repeat ? "e4" : "e0");
  }
}

// The seed is fixed, yet no test here expects a particular shuffled order, only which entry leads
// or that the set of entries is whole.
class FeSoundShuffle : public ::testing::Test {
 protected:
  void SetUp() override { random_.Seed(12345); }
  qnRandom random_;
};

TEST_F(FeSoundShuffle, AShuffleWithAFirstEntryLeadsWithItAndResetRestoresTheOrder) {
  qnFEScriptObjSndTable table(nullptr);
  Fill(table, {1, 1, 1, 1, 1, 1});
  table.SelectPosition(2);
  table.Shuffle(3);
  EXPECT_EQ(table.shuffled(), 1);
  EXPECT_EQ(table.order(0), 3);
  EXPECT_EQ(table.position(), 0);
  EXPECT_EQ(table.CurrentEntry(), 3);
  // Sorting the order shows that the shuffle lost and doubled no entry, whatever sequence it drew.
  std::vector<int32_t> seen;
  for (int32_t slot = 0; slot < table.count(); ++slot) seen.push_back(table.order(slot));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  // Back in order, the current entry stays current.
  table.ResetOrder();
  EXPECT_EQ(table.shuffled(), 0);
  // Entry 3 was in slot 0 while shuffled; in plain order it sits in slot 3, so the position moves
  // to keep the entry.
  EXPECT_EQ(table.position(), 3);
  EXPECT_EQ(table.CurrentEntry(), 3);
  for (int32_t slot = 0; slot < table.count(); ++slot) EXPECT_EQ(table.order(slot), slot);
}

TEST_F(FeSoundShuffle, AShuffleWhilePlayingTakesTheNewCurrentFile) {
  qnFEScriptObjSndTable table(nullptr);
  Fill(table, {0, 1, 1, 1});
  // Entry 0 is disabled, so this lands on slot 1 and gives the table a current slot before it is
  // shuffled.
  table.SelectPosition(0);
  table.RequestPlay();
  // A first entry of -1 asks for none in particular. The flag is then cleared, so a raised one
  // below can come from the second shuffle alone.
  table.Shuffle(-1);
  table.TakeFileChanged();
  // Shuffled and playing: the next shuffle makes the file again.
  table.Shuffle(2);
  EXPECT_EQ(table.file_changed(), 1);
  EXPECT_EQ(table.order(0), 2);
  EXPECT_STREQ(table.file_name(), "e2");
}

TEST_F(FeSoundShuffle, TablesWithNothingToShuffleOrTakeAreLeftAlone) {
  qnFEScriptObjSndTable empty(nullptr);
  empty.RequestPlay();
  empty.Shuffle(0);
  empty.Shuffle(-1);
  EXPECT_EQ(empty.position(), -1);
  EXPECT_EQ(empty.shuffled(), 0);
  // Zero is an accepted size, and shuffling with an entry such a table lacks leaves it empty.
  ASSERT_TRUE(empty.SetTableSize(0));
  empty.Shuffle(1);
  EXPECT_EQ(empty.count(), 0);

  // Nothing enabled: no current slot, so a shuffled and playing table has
  // no entry to take its file from.
  qnFEScriptObjSndTable silent(nullptr);
  Fill(silent, {0, 0, 0});
  silent.SelectPosition(0);
  ASSERT_EQ(silent.position(), -1);
  silent.RequestPlay();
  // This shuffle makes the table a shuffled one, so the next meets the case of shuffled, playing
  // and no current slot. Entry 1 still goes to the front of the order.
  silent.Shuffle(-1);
  silent.Shuffle(1);
  EXPECT_EQ(silent.position(), -1);
  EXPECT_EQ(silent.order(0), 1);
}

TEST(FeSoundTable, ResizingKeepsOnlyAPositionTheNewTableHas) {
  qnFEScriptObjSndTable table(nullptr);
  Fill(table, {1, 1, 1, 1});
  table.SelectPosition(3);
  // Slot 3 exists in a table of five, so the position stays, but its entry is reset and its flag
  // is 0. A table of two has no slot 3, so the position drops to -1.
  ASSERT_TRUE(table.SetTableSize(5));
  EXPECT_EQ(table.position(), 3);
  EXPECT_EQ(table.entry(3).enabled, 0);
  ASSERT_TRUE(table.SetTableSize(2));
  EXPECT_EQ(table.position(), -1);
  EXPECT_EQ(table.CurrentEntry(), 0);
  EXPECT_FALSE(table.SetTableSize(-1));
  EXPECT_FALSE(table.SetTableSize(qn::kFEMaxSoundTableEntries + 1));
  EXPECT_EQ(table.count(), 2);
  // Indices 2 and -1 lie just outside a table of two. The 32-character name is too long, and the
  // flag passed with it is not taken either.
  table.SetEntry(2, "past", 1);
  table.SetEntry(-1, "before", 1);
  table.SetEntry(0, std::string(32, 'n').c_str(), 1);
  EXPECT_EQ(table.entry(0).enabled, 0);
}

TEST_F(FeSoundObjects, MotionsMoveThePanAndTheLevel) {
  AddMotion("fade", "set H24.f f:-30.0\nset H112 0x32000000\nnative 38 0");
  Load({"#DEFINE", "SOUND se"});
  auto* se = qn::fe::AsSound(Find("se"));
  ASSERT_NE(se, nullptr);
  se->SetPan(20);
  se->SetLevel(80);
  // Copies the pan into the x position and the level into the top byte of the colour, where a
  // motion works on them: 20 becomes 20.0 and 80 becomes 80 << 24.
  se->WriteMotionState();
  EXPECT_EQ(se->motions().base_state().position[0], 20.0f);
  EXPECT_EQ(se->motions().base_state().colour, 80u << 24);
  EXPECT_EQ(se->motions().base_state().scale[0], 0.0f);
  EXPECT_EQ(se->ChannelState().colour, 80u << 24);
  EXPECT_EQ(se->ChannelState().scale[0], 1.0f);
  // Cleared so that the flag checked at the end comes from the motion. Advancing the root reaches
  // the sound, whose pan becomes -30 and whose level becomes 0x32, the top byte of 0x32000000.
  se->SetChanged(0);
  ASSERT_EQ(se->StartMotion("mot/fade.mot", nullptr, 0, 0), 1);
  context_.objects().root()->AdvanceMotion(1);
  EXPECT_EQ(se->pan(), -30);
  EXPECT_EQ(se->level(), 0x32);
  EXPECT_EQ(se->changed(), 1);
}

}  // namespace
