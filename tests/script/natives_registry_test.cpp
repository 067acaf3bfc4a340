// The registry natives on the user's registry file in a scratch folder:
// numbers and texts round-trip under "Software\<key>", missing keys and
// values and buffers too small give 0, the text is kept without its NUL, and
// no key reaches outside the one file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/registry.h"
#include "tests/support/scene_task_fakes.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

// Script memory: texts at fixed addresses, a buffer at 512.
constexpr uint32_t kRegKey = 0, kRegName = 300, kRegOtherName = 340, kRegText = 380, kRegEmpty = 460, kRegBuffer = 512;

class RegistryNatives : public ::testing::Test {
 protected:
  RegistryNatives() : host(tree.NewHost()) {
    env.Set("XDG_CONFIG_HOME", dir.Join("config"));
    Put(kRegKey, "qvr test\\game");
    Put(kRegName, "count");
    Put(kRegOtherName, "title");
    Put(kRegText, "hello");
    Put(kRegEmpty, "");
  }
  void Put(uint32_t address, const std::string& text) {
    std::memcpy(tree.Vm(host).data() + address, text.c_str(), text.size() + 1);
  }
  uint32_t Call(uint32_t native, std::vector<uint32_t> args) {
    const auto r = tree.Call(host, native, std::move(args));
    EXPECT_EQ(r.run_code, qn::kScriptPushContinue);
    return r.result;
  }
  uint8_t* Memory(uint32_t address) { return tree.Vm(host).data() + address; }

  qvrtest::TempDir dir;
  qvrtest::ScopedEnv env;
  qvrtest::SceneTaskTree tree;
  int32_t host;
};

TEST_F(RegistryNatives, NumbersRoundTripAndMissingOnesGiveZero) {
  EXPECT_EQ(Call(192, {kRegKey, kRegName}), 0u) << "no key yet";
  EXPECT_EQ(Call(194, {kRegKey, kRegName, 7}), 1u);
  EXPECT_EQ(Call(192, {kRegKey, kRegName}), 7u);
  EXPECT_EQ(Call(192, {kRegKey, kRegOtherName}), 0u) << "no such value";
  EXPECT_EQ(Call(194, {kRegKey, kRegName, 0xFFFFFFFEu}), 1u);
  EXPECT_EQ(Call(192, {kRegKey, kRegName}), 0xFFFFFFFEu);
  // Stored below Software, as a number.
  pf::RegistryValue stored;
  ASSERT_EQ(pf::ReadRegistryValue("Software\\qvr test\\game", "count", stored), pf::RegistryResult::kOk);
  EXPECT_EQ(stored.type, pf::RegistryType::kDword);
  EXPECT_EQ(stored.data, std::string("\xFE\xFF\xFF\xFF", 4));
}

// The text's bytes without a NUL; read back only into a buffer they fit.
TEST_F(RegistryNatives, TextsAreKeptWithoutTheirEndAndReadIntoBuffersTheyFit) {
  EXPECT_EQ(Call(195, {kRegKey, kRegOtherName, kRegText}), 1u);
  std::memset(Memory(kRegBuffer), 'x', 16);
  EXPECT_EQ(Call(193, {kRegKey, kRegOtherName, kRegBuffer, 4}), 0u) << "too small";
  EXPECT_EQ(Memory(kRegBuffer)[0], 'x');
  EXPECT_EQ(Call(193, {kRegKey, kRegOtherName, kRegBuffer, 5}), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Memory(kRegBuffer)), 6), "hellox");
  EXPECT_EQ(Call(193, {kRegKey, kRegOtherName, 0x7FFFFFF0u, 64}), 0u) << "memory the script does not own";
  EXPECT_EQ(Call(192, {kRegKey, kRegOtherName}), 0u) << "five bytes are no number";
  // A number read as bytes is its four bytes.
  EXPECT_EQ(Call(194, {kRegKey, kRegName, 0x01020304u}), 1u);
  EXPECT_EQ(Call(193, {kRegKey, kRegName, kRegBuffer, 64}), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Memory(kRegBuffer)), 4), "\x04\x03\x02\x01");
}

