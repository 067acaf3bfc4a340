// The sound task on a recording device: the messages 154-185 with channels
// in and out of range, fades over ticks of the task clock, channel groups
// and the picking of channels, stops of group channels that fade out,
// loop records, and what destruction and a missing device do.
#include "sound/sound_task.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "task/task_numbers.h"
#include "tests/support/wire_message.h"

namespace {

// Keeps each channel's state as a device would and records every call that
// changes something. Files named "missing..." do not load.
class RecordingSoundDevice : public qnSoundDevice {
 public:
  RecordingSoundDevice() : qnSoundDevice(0, 0) {}

  // A loaded channel starts from the volume and pan it already had, so the 100 and 0 here hold
  // until a test or a fade sets something else.
  struct Channel {
    bool loaded = false;
    bool playing = false;
    int32_t volume = 100;
    int32_t pan = 0;
  };
  // The methods below index this directly by channel number, so a call has to carry 0 to 31;
  // IsPlaying alone also takes -1.
  std::array<Channel, 32> channels{};
  std::vector<std::string> calls;

  int32_t LoadStream(int32_t c, const char* name) override { return Load("LoadStream", c, name); }
  int32_t LoadStatic(int32_t c, const char* name) override { return Load("LoadStatic", c, name); }
  // The call is noted before the loaded check, so a play on an empty channel still shows in the
  // log although it answers 0.
  int32_t Play(int32_t c, int32_t loops, int64_t start, int64_t end) override {
    Note("Play " + std::to_string(c) + " " + std::to_string(loops) + " " + std::to_string(start) + " " +
         std::to_string(end));
    if (!channels[size_t(c)].loaded) return 0;
    channels[size_t(c)].playing = true;
    return 1;
  }
  // Clears both flags but keeps volume and pan, which outlive the sound on the channel.
  int32_t Unload(int32_t c) override {
    Note("Unload " + std::to_string(c));
    channels[size_t(c)].loaded = channels[size_t(c)].playing = false;
    return 1;
  }
  int32_t Pause(int32_t c) override {
    Note("Pause " + std::to_string(c));
    channels[size_t(c)].playing = false;
    return 1;
  }
  int32_t Stop(int32_t c) override {
    Note("Stop " + std::to_string(c));
    channels[size_t(c)].playing = false;
    return 1;
  }
  int32_t GetVolume(int32_t c) override { return channels[size_t(c)].volume; }
  int32_t SetVolume(int32_t c, int32_t percent) override {
    Note("SetVolume " + std::to_string(c) + " " + std::to_string(percent));
    channels[size_t(c)].volume = percent;
    return 1;
  }
  int32_t GetPan(int32_t c) override { return channels[size_t(c)].pan; }
  int32_t SetPan(int32_t c, int32_t pan) override {
    Note("SetPan " + std::to_string(c) + " " + std::to_string(pan));
    channels[size_t(c)].pan = pan;
    return 1;
  }
  // Only the channel goes into the note. The three coordinates are dropped, so the tests show that
  // the message arrived, not which numbers it carried.
  int32_t SetPosition3D(int32_t c, float, float, float) override {
    Note("SetPosition3D " + std::to_string(c));
    return 1;
  }
  int32_t SetVelocity3D(int32_t c, float, float, float) override {
    Note("SetVelocity3D " + std::to_string(c));
    return 1;
  }
  int32_t IsLoaded(int32_t c) override { return channels[size_t(c)].loaded; }
  // Channel -1 asks whether anything at all is playing; other values ask about that one channel.
  int32_t IsPlaying(int32_t c) override {
    if (c == -1) {
      for (const Channel& ch : channels) {
        if (ch.playing) return 1;
      }
      return 0;
    }
    return channels[size_t(c)].playing;
  }
  // 1234 here and 5 in PlayCount are fixed marks: a test that gets them back knows the answer came
  // from the device and not from a default of the task.
  int32_t GetLengthMs(int32_t c) override { return channels[size_t(c)].loaded ? 1234 : 0; }
  int32_t PlayCount(int32_t c) override { return channels[size_t(c)].loaded ? 5 : 0; }

