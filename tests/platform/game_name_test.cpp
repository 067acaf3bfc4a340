#include "platform/os/game_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// "ソ" = 83 5C and "表" = 95 5C: the trail byte is the '\' code.
const std::string kSo = "\x83\x5C";
const std::string kHyo = "\x95\x5C";

using Start = pf::GameNameStart;
using Fault = pf::GameNameFault;

// Every way a name is written, and what the one reading makes of it.
TEST(SplitGameName, ReadsEveryFormOfAGamesName) {
  const struct Case {
    std::string name;
    Start start;
    int drive;
    std::vector<std::string> parts;
    bool climbs;
    bool ends_in_separator;
  } cases[] = {
      {"data\\script.bin", Start::kRelative, -1, {"data", "script.bin"}, false, false},
      {"a/b\\c", Start::kRelative, -1, {"a", "b", "c"}, false, false},
      {kSo + ".txt", Start::kRelative, -1, {"ソ.txt"}, false, false},
      {"dir\\" + kHyo + "\\x", Start::kRelative, -1, {"dir", "表", "x"}, false, false},
      {kSo + "\\" + kHyo + kSo, Start::kRelative, -1, {"ソ", "表ソ"}, false, false},
      {kSo + ".", Start::kRelative, -1, {"ソ"}, false, false},
      {"C:\\game\\x", Start::kDrive, 2, {"game", "x"}, false, false},
      {"c:", Start::kDrive, 2, {}, false, false},
      {"d:x", Start::kDrive, 3, {"x"}, false, false},
      {"Z:/", Start::kDrive, 25, {}, false, true},
      {"1:x", Start::kRelative, -1, {"1:x"}, false, false},
      {"\\etc\\passwd", Start::kRooted, -1, {"etc", "passwd"}, false, false},
      {"/etc/passwd", Start::kRooted, -1, {"etc", "passwd"}, false, false},
      {"\\\\server\\share", Start::kRooted, -1, {"server", "share"}, false, false},
      {"", Start::kRelative, -1, {}, false, false},
      {".", Start::kRelative, -1, {}, false, false},
      {"a\\\\b//c\\", Start::kRelative, -1, {"a", "b", "c"}, false, true},
      {".\\a\\.\\b", Start::kRelative, -1, {"a", "b"}, false, false},
      {"a\\..\\b", Start::kRelative, -1, {"b"}, false, false},
      {"a\\b\\..", Start::kRelative, -1, {"a"}, false, false},
      {"..", Start::kRelative, -1, {}, true, false},
      {"..\\other\\x", Start::kRelative, -1, {"other", "x"}, true, false},
      {"a\\..\\..\\x", Start::kRelative, -1, {"x"}, true, false},
      {"\\..\\x", Start::kRooted, -1, {"x"}, true, false},
      {"C:\\..\\..\\x", Start::kDrive, 2, {"x"}, true, false},
      {"readme.txt.", Start::kRelative, -1, {"readme.txt"}, false, false},
      {"readme.txt ", Start::kRelative, -1, {"readme.txt"}, false, false},
      {"run.sh. .", Start::kRelative, -1, {"run.sh"}, false, false},
      {"folder.\\x", Start::kRelative, -1, {"folder", "x"}, false, false},
      {"evil.desktop\\", Start::kRelative, -1, {"evil.desktop"}, false, true},
      {"evil.desktop/", Start::kRelative, -1, {"evil.desktop"}, false, true},
      {"evil.desktop\\.", Start::kRelative, -1, {"evil.desktop"}, false, false},
      {".hidden", Start::kRelative, -1, {".hidden"}, false, false},
      {" lead\\x", Start::kRelative, -1, {" lead", "x"}, false, false},
      {"Data\\INT", Start::kRelative, -1, {"Data", "INT"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pf::GameNameFault fault = Fault::kDotsOnlyPart;
    const std::optional<pf::GameName> name = pf::SplitGameName(c.name, &fault);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(fault, Fault::kNone);
    EXPECT_EQ(name->start(), c.start);
    EXPECT_EQ(name->drive(), c.drive);
    EXPECT_EQ(name->parts(), c.parts);
    EXPECT_EQ(name->climbs(), c.climbs);
    EXPECT_EQ(name->ends_in_separator(), c.ends_in_separator);
    EXPECT_EQ(name->LiesBelowItsStart(), c.start == Start::kRelative && !c.climbs && !c.parts.empty());
  }
}

TEST(SplitGameName, RefusesWhatNamesNothingOrHidesAClimb) {
  const struct Case {
    std::string name;
    Fault fault;
  } cases[] = {
      {"...", Fault::kDotsOnlyPart},
      {"a\\...\\b", Fault::kDotsOnlyPart},
      {".. \\x", Fault::kDotsOnlyPart},
      {"x\\. .", Fault::kDotsOnlyPart},
      {" ", Fault::kDotsOnlyPart},
      {"a\\ \\b", Fault::kDotsOnlyPart},
      {std::string("a\0b", 3), Fault::kNul},
      {std::string("..\0x", 4), Fault::kNul},
      {"a\x83", Fault::kNotText},  // a lead byte without its trail byte
      {"\x83\x20", Fault::kNotText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    pf::GameNameFault fault = Fault::kNone;
    EXPECT_FALSE(pf::SplitGameName(c.name, &fault).has_value());
    EXPECT_EQ(fault, c.fault);
  }
}

TEST(SplitGameName, JoinsItsPartsForTheWalkBeneathAFolder) {
  const std::optional<pf::GameName> name = pf::SplitGameName("Save\\" + kSo + "\\..\\" + kHyo + "\\slot01.dat.");
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->JoinedParts(), "Save/表/slot01.dat");
}

TEST(LinuxPathOfRootedName, GivesTheRootOrTheDrivesFolder) {
  const struct Case {
    std::string name;
    bool ok;
    std::string path;
  } cases[] = {
      {"\\tmp\\" + kSo + ".txt", true, "/tmp/ソ.txt"},
      {"/", true, "/"},
      {"\\..\\tmp", true, "/tmp"},
      {"C:\\game\\x.", true, "/game/x"},
      {"c:", true, "/"},
      {"B:\\x", false, ""},  // no drive B
      {"game\\x", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<pf::GameName> name = pf::SplitGameName(c.name);
    ASSERT_TRUE(name.has_value());
    std::string path = "left over";
    EXPECT_EQ(pf::LinuxPathOfRootedName(*name, path), c.ok);
    if (c.ok) {
      EXPECT_EQ(path, c.path);
    }
  }
}

}  // namespace
