// The settings natives on a real settings object: blocks copied out and in
// byte for byte, applying them (effective volumes and the changed flag),
// saving, and the system-voice switches with their random pick.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/system_config.h"
#include "tests/support/config_env.h"
#include "tests/support/scene_task_fakes.h"
#include "tests/support/temp_dir.h"

namespace {

// Script memory: the four blocks at these addresses.
constexpr uint32_t kSoundBlock = 64, kMessageBlock = 3000, kOptionBlock = 3100, kWindowBlock = 3200;

class SettingsNatives : public ::testing::Test {
 protected:
  SettingsNatives() : host(tree.NewHost()) {
    std::filesystem::create_directories(dir.Join("game"));
    CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir, dir.Join("game")));
  }
  ~SettingsNatives() override { DestroySystemConfig(); }
  uint8_t* Memory(uint32_t address) { return tree.Vm(host).data() + address; }
  void Call(uint32_t native, std::vector<uint32_t> args) {
    EXPECT_EQ(tree.Call(host, native, std::move(args)).run_code, qn::kScriptContinue);
  }
  uint32_t Push(uint32_t native, std::vector<uint32_t> args) {
    const auto r = tree.Call(host, native, std::move(args));
    EXPECT_EQ(r.run_code, qn::kScriptPushContinue);
    return r.result;
  }
  template <typename Block>
  bool Same(uint32_t address, const Block& block) {
    return std::memcmp(Memory(address), &block, sizeof block) == 0;
  }

  qvrtest::TempDir dir;
  qvrtest::SceneTaskTree tree;
  int32_t host;
};

TEST_F(SettingsNatives, BlocksAreCopiedOutOnlyWhereAsked) {
  qnSettings& s = g_system_config->settings();
  s.message.speed = 3;
  s.game.wndcolor = 0x80112233u;
  std::memset(Memory(0), 0xAA, 3400);
  Call(359, {0, kMessageBlock, 0, 0});
  EXPECT_TRUE(Same(kMessageBlock, s.message));
  EXPECT_EQ(Memory(kMessageBlock + sizeof s.message)[0], 0xAA) << "nothing past the block";
  EXPECT_EQ(Memory(kSoundBlock)[0], 0xAA);
  EXPECT_EQ(Memory(kOptionBlock)[0], 0xAA);
  EXPECT_EQ(Memory(kWindowBlock)[0], 0xAA);
  Call(359, {kSoundBlock, kMessageBlock, kOptionBlock, kWindowBlock});
  EXPECT_TRUE(Same(kSoundBlock, s.sound));
  EXPECT_TRUE(Same(kOptionBlock, s.effect));
  EXPECT_TRUE(Same(kWindowBlock, s.game));
  // A block that would run past the script's memory is not copied.
  const uint32_t near_end = tree.Vm(host).data_size() - 100;
  Memory(near_end)[0] = 0xAA;
  Call(359, {near_end, 0, 0, 0});
  EXPECT_EQ(Memory(near_end)[0], 0xAA);
}

// Whatever bytes a script writes come in as they are (negative volumes
// too), and read back the same; the window block is not written.
TEST_F(SettingsNatives, BlocksAreCopiedInByteForByte) {
  for (uint32_t i = 0; i < 3400; ++i) Memory(0)[i] = static_cast<uint8_t>(i * 7 + 1);
  const qnGameWindowSettings window_before = g_system_config->settings().game;
  Call(360, {kSoundBlock, kMessageBlock, kOptionBlock});
  const qnSettings& s = g_system_config->settings();
  EXPECT_TRUE(Same(kSoundBlock, s.sound));
  EXPECT_TRUE(Same(kMessageBlock, s.message));
  EXPECT_TRUE(Same(kOptionBlock, s.effect));
  EXPECT_EQ(std::memcmp(&s.game, &window_before, sizeof window_before), 0);
  std::vector<uint8_t> written(Memory(0), Memory(0) + 3400);
  std::memset(Memory(0), 0, 3400);
  Call(359, {kSoundBlock, kMessageBlock, kOptionBlock, 0});
  EXPECT_EQ(std::memcmp(Memory(kSoundBlock), written.data() + kSoundBlock, sizeof s.sound), 0);
  EXPECT_EQ(std::memcmp(Memory(kMessageBlock), written.data() + kMessageBlock, sizeof s.message), 0);
  EXPECT_EQ(std::memcmp(Memory(kOptionBlock), written.data() + kOptionBlock, sizeof s.effect), 0);
}

