// Choosing and making the device's output.
#include "platform/audio/audio_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/audio/mixer_device.h"
#include "platform/os/clock.h"
#include "tests/platform/audio/mixer_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

// Global because FakeEnv is a plain function and has no other way to reach the current case. Each
// case replaces the whole map, so no variable carries over.
std::map<std::string, std::string> g_env;
// Returns null for a variable that is not set, as getenv does. The pointer leads into g_env and
// holds until the map changes.
const char* FakeEnv(const char* name) {
  auto it = g_env.find(name);
  return it == g_env.end() ? nullptr : it->second.c_str();
}

TEST(AudioBackend, IsChosenByTheHeadlessVariables) {
  struct Case {
    std::map<std::string, std::string> env;
    pf::AudioBackend expected;
  };
  // QVR_AUDIO decides when its value is known. With an unknown one such as "loud", or with none,
  // QVR_HEADLESS decides, and there "0" counts as off.
  const std::vector<Case> cases = {
      {{}, pf::AudioBackend::kSystem},
      {{{"QVR_HEADLESS", "1"}}, pf::AudioBackend::kHeadless},
      {{{"QVR_HEADLESS", "0"}}, pf::AudioBackend::kSystem},
      {{{"QVR_AUDIO", "manual"}, {"QVR_HEADLESS", "1"}}, pf::AudioBackend::kManual},
      {{{"QVR_AUDIO", "none"}}, pf::AudioBackend::kNone},
      {{{"QVR_AUDIO", "sdl"}, {"QVR_HEADLESS", "1"}}, pf::AudioBackend::kSystem},
      {{{"QVR_AUDIO", "loud"}, {"QVR_HEADLESS", "1"}}, pf::AudioBackend::kHeadless},
  };
  for (const Case& c : cases) {
    g_env = c.env;
    EXPECT_EQ(pf::ParseAudioBackend(FakeEnv), c.expected);
  }
}

TEST(AudioBackend, NoneFailsAsWithoutADriverAndHeadlessPlaysInRealTime) {
  std::unique_ptr<pf::MixerDevice> device;
  EXPECT_EQ(pf::CreateMixerDevice(pf::AudioBackend::kNone, &device), pf::kSoundErrNoDriver);
  EXPECT_EQ(device, nullptr);

  ASSERT_EQ(pf::CreateMixerDevice(pf::AudioBackend::kManual, &device), pf::kSoundOk);
  EXPECT_FALSE(device->HasOutput());

  ASSERT_EQ(pf::CreateMixerDevice(pf::AudioBackend::kHeadless, &device), pf::kSoundOk);
  ASSERT_TRUE(device->HasOutput());
  // A one-shot buffer of 50 ms ends by itself without anyone rendering.
  auto buffer = qvrtest::MakeBuffer(*device, qvrtest::PcmFormat(2, 16, 44100), 2205 * 4);
  buffer->Play(0, 0, 0);
  uint32_t status = pf::kBufferStatusPlaying;
  // The buffer holds 2205 frames, 50 ms at 44100 Hz. The 5000 turns give it at least five seconds,
  // so a slow machine passes and a stuck buffer still ends the test.
  for (int i = 0; i < 5000 && status != 0; ++i) {
    pf::SleepMs(1);
    buffer->GetStatus(&status);
  }
  EXPECT_EQ(status, 0u);
  // The buffer goes before the device that made it.
  buffer.reset();
  device.reset();
}

}  // namespace

namespace {

TEST(AudioCapture, TheDumpHoldsWhatWasMixed) {
  qvrtest::TempDir dir;
  const std::string path = dir.Join("mix.wav");
  std::vector<int16_t> expected;
  {
    // The dump is written when the device is destroyed, so the block must close before the file is
    // read.
    pf::MixerDevice device;
    device.DumpCaptureOnDestruction(path);
    auto buffer = qvrtest::MakeBuffer(device, qvrtest::PcmFormat(2, 16, 44100), 400);
    std::vector<int16_t> samples(200);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 97 - 5000);
    qvrtest::WriteBytes(*buffer, 0, samples.data(), 400);
    buffer->Play(0, 0, 0);
    expected = qvrtest::Render(device, 150);
    buffer.reset();
  }
  const std::string file = qvrtest::TempDir::ReadFile(path);
  // A 44-byte header and 150 stereo frames of 4 bytes each.
  ASSERT_EQ(file.size(), 44u + 600u);
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(file.substr(36, 4), "data");
  std::vector<int16_t> dumped(300);
  std::memcpy(dumped.data(), file.data() + 44, 600);
  EXPECT_EQ(dumped, expected);
  // The buffer's 200 samples are 100 frames, so index 199 is its last sample and 200 the first
  // after its end.
  EXPECT_EQ(expected[199], static_cast<int16_t>(199 * 97 - 5000));
  EXPECT_EQ(expected[200], 0) << "the one-shot buffer ended";
}

}  // namespace
