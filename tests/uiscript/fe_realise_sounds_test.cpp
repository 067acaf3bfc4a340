// Sounds realised on channels of the sound task: loading, level and pan,
// play and stop as the voice entries allow, group channels, sounds that end
// and sounds that are deleted.
#include <gtest/gtest.h>

#include <cstring>

#include "core/system_config.h"
#include "tests/support/config_env.h"
#include "tests/uiscript/fe_realiser_fixture.h"
#include "uiscript/fe_sound_objects.h"

namespace {

using qvrtest::FeRealiserTest;
using qvrtest::FeSent;

class FeRealiseSounds : public FeRealiserTest {
 protected:
  void SetUp() override {
    FeRealiserTest::SetUp();
    CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir_, game_));
    qnSettings& s = g_system_config->settings();
    // Files starting "v_" are voices of group 5, played at half volume.
    s.sound_groups[0] = qnSoundGroup{1, "voice", 5, 0, 0};
    std::strcpy(s.sound.voices[0].head, "v_");
    s.sound.voices[0].play = 1;
    s.sound.voices[0].group = 5;
    s.sound.vol_eff_voice = 50;
    Load({"#DEFINE",
          "SOUND v",
          "SOUND mute",
          "SOUND grouped",
          "SOUND fixed",
          "SOUND lost",
          "#OBJECT FILE CHANNEL TYPE",
          "v v_hello 3 0",
          "mute bgm_x 4 0",
          "fixed v_f 6 1",
          "#OBJECT FILE GROUP",
          "grouped v_group voice",
          "#OBJECT FILE",
          "lost v_lost",  //
          "#START",
          "wait 1000",  //
          "#v.PLAY",
          "$1 = $1 + 1",
          "#v.STOP",
          "$2 = $2 + 1",
          "#mute.STOP",
          "$3 = 1"});
    context_.FrameEvent(1);
  }
  void TearDown() override {
    FeRealiserTest::TearDown();
    DestroySystemConfig();
  }
  qnFEScriptObjSound* Sound(const char* name) { return qn::fe::AsSound(Find(name)); }
  // The messages to the sound task of one update, as (type, p1, p2) for the
  // ones that pass values.
  std::vector<std::vector<intptr_t>> SoundMessages() const {
    std::vector<std::vector<intptr_t>> out;
    for (const FeSent& m : link_.messages) {
      if (m.target != 8) continue;
      const bool value = m.type == kSoundMsgSetVolume || m.type == kSoundMsgSetPan || m.type == kSoundMsgPlay;
      out.push_back({qvrtest::Wire(m.type), m.p1, value ? m.p2 : 0});
    }
    return out;
  }
  int32_t Var(int32_t i) const { return expr_.GetVariable(i); }
};

TEST_F(FeRealiseSounds, AVoiceIsLoadedLevelledAndRestartedWhenPlayedAgain) {
  Update();
  realiser_.RealiseChanged();  // (nothing more to send)
  std::vector<std::vector<intptr_t>> v;
  for (const auto& m : SoundMessages())
    if (m[1] == 3) v.push_back(m);
  EXPECT_EQ(v, (std::vector<std::vector<intptr_t>>{{qvrtest::Wire(kSoundMsgUnload), 3, 0},
                                                   {qvrtest::Wire(kSoundMsgLoadStream), 3, 0},
                                                   {qvrtest::Wire(kSoundMsgSetVolume), 3, 50},
                                                   {qvrtest::Wire(kSoundMsgSetPan), 3, 0}}));
  EXPECT_EQ(link_.OfType(kSoundMsgLoadStream)[0].text, "v_hello");

  link_.messages.clear();
  link_.answers[kSoundMsgIsPlaying] = [](const FeSent&) { return 1; };
  Sound("v")->SetLoopCount(2);
  Sound("v")->RequestPlay();
  realiser_.RealiseChanged();
  EXPECT_EQ(SoundMessages(), (std::vector<std::vector<intptr_t>>{{qvrtest::Wire(kSoundMsgIsPlaying), 3, 0},
                                                                 {qvrtest::Wire(kSoundMsgStop), 3, 0},
                                                                 {qvrtest::Wire(kSoundMsgSetVolume), 3, 50},
                                                                 {qvrtest::Wire(kSoundMsgSetPan), 3, 0},
                                                                 {qvrtest::Wire(kSoundMsgPlay), 3, 2}}));
  EXPECT_EQ(Var(1), 1);  // the PLAY block ran
  EXPECT_TRUE(Sound("v")->playing());

  // It plays on: nothing ends. Then its channel falls silent.
  realiser_.CheckSoundsEnded();
  EXPECT_EQ(Var(2), 0);
  link_.answers[kSoundMsgIsPlaying] = [](const FeSent&) { return 0; };
  realiser_.CheckSoundsEnded();
  EXPECT_EQ(Var(2), 1);
  EXPECT_FALSE(Sound("v")->playing());
  EXPECT_EQ(Sound("v")->stop_requested(), 1);
  link_.messages.clear();
  realiser_.RealiseChanged();
  EXPECT_EQ(SoundMessages(), (std::vector<std::vector<intptr_t>>{{qvrtest::Wire(kSoundMsgStop), 3, 0}}));
}

