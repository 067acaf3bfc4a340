// The mixer with its refill thread on an output the test renders: 32
// streams at once are all fed to their ends, channels outside 0-31 and
// null names are refused, a device without output is silent, and restoring
// buffers from another thread while the game thread loads is safe.
#include "sound/sound_mixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "authoring/wav_writer.h"
#include "core/util_shell.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "sound/mixer_sound_device.h"
#include "tests/sound/sound_files_fixture.h"
#include "tests/support/looping_thread.h"

namespace {

constexpr size_t kStep = 441;  // 10 ms of output

class SoundMixer : public qvrtest::SoundFiles {
 protected:
  // A mono 16-bit sound at 11025 Hz: a ring of four half-second segments
  // holds two seconds of it.
  void WriteSound(const std::string& name, uint32_t frames) {
    qvrauthor::WavLayout layout;
    layout.channels = 1;
    layout.rate = 11025;
    Write(name, qvrauthor::WriteWav(layout, qvrauthor::IndexPcm16(frames, 1)));
  }
  // True while some loaded channel has a segment event the refill thread
  // has not handled yet.
  static bool EventsPending(qnSoundMixer& mixer) {
    bool pending = false;
    for (int32_t c = 0; c < qnSoundMixer::kChannelCount; ++c) {
      mixer.WithChannel(c, [&](qnSoundChannel& channel) {
        for (const pf::Event& event : channel.events) pending = pending || event.IsSignalled();
        return 1;
      });
    }
    return pending;
  }
  // Renders one step as the output would, then gives the refill thread up to
  // two seconds to handle what the step raised; false when it did not.
  static bool Step(qnSoundMixer& mixer) {
    int16_t out[kStep * 2];
    mixer.output()->Render(out, kStep);
    for (int tries = 0; tries < 2000; ++tries) {
      if (!EventsPending(mixer)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

TEST_F(SoundMixer, ThirtyTwoStreamsPlayAtOnceAndEachIsFedToItsEnd) {
  const uint32_t frames = 11025 * 3;  // longer than a ring: it must be refilled
  qnSoundMixer mixer(0, pf::AudioBackend::kManual);
  ASSERT_EQ(mixer.Start(), qnSoundMixer::kStartOk);
  for (int32_t c = 0; c < qnSoundMixer::kChannelCount; ++c) {
    const std::string name = "s" + std::to_string(c) + ".wav";
    WriteSound(name, frames);
    ASSERT_EQ(mixer.Load(c, name.c_str(), qnSoundChannel::kLoadStream), 1) << c;
    ASSERT_EQ(mixer.WithChannel(c, [](qnSoundChannel& ch) { return ch.Play(1, 0, -1); }), 1) << c;
  }
  size_t steps = 0;
  while (mixer.IsPlaying(-1) && steps < 800) {
    // A segment event nobody handles means a channel is left unfed.
    ASSERT_TRUE(Step(mixer)) << "events unhandled after step " << steps;
    ++steps;
  }
  // Every stream ended by itself, within a ring of its last frame; a channel
  // left without notifications would replay its stale ring for ever.
  for (int32_t c = 0; c < qnSoundMixer::kChannelCount; ++c) EXPECT_EQ(mixer.IsPlaying(c), 0) << "channel " << c;
  EXPECT_GE(steps * kStep, size_t{frames} * 4);
  EXPECT_LE(steps * kStep, (size_t{frames} + 2 * 11025) * 4 + 2 * kStep);
  // Each channel was refilled about every half second.
  EXPECT_GE(mixer.NotificationsHandled(), 32u * 6);
}

TEST_F(SoundMixer, ChannelsOutsideTheRangeAndNullNamesAreRefused) {
  WriteSound("a.wav", 11025);
  qnMixerSoundDevice device(0, 0, pf::AudioBackend::kManual);
  ASSERT_NE(device.mixer(), nullptr);
  for (int32_t c : {-1, 32, 1000}) {
    EXPECT_EQ(device.LoadStream(c, "a.wav"), 0) << c;
    EXPECT_EQ(device.LoadStatic(c, "a.wav"), 0) << c;
    EXPECT_EQ(device.Play(c, 1, 0, -1), 0) << c;
    EXPECT_EQ(device.Unload(c), 0) << c;
    EXPECT_EQ(device.SetVolume(c, 50), 0) << c;
    EXPECT_EQ(device.GetVolume(c), 0) << c;
    EXPECT_EQ(device.SetPan(c, 10), 0) << c;
    EXPECT_EQ(device.IsLoaded(c), 0) << c;
    EXPECT_EQ(device.GetLengthMs(c), 0) << c;
    EXPECT_EQ(device.mixer()->SetChannelGroup(c, 1), 0) << c;
    EXPECT_EQ(device.mixer()->SetMaxDistance(c, 5.0f), 0) << c;
  }
  EXPECT_EQ(device.IsPlaying(32), 0);
  EXPECT_EQ(device.LoadStream(0, nullptr), 0);
  EXPECT_EQ(device.LoadStatic(0, nullptr), 0);
  EXPECT_EQ(device.LoadStream(0, "missing.wav"), 0);
  EXPECT_EQ(device.IsLoaded(0), 0);

  ASSERT_EQ(device.LoadStatic(0, "a.wav"), 1);
  EXPECT_EQ(device.IsLoaded(0), 1);
  EXPECT_EQ(device.GetVolume(0), 100);
  // A failed load leaves the channel empty.
  EXPECT_EQ(device.LoadStream(0, "missing.wav"), 0);
  EXPECT_EQ(device.IsLoaded(0), 0);
}

TEST_F(SoundMixer, WithoutAnOutputTheDeviceIsSilentAndAnswersZero) {
  qnSoundMixer mixer(0, pf::AudioBackend::kNone);
  EXPECT_EQ(mixer.Start(), qnSoundMixer::kStartNoDriver);
  EXPECT_EQ(mixer.Load(0, "a.wav", qnSoundChannel::kLoadStream), 0);

  WriteSound("a.wav", 11025);
  qnMixerSoundDevice device(0, qnSoundDevice::kUse3D, pf::AudioBackend::kNone);
  EXPECT_EQ(device.mixer(), nullptr);
  EXPECT_EQ(qnSoundDevice::Current(), &device);
  EXPECT_EQ(device.LoadStream(0, "a.wav"), 0);
  EXPECT_EQ(device.LoadStatic(0, "a.wav"), 0);
  EXPECT_EQ(device.Play(0, 1, 0, -1), 0);
  EXPECT_EQ(device.SetVolume(0, 50), 0);
  EXPECT_EQ(device.IsPlaying(-1), 0);
  device.RestoreBuffers();
}

TEST_F(SoundMixer, TheGroupScaleIsAppliedToPlayingChannels) {
  WriteSound("a.wav", 11025);
  qnMixerSoundDevice device(0, 0, pf::AudioBackend::kManual);
  ASSERT_EQ(device.LoadStatic(3, "a.wav"), 1);
  ASSERT_EQ(device.SetVolume(3, 50), 1);
  ASSERT_EQ(device.Play(3, 0, 0, -1), 1);
  EXPECT_EQ(device.mixer()->SetChannelGroup(3, 7), 1);
  // Group volumes start at 100 and nothing changes them: the level stays.
  int32_t level = 0;
  device.mixer()->WithChannel(3, [&](qnSoundChannel& c) {
    c.buffer->GetVolume(&level);
    return c.volumeScale;
  });
  EXPECT_EQ(level, -1000);
}

// Restoring runs on the user-interface thread while the game thread loads,
// plays, sets and unloads and the refill thread feeds streams: every step
// holds the mixer lock, so the threads never change a channel at once (run
// under ThreadSanitizer to see it) and the last volume set is the one kept.
// The game thread goes on until both other threads have done their part
// many times meanwhile.
TEST_F(SoundMixer, RestoringWhileTheGameLoadsAndUnloadsIsSafe) {
  WriteSound("a.wav", 11025 * 3);
  qnMixerSoundDevice device(0, 0, pf::AudioBackend::kManual);
  qvrtest::LoopingThread restorer([&] { device.RestoreBuffers(); });
  qvrtest::LoopingThread output([&] {
    int16_t out[kStep * 2];
    device.mixer()->output()->Render(out, kStep);
  });
  qvrtest::RaceGoal goal;
  goal.own_steps = 60;
  goal.shares = {restorer.Share("restores", 20), output.Share("renders", 20)};
  goal.other_side_trouble = [&] { return restorer.trouble() + output.trouble(); };
  int round = 0;
  const qvrtest::RaceResult race = qvrtest::RaceUntil(goal, [&] {
    const int32_t c = round % 4;
    EXPECT_EQ(device.LoadStream(c, "a.wav"), 1) << round;
    device.SetVolume(c, 10 + round % 60);
    device.SetPan(c, round % 60 - 30);
    device.Play(c, 0, 0, -1);
    if (round % 3 == 0) device.Unload(c);
    ++round;
  });
  EXPECT_EQ(device.LoadStream(1, "a.wav"), 1);
  device.SetVolume(1, 37);
  restorer.Stop();
  output.Stop();
  EXPECT_TRUE(race.reached) << race;
  device.RestoreBuffers();
  EXPECT_EQ(device.GetVolume(1), 37);
  int32_t level = 0;
  device.mixer()->WithChannel(1, [&](qnSoundChannel& c) { return c.buffer->GetVolume(&level) == pf::kSoundOk; });
  EXPECT_EQ(level, qnSoundChannel(nullptr).PercentToHundredthsDb(37));
}

TEST_F(SoundMixer, TheVolumeControlIsTheFirstProgramThatStarts) {
  std::vector<std::string> tried;
  pf::SetProgramStarterForTesting([&](const std::string& program) {
    tried.push_back(program);
    return tried.size() == 1 ? pf::kShellFileNotFound : pf::kShellOpened;
  });
  qnMixerSoundDevice device(0, 0, pf::AudioBackend::kNone);
  device.OpenVolumeControl();
  pf::SetProgramStarterForTesting(nullptr);
  EXPECT_EQ(tried,
            (std::vector<std::string>{qn::kVolumeControlPrograms[0].program, qn::kVolumeControlPrograms[1].program}));
}

// No volume control is installed: the box the player sees names the program
// and the package that brings it in Japanese, as the console does in English
// (and not under the system's text for a missing file); one that is there
// but failed to start keeps the plain box.
TEST_F(SoundMixer, AVolumeControlNotInstalledIsNamedInTheBox) {
  std::filesystem::create_directories(dir_.Join("empty_bin"));
  dir_.WriteFile("with_mixer/pavucontrol", "#!/bin/sh\n");
  std::filesystem::permissions(dir_.Join("with_mixer/pavucontrol"), std::filesystem::perms::owner_all);
  const char* old_path = std::getenv("PATH");
  const std::string kept_path = old_path ? old_path : "";
  std::vector<std::string> boxes;
  pf::SetMessageBoxAnswerer([&](const pf::MessageBoxRequest& r) {
    boxes.push_back(r.text_utf8);
    return 1;
  });
  pf::SetProgramStarterForTesting([](const std::string&) { return pf::kShellFileNotFound; });
  const std::string not_found = pf::SjisToUtf8Lossy(qn::GetShellExecuteErrorText(pf::kShellFileNotFound));
  struct Case {
    const char* folder;
    std::string box;
  };
  for (const Case& c :
       {Case{"empty_bin",
             "音量調節を開けません。\n音量調節のプログラム pavucontrol がインストールされていません。\nパッケージ "
             "pavucontrol をインストールしてください。"},
        Case{"with_mixer", not_found}}) {
    SCOPED_TRACE(c.folder);
    boxes.clear();
    setenv("PATH", dir_.Join(c.folder).c_str(), 1);
    qnMixerSoundDevice device(0, 0, pf::AudioBackend::kNone);
    device.OpenVolumeControl();
    EXPECT_EQ(boxes, std::vector<std::string>{c.box});
  }
  old_path ? setenv("PATH", kept_path.c_str(), 1) : unsetenv("PATH");
  pf::SetProgramStarterForTesting(nullptr);
  pf::SetMessageBoxAnswerer(nullptr);
}

}  // namespace