// A script's option screen changes the volumes and applies them: the
// effective volumes that voices and music are played at follow, each volume
// held to 0-100, and the next frame tells the tasks.
TEST_F(SettingsNatives, AppliedVolumesChangeTheEffectiveVolumes) {
  qnSettings& s = g_system_config->settings();
  s.sound_groups[0] = qnSoundGroup{1, "bgm", 0, 0, 1};
  std::strcpy(s.sound.voices[0].head, "bgm");
  s.sound.voices[0].group = 0;
  g_system_config->ClearSettingsChanged();
  Call(359, {kSoundBlock, 0, 0, 0});
  qnSoundSettings block;
  std::memcpy(&block, Memory(kSoundBlock), sizeof block);
  block.vol_master = 50;
  block.vol_bgm = 60;
  block.vol_se = -20;
  std::memcpy(Memory(kSoundBlock), &block, sizeof block);
  Call(360, {kSoundBlock, 0, 0});
  EXPECT_FALSE(g_system_config->IsSettingsChanged());
  Call(533, {});
  EXPECT_TRUE(g_system_config->IsSettingsChanged());
  EXPECT_EQ(s.sound.vol_eff_bgm, 30);
  EXPECT_EQ(s.sound.vol_eff_se, 0);
  EXPECT_EQ(GetVoiceGroupVolume("bgm01"), 30);
}

TEST_F(SettingsNatives, SavingWritesTheSetupFile) {
  g_system_config->settings().message.speed = 17;
  const std::string path = g_system_config->SetupFilePath();
  std::filesystem::remove(path);
  Call(361, {});
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_NE(qvrtest::TempDir::ReadFile(path).find("<speed>17</speed>"), std::string::npos);
}

// Switches 0-31 are read and set; other indexes read 0 and change nothing.
TEST_F(SettingsNatives, SystemVoiceSwitchesWithinTheirRange) {
  qnSettings& s = g_system_config->settings();
  const qnSystemVoiceSettings before = s.system_voice;
  for (const uint32_t index : {0xFFFFFFFFu, 32u, 0x80000000u, 1000000u}) {
    Call(584, {index, 9});
    EXPECT_EQ(Push(582, {index}), 0u) << index;
  }
  EXPECT_EQ(std::memcmp(&before, &s.system_voice, sizeof before), 0);
  Call(584, {31, 0});
  EXPECT_EQ(s.system_voice.play[31], 0);
  EXPECT_EQ(Push(582, {31}), 0u);
  Call(584, {0, 5});
  EXPECT_EQ(Push(582, {0}), 5u);
}

// The pick: -1 with every switch off; the one switched on, always; among
// several, the random number modulo their count in ascending order.
TEST_F(SettingsNatives, RandomPickAmongTheSwitchedOnVoices) {
  qnRandom random;
  qnSettings& s = g_system_config->settings();
  for (int32_t& play : s.system_voice.play) play = 0;
  EXPECT_EQ(Push(583, {}), 0xFFFFFFFFu);
  s.system_voice.play[7] = 1;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Push(583, {}), 7u);
  s.system_voice.play[3] = -2;
  s.system_voice.play[20] = 1;
  random.Seed(12345);
  qn::MersenneTwister twin;
  twin.Seed(12345);
  const uint32_t on[] = {3, 7, 20};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Push(583, {}), on[twin.Next() % 3]) << i;
}

}  // namespace