TEST_F(FeRealiseSounds, ASoundWithoutAVoiceEntryIsNeverPlayed) {
  Update();
  link_.messages.clear();
  Sound("mute")->SetLoopCount(1);
  Sound("mute")->RequestPlay();
  realiser_.RealiseChanged();
  EXPECT_EQ(SoundMessages(), (std::vector<std::vector<intptr_t>>{{qvrtest::Wire(kSoundMsgSetVolume), 4, 100},
                                                                 {qvrtest::Wire(kSoundMsgSetPan), 4, 0},
                                                                 {qvrtest::Wire(kSoundMsgStop), 4, 0}}));
  // With a loop count it counts as ended at the next check.
  realiser_.CheckSoundsEnded();
  EXPECT_EQ(Var(3), 1);
  EXPECT_FALSE(Sound("mute")->playing());
}

TEST_F(FeRealiseSounds, GroupsGiveTheChannelAndAFixedLevelIsSentAsItIs) {
  link_.answers[kSoundMsgKindOfName] = [](const FeSent&) { return 2; };
  link_.answers[kSoundMsgGroupLoadStream] = [](const FeSent& m) { return m.p1 == 2 ? 11 : -1; };
  Update();
  const std::vector<FeSent> kinds = link_.OfType(kSoundMsgKindOfName);
  ASSERT_EQ(kinds.size(), 1u);
  EXPECT_EQ(kinds[0].text, "voice");
  const std::vector<FeSent> loads = link_.OfType(kSoundMsgGroupLoadStream);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].text, "v_group");
  EXPECT_EQ(Sound("grouped")->channel(), 11);
  for (const qnFERealisedObject& record : realiser_.records()) {
    if (record.name.view() == "grouped") {
      EXPECT_EQ(record.channel, 11);
    }
  }
  // The grouped sound had no channel before: nothing to unload first.
  for (const FeSent& m : link_.OfType(kSoundMsgUnload)) EXPECT_NE(m.p1, 11);
  for (const FeSent& m : link_.OfType(kSoundMsgSetVolume)) {
    if (m.p1 == 6) {
      EXPECT_EQ(m.p2, 100);
    } else if (m.p1 == 11) {
      EXPECT_EQ(m.p2, 50);
    }
  }
}

TEST_F(FeRealiseSounds, APlayWithoutAChannelBecomesAStop) {
  Update();
  EXPECT_EQ(Sound("lost")->channel(), -1);
  link_.messages.clear();
  Sound("lost")->RequestPlay();
  realiser_.RealiseChanged();
  EXPECT_FALSE(Sound("lost")->playing());
  EXPECT_EQ(Sound("lost")->stop_requested(), 1);
  EXPECT_EQ(Sound("lost")->play_state_changed(), 1);
  link_.messages.clear();
  realiser_.RealiseChanged();
  EXPECT_EQ(SoundMessages(), (std::vector<std::vector<intptr_t>>{{qvrtest::Wire(kSoundMsgStop), -1, 0}}));
}

TEST_F(FeRealiseSounds, DeletedSoundsLetTheirChannelsGo) {
  link_.answers[kSoundMsgGroupLoadStream] = [](const FeSent&) { return -1; };
  Update();
  Sound("mute")->SetEventFlag(0);
  realiser_.RealiseChanged();
  link_.messages.clear();
  realiser_.StopAllSounds();
  std::vector<intptr_t> stopped;
  for (const FeSent& m : link_.OfType(kSoundMsgUnloadWhenDone)) stopped.push_back(m.p1);
  EXPECT_EQ(stopped, (std::vector<intptr_t>{3, 4, 6}));

  link_.messages.clear();
  context_.RemoveObjects("v", -1);
  context_.RemoveObjects("mute", -1);
  context_.RemoveObjects("lost", -1);
  realiser_.RealiseChanged();
  // With its event flag a sound's channel is unloaded now; a sound played
  // without it lets its channel go once it has played, and a sound without
  // a channel has nothing to let go.
  EXPECT_EQ(SoundMessages(), (std::vector<std::vector<intptr_t>>{{qvrtest::Wire(kSoundMsgUnload), 3, 0},
                                                                 {qvrtest::Wire(kSoundMsgUnloadWhenDone), 4, 0}}));
  EXPECT_EQ(realiser_.records().size(), 2u);
}

}  // namespace