  // The calls recorded since the last look, then forgotten.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

 private:
  void Note(const std::string& call) { calls.push_back(call); }
  // Notes the attempt first, so failed loads are in the log too. A null name is written as
  // "(null)" and fails like a "missing..." one. Either way the channel is replaced: it is no
  // longer playing, and after a failure it is not loaded even if it held a sound before. Volume
  // and pan carry over.
  int32_t Load(const char* what, int32_t c, const char* name) {
    Note(std::string(what) + " " + std::to_string(c) + " " + (name ? name : "(null)"));
    const bool ok = name && std::strncmp(name, "missing", 7) != 0;
    channels[size_t(c)] = Channel{ok, false, channels[size_t(c)].volume, channels[size_t(c)].pan};
    return ok ? 1 : 0;
  }
};

using Calls = std::vector<std::string>;

// Fills one slot of the settings' group table. The tests treat max as exclusive: min 0 and max 2
// give channels 0 and 1.
void AddSettingsGroup(qnSettings& settings, int slot, const char* type, int32_t id, int32_t min, int32_t max) {
  qnSoundGroup& g = settings.sound_groups[slot];
  g.present = 1;
  std::strncpy(g.type, type, sizeof g.type);
  g.id = id;
  g.min = min;
  g.max = max;
}

class SoundTask : public testing::Test {
 protected:
  // Three groups cover the cases of a range: an ordinary one, one that runs past the last channel
  // and an empty one. The update at clock 0 gives the fades of the tests a known starting tick.
  SoundTask() {
    settings = std::make_unique<qnSettings>();
    AddSettingsGroup(*settings, 0, "BGM", 1, 0, 2);
    AddSettingsGroup(*settings, 1, "se", 2, 2, 40);    // ends at 32
    AddSettingsGroup(*settings, 2, "voice", 3, 5, 5);  // holds no channel
    task = std::make_unique<qnTaskSound>(60, 5, "SOUND TASK", &device, settings.get());
    task->Update(0, 0);
  }
  // Sends a message with the out word preset to `initial`; the answer.
  intptr_t Send(qvrtest::TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t initial = 77) {
    // The preset makes "left alone" visible: 77 still there means the message wrote no answer,
    // while 0 means it answered zero. The return value 0 of HandleMessage is what counts as
    // handled.
    intptr_t out = initial;
    EXPECT_EQ(task->HandleMessage(0, type, p1, p2, 0, &out), 0) << "message " << type << " not handled";
    return out;
  }
  intptr_t SendName(qvrtest::TestMessage type, intptr_t p1, const char* name) {
    return Send(type, p1, TaskParam(name));
  }
  // Takes the absolute clock, not a step. Fades and pending stops advance in these passes, so a
  // test has to call it to see them move.
  void At(int32_t clock) { task->Update(clock, 0); }

