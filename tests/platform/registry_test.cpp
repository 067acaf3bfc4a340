#include "platform/os/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/text_codec.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace pf;

TEST(Registry, ValuesRoundTripAndNamesIgnoreCase) {
  qvrtest::TempDir dir;
  qvrtest::ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", dir.path());
  std::string value;
  EXPECT_EQ(ReadRegistryString("Software\\qvrdebug\\game", "save", value), RegistryResult::kNoKey);
  const std::string japanese = Utf8ToSjisLossy("/home/プレイヤー/セーブ <&>");
  ASSERT_EQ(WriteRegistryString("Software\\qvrdebug\\game", "save", japanese), RegistryResult::kOk);
  ASSERT_EQ(ReadRegistryString("software\\QVRDEBUG\\Game", "SAVE", value), RegistryResult::kOk);
  EXPECT_EQ(value, japanese);
  EXPECT_EQ(ReadRegistryString("Software\\qvrdebug\\game", "other", value), RegistryResult::kNoValue);
  // A second key and an overwrite keep the rest.
  ASSERT_EQ(WriteRegistryString("Software\\qvrdebug\\other", "save", "x"), RegistryResult::kOk);
  ASSERT_EQ(WriteRegistryString("Software\\qvrdebug\\game", "save", ""), RegistryResult::kOk);
  ASSERT_EQ(ReadRegistryString("Software\\qvrdebug\\game", "save", value), RegistryResult::kOk);
  EXPECT_EQ(value, "");
  ASSERT_EQ(ReadRegistryString("Software\\qvrdebug\\other", "save", value), RegistryResult::kOk);
  EXPECT_EQ(value, "x");
  std::string path;
  ASSERT_TRUE(RegistryFilePath(path));
  EXPECT_EQ(path, dir.path() + "/qvr/registry.xml");
  // Only the file itself is there: no temporary file was left.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/qvr")) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(Registry, AFileThatCannotBeParsedIsNeverWrittenOver) {
  qvrtest::TempDir dir;
  qvrtest::ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", dir.path());
  dir.WriteFile("qvr/registry.xml", "<registry><key name=\"a\">");
  std::string value;
  EXPECT_EQ(ReadRegistryString("a", "save", value), RegistryResult::kFailed);
  EXPECT_EQ(WriteRegistryString("a", "save", "x"), RegistryResult::kFailed);
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("qvr/registry.xml")), "<registry><key name=\"a\">");
}

// Each kind of value keeps its kind and its bytes exactly, also bytes that
// are no clean text (a broken double-byte character, control characters,
// markup); a number reads as the bytes it is, and up to four bytes read as a
// number.
TEST(Registry, ValuesKeepTheirKindAndBytes) {
  qvrtest::TempDir dir;
  qvrtest::ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", dir.path());
  struct Case {
    const char* name;
    RegistryValue value;
    RegistryResult as_number;
    uint32_t number;
  };
  const Case cases[] = {
      {"seven", {RegistryType::kDword, std::string("\x07\0\0\0", 4)}, RegistryResult::kOk, 7},
      {"high", {RegistryType::kDword, std::string("\x98\xBA\xDC\xFE", 4)}, RegistryResult::kOk, 0xFEDCBA98u},
      {"empty", {RegistryType::kString, ""}, RegistryResult::kOk, 0},
      {"two", {RegistryType::kString, "ab"}, RegistryResult::kOk, 0x6261},
      {"five", {RegistryType::kString, "abcde"}, RegistryResult::kMoreData, 0},
      {"broken", {RegistryType::kString, "x\x81"}, RegistryResult::kOk, 0x8178},
      {"controls", {RegistryType::kString, std::string("a\0\x01\r\n\tb", 7)}, RegistryResult::kMoreData, 0},
      {"markup", {RegistryType::kString, "<&>\"]]>"}, RegistryResult::kMoreData, 0},
  };
  for (const Case& c : cases) ASSERT_EQ(WriteRegistryValue("Software\\kinds", c.name, c.value), RegistryResult::kOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryValue back;
    ASSERT_EQ(ReadRegistryValue("Software\\kinds", c.name, back), RegistryResult::kOk);
    EXPECT_EQ(back.type, c.value.type);
    EXPECT_EQ(back.data, c.value.data);
    uint32_t number = 12345;
    EXPECT_EQ(ReadRegistryDword("Software\\kinds", c.name, number), c.as_number);
    if (c.as_number == RegistryResult::kOk) {
      EXPECT_EQ(number, c.number);
    }
  }
  uint32_t number = 0;
  ASSERT_EQ(WriteRegistryDword("Software\\kinds", "seven", 8), RegistryResult::kOk);
  ASSERT_EQ(ReadRegistryDword("SOFTWARE\\KINDS", "Seven", number), RegistryResult::kOk);
  EXPECT_EQ(number, 8u);
  EXPECT_EQ(ReadRegistryDword("Software\\kinds", "missing", number), RegistryResult::kNoValue);
  EXPECT_EQ(ReadRegistryDword("Software\\none", "seven", number), RegistryResult::kNoKey);
  // A key of Japanese text, as the debug tools keep theirs.
  const std::string japanese_key = Utf8ToSjisLossy("Software\\ぬえかさとら\\qvrdebug");
  ASSERT_EQ(WriteRegistryDword(japanese_key, "list type", 2), RegistryResult::kOk);
  ASSERT_EQ(ReadRegistryDword(japanese_key, "LIST TYPE", number), RegistryResult::kOk);
  EXPECT_EQ(number, 2u);
  // A number is four bytes, and a name must fit the file.
  EXPECT_EQ(WriteRegistryValue("Software\\kinds", "short", {RegistryType::kDword, "ab"}), RegistryResult::kFailed);
  EXPECT_EQ(WriteRegistryString("Software\\kinds", "a\x01", "x"), RegistryResult::kFailed);
  RegistryValue none;
  EXPECT_EQ(ReadRegistryValue("Software\\kinds", "short", none), RegistryResult::kNoValue);
}