TEST_F(RegistryNatives, AnEmptyTextIsAValueOfNoBytes) {
  EXPECT_EQ(Call(195, {kRegKey, kRegOtherName, kRegEmpty}), 1u);
  pf::RegistryValue stored;
  ASSERT_EQ(pf::ReadRegistryValue("Software\\qvr test\\game", "title", stored), pf::RegistryResult::kOk);
  EXPECT_EQ(stored.type, pf::RegistryType::kString);
  EXPECT_EQ(stored.data, "");
  EXPECT_EQ(Call(193, {kRegKey, kRegOtherName, kRegBuffer, 64}), 0u);
  EXPECT_EQ(Call(192, {kRegKey, kRegOtherName}), 0u);
  EXPECT_EQ(Call(195, {kRegKey, kRegOtherName, 0x7FFFFFF0u}), 0u) << "a text the script does not own";
}

// A key that climbs is a name inside the file; a key path over 255
// characters is refused.
TEST_F(RegistryNatives, KeysStayInsideTheStoreAndHaveABoundedLength) {
  Put(kRegKey, "..\\..\\..\\escape");
  EXPECT_EQ(Call(194, {kRegKey, kRegName, 3}), 1u);
  EXPECT_EQ(Call(192, {kRegKey, kRegName}), 3u);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    if (entry.is_regular_file()) files.push_back(entry.path());
  EXPECT_EQ(files, std::vector<std::string>{dir.Join("config/qvr/registry.xml")});

  Put(kRegKey, std::string(255 - 9, 'k'));  // "Software\" and this: 255
  EXPECT_EQ(Call(194, {kRegKey, kRegName, 4}), 1u);
  Put(kRegKey, std::string(255 - 8, 'k'));
  EXPECT_EQ(Call(194, {kRegKey, kRegName, 5}), 0u);
  EXPECT_EQ(Call(195, {kRegKey, kRegName, kRegText}), 0u);
  EXPECT_EQ(Call(192, {kRegKey, kRegName}), 0u);
}

// qvr's own keys (the save folder the player chose in debug mode, the debug
// tools' values) are read as any other but never written by a script, in
// any letter case; the refusal is told once. A game's own keys beside them,
// even ones whose names begin alike, are written as ever.
TEST_F(RegistryNatives, QvrsOwnKeysAreNeverWrittenByAScript) {
  const std::string chosen = "/home/player/saves";
  ASSERT_EQ(pf::WriteRegistryString("Software\\qvrdebug\\Game", "save", chosen), pf::RegistryResult::kOk);
  const std::string own[] = {
      "qvrdebug\\Game",
      "QVRDEBUG\\Game",
      "qvrdebug",
      "qvrdebug\\",
      "qvrdebug\\Game\\deeper",
      "\x82\xca\x82\xa6\x82\xa9\x82\xb3\x82\xc6\x82\xe7\\qvrdebug",  // ぬえかさとら\qvrdebug
  };
  Put(kRegName, "save");
  Put(kRegText, "/home/player/.config/autostart");
  testing::internal::CaptureStderr();
  for (const std::string& key : own) {
    SCOPED_TRACE(key);
    Put(kRegKey, key);
    EXPECT_EQ(Call(195, {kRegKey, kRegName, kRegText}), 0u);
    EXPECT_EQ(Call(194, {kRegKey, kRegName, 7}), 0u);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "qvr: a script's write to the registry key \"Software\\qvrdebug\\Game\" refused: the key is qvr's own\n");
  std::string value;
  ASSERT_EQ(pf::ReadRegistryString("Software\\qvrdebug\\Game", "save", value), pf::RegistryResult::kOk);
  EXPECT_EQ(value, chosen);
  Put(kRegKey, "qvrdebug\\Game");
  EXPECT_EQ(Call(193, {kRegKey, kRegName, kRegBuffer, 64}), chosen.size()) << "read as any other";

  for (const char* key : {"qvrdebugger\\Game", "Maker\\qvrdebug", "\x82\xca\x82\xa6\\Game"}) {
    SCOPED_TRACE(key);
    Put(kRegKey, key);
    EXPECT_EQ(Call(195, {kRegKey, kRegName, kRegText}), 1u);
    EXPECT_EQ(Call(193, {kRegKey, kRegName, kRegBuffer, 64}), 30u);
  }
}

}  // namespace