  // The order of these members matters: they are destroyed from last to first, and the task's
  // destructor still calls the device, so the device and the settings must be declared before the
  // task.
  RecordingSoundDevice device;
  std::unique_ptr<qnSettings> settings;
  std::unique_ptr<qnTaskSound> task;
};

TEST_F(SoundTask, ChannelsOutsideTheRangeDoNothingAndAnswerZeroWhereTheyAnswer) {
  device.Take();
  const float floats[3] = {1, 2, 3};
  // One below the range, one past it, and a value whose low 16 bits are 0, which would hit channel
  // 0 if the number were cut to 16 bits.
  for (int32_t channel : {-1, 32, 0x10000}) {
    for (qnTaskMessageType type : qvrtest::MessageRange(kSoundMsgLoadStream, kSoundMsgUnloadWhenDone)) {
      // Leaves out the messages whose first parameter is not a channel. Three inside that span,
      // the mixer group, the length and the play count, do take one and stay in the test.
      const bool not_per_channel =
          type == kSoundMsgStopAll ||
          (type >= kSoundMsgLoopInfo && type <= kSoundMsgKindOfName && type != kSoundMsgMixerGroup &&
           type != kSoundMsgLengthMs && type != kSoundMsgPlayCount);
      if (not_per_channel) continue;
      int32_t word = 55;
      // The second parameter must suit the type: a word to write to for the fading question, a
      // name for the loads, three floats for the rest.
      const intptr_t p2 = type == kSoundMsgIsFading                                      ? TaskParam(&word)
                          : (type == kSoundMsgLoadStream || type == kSoundMsgLoadStatic) ? TaskParam("a.wav")
                                                                                         : TaskParam(floats);
      const intptr_t out = Send(type, channel, p2);
      const bool answers = type == kSoundMsgIsPlaying || type == kSoundMsgGetVolume || type == kSoundMsgGetPan ||
                           type == kSoundMsgLengthMs || type == kSoundMsgPlayCount;
      // The fading question answers through the word behind p2 and leaves the out word at 77, so
      // it is not among the answering types. Its word goes from 55 to 0 even for a bad channel.
      EXPECT_EQ(out, answers ? 0 : 77) << "message " << type << " channel " << channel;
      EXPECT_EQ(word, type == kSoundMsgIsFading ? 0 : 55) << "message " << type;
    }
  }
  EXPECT_EQ(device.Take(), Calls{});
}

TEST_F(SoundTask, MessagesWithRecordsDoNothingWithoutOne) {
  device.Take();
  // 9 is a valid channel and an id that no group has, so the null record is the one reason left
  // for nothing to happen.
  for (qvrtest::TestMessage type : {kSoundMsgMaxDistance, kSoundMsgPosition3D, kSoundMsgVelocity3D,
                                    kSoundMsgDopplerFactor, kSoundMsgIsFading, kSoundMsgLoopInfo, kSoundMsgAddGroup}) {
    EXPECT_EQ(Send(type, 9, 0), 77) << type;
  }
  EXPECT_EQ(device.Take(), Calls{});
  EXPECT_TRUE(task->loopRecords().empty());
  EXPECT_EQ(task->groups().count(9), 0u);
}

TEST_F(SoundTask, EachChannelMessageReachesTheDevice) {
  EXPECT_EQ(SendName(kSoundMsgLoadStream, 4, "a.ogg"), 1);
  EXPECT_EQ(SendName(kSoundMsgLoadStatic, 6, "missing.ogg"), 0);
  Send(kSoundMsgSetVolume, 4, 60);
  // Play sends the channel's set volume to the device before it starts the sound, which is why
  // "SetVolume 4 60" stands twice in the expected calls.
  Send(kSoundMsgPlay, 4, 2);
  EXPECT_EQ(Send(kSoundMsgIsPlaying, 4), 1);
  EXPECT_EQ(Send(kSoundMsgGetVolume, 4), 60);
  Send(kSoundMsgSetPan, 4, -30);
  EXPECT_EQ(Send(kSoundMsgGetPan, 4), -30);
  EXPECT_EQ(Send(kSoundMsgLengthMs, 4), 1234);
  EXPECT_EQ(Send(kSoundMsgPlayCount, 4), 5);
  const float v[3] = {1, 2, 3};
  Send(kSoundMsgPosition3D, 4, TaskParam(v));
  Send(kSoundMsgVelocity3D, 4, TaskParam(v));
  Send(kSoundMsgPause, 4);
  Send(kSoundMsgStop, 4);
  Send(kSoundMsgUnload, 4);
  EXPECT_EQ(Send(kSoundMsgNothing), 77);
  EXPECT_EQ(Send(kTaskMsgSettingsChanged), 1);
  // The questions leave no trace, as the fake does not note its getters. Without a loop record,
  // play gets start 0 and end -1.
  EXPECT_EQ(device.Take(), (Calls{"LoadStream 4 a.ogg", "LoadStatic 6 missing.ogg", "SetVolume 4 60", "SetVolume 4 60",
                                  "Play 4 2 0 -1", "SetPan 4 -30", "SetPosition3D 4", "SetVelocity3D 4", "Pause 4",
                                  "Stop 4", "Unload 4"}));
}

TEST_F(SoundTask, WithoutADeviceEveryMessageAnswersZeroAndGroupLoadsFindNoChannel) {
  qnTaskSound silent(60, 6, "SOUND TASK", nullptr, settings.get());
  for (qnTaskMessageType type : qvrtest::MessageRange(kSoundMsgLoadStream, kSoundMsgUnloadWhenDone)) {
    // Neither -1 nor 0 equals the preset, so the check also proves that each message wrote an
    // answer. Group and kind loads answer with a channel number, where 0 would mean channel 0;
    // hence their -1.
    intptr_t out = 77;
    EXPECT_EQ(silent.HandleMessage(0, type, 1, TaskParam("a.ogg"), 0, &out), 0) << type;
    const bool group_load = type >= kSoundMsgGroupLoadStream && type <= kSoundMsgKindLoadStatic;
    EXPECT_EQ(out, group_load ? -1 : 0) << type;
  }
  intptr_t out = 77;
  silent.HandleMessage(0, kTaskMsgSettingsChanged, 0, 0, 0, &out);
  EXPECT_EQ(out, 0);
  silent.Update(100, 0);
  // The settings passed in hold three groups, yet a task without a device takes none of them over,
  // even after an update.
  EXPECT_TRUE(silent.groups().empty());
  device.Take();
}

TEST_F(SoundTask, AVolumeFadeStepsOverTicksAndPlayAppliesTheSetVolume) {
  SendName(kSoundMsgLoadStream, 0, "a.ogg");
  Send(kSoundMsgSetVolume, 0, 100);
  device.Take();
  // The target comes first, the ticks second: down to 0 within 10 ticks.
  Send(kSoundMsgFadeVolume, 0, SoundFadeParam(0, 10));
  int32_t fading = 0;
  Send(kSoundMsgIsFading, 0, TaskParam(&fading));
  EXPECT_EQ(fading, 1);
  At(2);   // 8 ticks left: an eighth of the way
  At(5);   // 5 left: a fifth of what remains
  At(10);  // the end
  At(12);
  // The task keeps the fraction between steps and hands the device the whole part: 100 - 100/8 =
  // 87.5 is sent as 87, then 87.5 - 87.5/5 = 70. Working on from 87 would give 69. The pass at 12
  // adds no call, as the fade is over.
  EXPECT_EQ(device.Take(), (Calls{"SetVolume 0 87", "SetVolume 0 70", "SetVolume 0 0"}));
  Send(kSoundMsgIsFading, 0, TaskParam(&fading));
  EXPECT_EQ(fading, 0);
  // The fade left the device at 0 but did not change the volume that was set, so play brings back
  // 100.
  Send(kSoundMsgPlay, 0, 1);
  EXPECT_EQ(device.Take(), (Calls{"SetVolume 0 100", "Play 0 1 0 -1"}));

  // A fade of no ticks reaches its target on the next pass; 161 ends a fade.
  Send(kSoundMsgFadeVolume, 0, SoundFadeParam(40, 0));
  At(13);
  Send(kSoundMsgFadeVolume, 0, SoundFadeParam(90, 20));
  Send(kSoundMsgSetVolume, 0, 30);
  // The fade begun at 13 would run until 33, so a pass at 20 would show a step if setting the
  // volume had not ended it.
  At(20);
  EXPECT_EQ(device.Take(), (Calls{"SetVolume 0 40", "SetVolume 0 30"}));
}

TEST_F(SoundTask, PanFadesShareTheStampWithVolumeFades) {
  SendName(kSoundMsgLoadStream, 1, "a.ogg");
  device.Take();
  Send(kSoundMsgFadePan, 1, SoundFadeParam(-50, 4));
  At(2);
  At(4);
  EXPECT_EQ(device.Take(), (Calls{"SetPan 1 -25", "SetPan 1 -50"}));

  Send(kSoundMsgSetPan, 1, 0);
  Send(kSoundMsgSetVolume, 1, 100);
  device.Take();
  Send(kSoundMsgFadeVolume, 1, SoundFadeParam(0, 4));
  Send(kSoundMsgFadePan, 1, SoundFadeParam(100, 4));
  At(6);  // the volume step moves the stamp: the pan's ticks stay
  At(8);  // the volume fade ends without moving it
  At(10);
  // At 6 the volume goes to 50 with 2 ticks left. The stamp is then 6, so the pan sees no time
  // passed and takes a quarter: 25. At 8 the volume ends, and the pan, with 2 ticks left, goes
  // half of the remaining 75: 62.5, sent as 62. At 10 it arrives at 100.
  EXPECT_EQ(device.Take(), (Calls{"SetVolume 1 50", "SetPan 1 25", "SetVolume 1 0", "SetPan 1 62", "SetPan 1 100"}));
}

TEST_F(SoundTask, GroupLoadsPickTheFirstFreeChannelOfTheGroup) {
  ASSERT_EQ(task->groups().size(), 3u);
  EXPECT_EQ(task->groups().at(1).kind, kSoundKindBgm);
  EXPECT_EQ(task->groups().at(3).kind, kSoundKindOther);
  // Group loads answer with the channel they picked, or -1, unlike the plain loads, which answer 1
  // or 0.
  EXPECT_EQ(SendName(kSoundMsgGroupLoadStream, 1, "m1.ogg"), 0);
  EXPECT_EQ(SendName(kSoundMsgGroupLoadStatic, 1, "m2.ogg"), 1);
  EXPECT_EQ(SendName(kSoundMsgGroupLoadStream, 1, "m3.ogg"), -1) << "the group is full";
  EXPECT_EQ(SendName(kSoundMsgKindLoadStream, kSoundKindSe, "e1.ogg"), 2);
  // The failed load leaves channel 3 free, and the loop further down gets it as its first pick.
  EXPECT_EQ(SendName(kSoundMsgKindLoadStatic, kSoundKindSe, "missing.ogg"), -1);
  EXPECT_FALSE(device.channels[3].loaded);
  EXPECT_EQ(SendName(kSoundMsgKindLoadStatic, kSoundKindPcm, "v.ogg"), -1) << "no group of that kind";
  EXPECT_EQ(SendName(kSoundMsgGroupLoadStream, 44, "v.ogg"), -1) << "no such group";
  // The group ending above 32 ends at 32.
  for (int32_t c = 3; c < 32; ++c) ASSERT_EQ(SendName(kSoundMsgGroupLoadStatic, 2, "e.ogg"), c);
  EXPECT_EQ(SendName(kSoundMsgGroupLoadStatic, 2, "e.ogg"), -1);
  EXPECT_EQ(SendName(kSoundMsgGroupLoadStatic, 3, "v.ogg"), -1) << "a group without channels";

  // A channel whose stop is fading out is taken over, wherever it lies.
  Send(kSoundMsgUnload, 20);
  // Unloading a channel that a group load filled only marks it, so it still holds its sound until
  // a later pass or a new load.
  EXPECT_EQ(task->slot(20).stopPending, 1);
  device.Take();
  // Group 3 has no channels of its own, yet it gets 20 from the range of group 2.
  EXPECT_EQ(SendName(kSoundMsgGroupLoadStatic, 3, "v.ogg"), 20);
  // The old sound must be unloaded before the new one goes in, and the pending stop cleared, or a
  // later pass would unload the new sound.
  EXPECT_EQ(device.Take(), (Calls{"Unload 20", "LoadStatic 20 v.ogg"}));
  EXPECT_EQ(task->slot(20).stopPending, 0);
  EXPECT_EQ(task->slot(20).groupChannel, 1);

  // Groups added by message keep the first definition; removed, they are gone.
  const int32_t fields[4] = {kSoundKindPcm, 0, 32, 80};
  // Differs from the first record in all four fields, so a replaced definition would show in the
  // kind (first field) and the volume (last).
  const int32_t other[4] = {kSoundKindSe, 1, 2, 3};
  Send(kSoundMsgAddGroup, 9, TaskParam(fields));
  Send(kSoundMsgAddGroup, 9, TaskParam(other));
  EXPECT_EQ(task->groups().at(9).kind, kSoundKindPcm);
  EXPECT_EQ(task->groups().at(9).volume, 80);
  Send(kSoundMsgRemoveGroup, 9);
  EXPECT_EQ(task->groups().count(9), 0u);
}

TEST_F(SoundTask, KindNamesCompareWithoutCase) {
  // The whole name has to match: "bgmx" falls to 3 like an unknown or an empty name, and so does a
  // null one below.
  const std::vector<std::pair<const char*, int32_t>> cases = {{"bgm", 0},   {"BGM", 0},  {"Se", 1}, {"pcm", 2},
                                                              {"voice", 3}, {"bgmx", 3}, {"", 3}};
  for (const auto& [name, kind] : cases) EXPECT_EQ(SendName(kSoundMsgKindOfName, 0, name), kind) << name;
  EXPECT_EQ(Send(kSoundMsgKindOfName, 0, 0), 3);
}

TEST_F(SoundTask, StopsOfGroupChannelsFadeOutOverTenTicks) {
  ASSERT_EQ(SendName(kSoundMsgGroupLoadStream, 1, "m.ogg"), 0);
  Send(kSoundMsgPlay, 0, 0);
  device.Take();
  Send(kSoundMsgUnload, 0);
  EXPECT_EQ(device.Take(), Calls{}) << "nothing stops at once";
  // The passes leave 8, 6, 4, 2 and 0 ticks, and each step takes one part in that many of the
  // rest: 87.5, 72.9, 54.7, 27.3 and 0, sent without their fractions.
  for (int32_t t = 2; t <= 10; t += 2) At(t);
  // Each step covers the ticks passed over those still left.
  EXPECT_EQ(device.Take(),
            (Calls{"SetVolume 0 87", "SetVolume 0 72", "SetVolume 0 54", "SetVolume 0 27", "SetVolume 0 0"}));
  // The unload follows on the pass after the one that reached volume 0.
  At(11);
  EXPECT_EQ(device.Take(), Calls{"Unload 0"});
  EXPECT_EQ(task->slot(0).stopPending, 0);

  // 159 on a group channel fades out, then stops and rewinds; it stays loaded.
  ASSERT_EQ(SendName(kSoundMsgGroupLoadStream, 1, "m.ogg"), 0);
  // The device still has the 0 of the first fade, since a load keeps the volume; the second fade
  // needs something to fade from.
  Send(kSoundMsgSetVolume, 0, 100);
  Send(kSoundMsgPlay, 0, 0);
  Send(kSoundMsgStop, 0);
  device.Take();
  // The stop was asked for at clock 11, so its ten ticks end at 21 and the pass at 22 makes the
  // final call.
  for (int32_t t = 12; t <= 22; ++t) At(t);
  const Calls calls = device.Take();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "Stop 0");
  EXPECT_TRUE(device.channels[0].loaded);

