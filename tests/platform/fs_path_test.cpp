#include "platform/os/fs_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/working_folder.h"

namespace {

// "ソ" = 83 5C and "表" = 95 5C: the trail byte is the '\' code.
const std::string kSo = "\x83\x5C";
const std::string kHyo = "\x95\x5C";

// A rooted name, the engine's own, is matched by its path without regard to
// letter case: the exact name first, else the byte-wise smallest, and a
// missing tail kept as written.
TEST(ResolveGamePath, MatchesARootedNameOnDiskWhateverItsCase) {
  qvrtest::TempDir dir;
  dir.WriteFile("Data/INT/Script.Bin", "x");
  dir.WriteFile("ソ/表.txt", "y");
  dir.WriteFile("readme.TXT", "b");
  dir.WriteFile("README.txt", "a");
  dir.WriteFile("ReadMe.txt", "c");
  const struct {
    std::string name;
    std::string resolved;
  } cases[] = {
      {dir.Join("data/int/script.bin"), dir.Join("Data/INT/Script.Bin")},
      {dir.path() + "\\DATA\\int\\new\\file.txt", dir.Join("Data/INT/new/file.txt")},
      {dir.Join("Data/INT/Script.Bin"), dir.Join("Data/INT/Script.Bin")},
      {dir.Join("x/../Data/./int/script.bin."), dir.Join("Data/INT/Script.Bin")},
      {dir.Join("data/int\\"), dir.Join("Data/INT/")},
      {dir.path() + "\\" + kSo + "\\" + kHyo + ".TXT", dir.Join("ソ/表.txt")},
      {dir.Join("ReadMe.txt"), dir.Join("ReadMe.txt")},
      {dir.Join("readme.txt"), dir.Join("README.txt")},
  };
  for (const auto& c : cases) {
    std::string resolved;
    EXPECT_TRUE(pf::ResolveGamePath(c.name, resolved)) << c.name;
    EXPECT_EQ(resolved, c.resolved) << c.name;
  }
}

TEST(ResolveConfinedPath, ResolvesInsideAndRefusesEscapes) {
  qvrtest::TempDir dir;
  dir.WriteFile("Save/Slot01.DAT", "s");
  struct Case {
    std::string name;
    bool accepted;
    std::string expected;  // relative to the base
  } cases[] = {
      {"save\\slot01.dat", true, "Save/Slot01.DAT"},
      {"save\\..\\save\\.\\SLOT01.dat", true, "Save/Slot01.DAT"},
      {"new\\file.txt", true, "new/file.txt"},
      {"..\\outside.txt", false, ""},
      {"save\\..\\..\\outside.txt", false, ""},
      {"\\etc\\passwd", false, ""},
      {"/etc/passwd", false, ""},
      {"C:\\etc\\passwd", false, ""},
      {"d:x", false, ""},
      {"", false, ""},
      {".", false, ""},
      {"save\\..", false, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(pf::ResolveConfinedPath(dir.path(), c.name, out), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(out, dir.Join(c.expected)) << c.name;
    }
  }
}

TEST(LinuxPathToGame, RoundTripsTrailByte5C) {
  std::string game;
  ASSERT_TRUE(pf::LinuxPathToGame("/tmp/ソ.txt", game));
  EXPECT_EQ(game, "/tmp/" + kSo + ".txt");
  std::string back;
  ASSERT_TRUE(pf::GamePathToLinux(game, back));
  EXPECT_EQ(back, "/tmp/ソ.txt");
  EXPECT_FALSE(pf::LinuxPathToGame("\xF0\x9F\x98\x80", game));  // no CP932 form
}

// A relative name, a game's, is matched in the working folder by the rule of
// every open beneath it: through a link inside, never through one out, and
// with its letter case found only in folders inside.
TEST(ResolveGamePath, ARelativeNameIsMatchedBeneathTheWorkingFolder) {
  qvrtest::TempDir dir;
  dir.WriteFile("game/Data/Script.Bin", "x");
  dir.WriteFile("outside/Secret.txt", "s");
  std::filesystem::create_directory_symlink(dir.Join("outside"), dir.Join("game/out"));
  std::filesystem::create_directory_symlink("Data", dir.Join("game/inside"));
  qvrtest::WorkingFolder working;
  working.Enter(dir.Join("game"));
  const struct {
    const char* name;
    bool found;
    const char* resolved;
  } cases[] = {
      {"data\\script.bin", true, "Data/Script.Bin"},
      {"Data\\new.txt", true, "Data/new.txt"},  // a file about to be made
      {"inside\\SCRIPT.BIN", true, "inside/Script.Bin"},
      {"data\\..\\Data\\Script.Bin", true, "Data/Script.Bin"},
      {"out\\Secret.txt", false, ""},
      {"out\\secret.txt", false, ""},
      {"OUT\\x", false, ""},
  };
  for (const auto& c : cases) {
    std::string resolved;
    EXPECT_EQ(pf::ResolveGamePath(c.name, resolved), c.found) << c.name;
    EXPECT_EQ(resolved, c.resolved) << c.name;
  }
  working.Leave();
}

}  // namespace