// A key path is only a name inside the one file: climbing parts and slashes
// make no file or folder anywhere.
TEST(Registry, KeysThatClimbStayInsideTheFile) {
  qvrtest::TempDir dir;
  qvrtest::ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", dir.Join("config"));
  for (const char* key : {"Software\\..\\..\\..\\escape", "Software/../../escape", "..", "/tmp/escape"}) {
    SCOPED_TRACE(key);
    ASSERT_EQ(WriteRegistryDword(key, "v", 5), RegistryResult::kOk);
    uint32_t number = 0;
    ASSERT_EQ(ReadRegistryDword(key, "v", number), RegistryResult::kOk);
    EXPECT_EQ(number, 5u);
  }
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) made.push_back(entry.path());
  EXPECT_EQ(made, (std::vector<std::string>{dir.Join("config"), dir.Join("config/qvr"),
                                            dir.Join("config/qvr/registry.xml")}));
}

// A value the file holds but cannot be read back (a number that is no
// number, an unknown kind) makes the file one that is not rewritten.
TEST(Registry, AFileWithAnUnreadableValueIsNeverWrittenOver) {
  for (const char* body :
       {"<value name=\"n\" type=\"dword\">4294967296</value>", "<value name=\"n\" type=\"dword\">-1</value>",
        "<value name=\"n\" type=\"string\" encoding=\"hex\">8</value>",
        "<value name=\"n\" type=\"binary\">00</value>"}) {
    SCOPED_TRACE(body);
    qvrtest::TempDir dir;
    qvrtest::ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", dir.path());
    const std::string file = std::string("<registry><key name=\"k\">") + body + "</key></registry>";
    dir.WriteFile("qvr/registry.xml", file);
    uint32_t number = 0;
    EXPECT_EQ(ReadRegistryDword("k", "other", number), RegistryResult::kFailed);
    EXPECT_EQ(WriteRegistryDword("k", "other", 1), RegistryResult::kFailed);
    EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("qvr/registry.xml")), file);
  }
}

// Two programs writing values of their own at the same time: every value of
// both is there afterwards.
TEST(Registry, TwoProgramsWritingAtOnceLoseNothing) {
  qvrtest::TempDir dir;
  qvrtest::ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", dir.path());
  constexpr int kEach = 25;
  std::vector<pid_t> children;
  for (int program = 0; program < 2; ++program) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      for (int i = 0; i < kEach; ++i) {
        const std::string name = "p" + std::to_string(program) + "_" + std::to_string(i);
        ok = ok && WriteRegistryDword("Software\\race", name, static_cast<uint32_t>(program * 1000 + i)) ==
                       RegistryResult::kOk;
      }
      _exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int program = 0; program < 2; ++program) {
    for (int i = 0; i < kEach; ++i) {
      const std::string name = "p" + std::to_string(program) + "_" + std::to_string(i);
      uint32_t number = 0;
      ASSERT_EQ(ReadRegistryDword("Software\\race", name, number), RegistryResult::kOk) << name;
      EXPECT_EQ(number, static_cast<uint32_t>(program * 1000 + i));
    }
  }
}

}  // namespace