  // On a channel loaded by 154 the unload is immediate.
  SendName(kSoundMsgLoadStream, 7, "a.ogg");
  device.Take();
  Send(kSoundMsgUnload, 7);
  EXPECT_EQ(device.Take(), Calls{"Unload 7"});
}

TEST_F(SoundTask, LoopRecordsGiveStreamsTheirLoopPoints) {
  qnSoundLoopInfo record{};
  std::strcpy(record.name, "BGM\\M1.OGG");
  record.loopStart = 1000;
  record.loopEnd = 5000;
  Send(kSoundMsgLoopInfo, 0, TaskParam(&record));
  std::strcpy(record.name, "bgm\\m1.ogg");
  record.loopStart = 2000;
  record.loopEnd = 9999;
  Send(kSoundMsgLoopInfo, 0, TaskParam(&record));
  ASSERT_EQ(task->loopRecords().size(), 1u) << "a listed name changes only its loop start";
  EXPECT_EQ(task->loopRecords()[0].loopStart, 2000);
  EXPECT_EQ(task->loopRecords()[0].loopEnd, 5000);

  // The spelling differs from both records in case only and still finds the entry.
  SendName(kSoundMsgLoadStream, 3, "bgm\\M1.ogg");
  EXPECT_EQ(task->loopStart(3), 2000);
  EXPECT_EQ(task->loopEnd(3), 5000);
  device.Take();
  Send(kSoundMsgPlay, 3, 0);
  Send(kSoundMsgPlay, 3, 1);
  // A loop count of 0 uses the loop points; a count of 1 plays from 0 to the end (-1) although the
  // channel has a record.
  EXPECT_EQ(device.Take(), (Calls{"SetVolume 3 100", "Play 3 0 2000 5000", "SetVolume 3 100", "Play 3 1 0 -1"}));
  SendName(kSoundMsgLoadStatic, 3, "bgm\\M1.ogg");
  EXPECT_EQ(task->loopEnd(3), -1) << "whole sounds take no loop record";
  // The low half of p1 is the group, 1, and the answer 0 is its first channel.
  EXPECT_EQ(SendName(kSoundMsgGroupLoadStream, 1 | (1 << 16), "bgm\\m1.ogg"), 0);
  EXPECT_EQ(task->loopStart(0), 0) << "the high half of p1 asks for no loop record";
  EXPECT_EQ(SendName(kSoundMsgGroupLoadStream, 1, "bgm\\m1.ogg"), 1);
  EXPECT_EQ(task->loopStart(1), 2000);

  // A name that fills all 32 bytes without its NUL is cut to 31.
  struct {
    qnSoundLoopInfo record;
    char behind[8];
  } unterminated;
  // Fills the bytes behind the record as well, so no zero byte stops a read that leaves the name.
  std::memset(&unterminated, 'x', sizeof unterminated);
  // Loop points without a zero byte: a read past the name runs on.
  unterminated.record.loopStart = 0x0102030405060708;
  unterminated.record.loopEnd = 0x0807060504030201;
  Send(kSoundMsgLoopInfo, 0, TaskParam(&unterminated.record));
  ASSERT_EQ(task->loopRecords().size(), 2u);
  EXPECT_EQ(std::string(task->loopRecords()[1].name), std::string(31, 'x'));
}

