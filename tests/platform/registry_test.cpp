#include "platform/os/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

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

}  // namespace