TEST_F(SoundTask, UnloadWhenDoneWaitsForTheEndAndStopAllStopsWhatPlays) {
  SendName(kSoundMsgLoadStatic, 2, "a.ogg");
  Send(kSoundMsgPlay, 2, 1);
  SendName(kSoundMsgLoadStatic, 3, "b.ogg");
  device.Take();
  Send(kSoundMsgUnloadWhenDone, 2);
  Send(kSoundMsgUnloadWhenDone, 3);
  EXPECT_EQ(device.Take(), Calls{"Unload 3"}) << "not playing: at once";
  At(1);
  EXPECT_EQ(device.Take(), Calls{});
  // The fake never finishes a sound by itself, so the test plays the part of the device here.
  device.channels[2].playing = false;  // the sound reached its end
  At(2);
  EXPECT_EQ(device.Take(), Calls{"Unload 2"});

  SendName(kSoundMsgLoadStatic, 4, "a.ogg");
  Send(kSoundMsgPlay, 4, 0);
  SendName(kSoundMsgLoadStatic, 5, "b.ogg");
  device.Take();
  Send(kSoundMsgStopAll);
  // Channel 5 is loaded but silent and is left alone. Channel 4 came from a plain load, so it goes
  // at once without a fade.
  EXPECT_EQ(device.Take(), (Calls{"Stop 4", "Unload 4"}));
  EXPECT_TRUE(device.channels[5].loaded);
}

TEST_F(SoundTask, DestructionStopsWhatPlaysAndUnloadsEveryChannel) {
  SendName(kSoundMsgLoadStatic, 0, "a.ogg");
  Send(kSoundMsgPlay, 0, 0);
  SendName(kSoundMsgLoadStatic, 9, "b.ogg");
  device.Take();
  task.reset();
  const Calls calls = device.Take();
  // One stop for the playing channel and 32 unloads, which include the channels that never held a
  // sound.
  ASSERT_EQ(calls.size(), 33u);
  EXPECT_EQ(calls[0], "Stop 0");
  EXPECT_EQ(calls[1], "Unload 0");
  EXPECT_EQ(calls.back(), "Unload 31");
  for (const auto& c : device.channels) EXPECT_FALSE(c.loaded);
}

}  // namespace
