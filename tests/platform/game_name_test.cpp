/*
 * Tests how a game's file name, in code page 932 bytes, is read and turned into Linux paths.
 * SplitGameName yields a start, a drive and UTF-8 parts with "." and ".." already resolved, or a
 * fault; JoinedParts, LinuxPathOfRootedName and LiesAtOrBelow work on that result. GamePathToLinux
 * takes the raw text instead and folds nothing, so ".." and final dots survive it. Throughout, a
 * 5C that is the second byte of a character must not act as a separator.
 */
#include "platform/os/game_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// "ソ" = 83 5C and "表" = 95 5C: the trail byte is the '\' code.
const std::string kSoChar = "\x83\x5C";
const std::string kHyoChar = "\x95\x5C";

using GameStart = pf::GameNameStart;
using NameFault = pf::GameNameFault;

// Every way a name is written, and what the one reading makes of it.
TEST(SplitGameName, ReadsEveryFormOfAGamesName) {
  // `drive` counts letters from A as 0, so C is 2 and Z is 25, in either case; it is -1 without a
  // drive. A digit is no drive letter, so "1:x" stays one part. ".." takes back the part before
  // it, and `climbs` is set once none is left: in "a\..\..\x" the first removes "a", the second
  // climbs, and the parts are just "x". Final dots and spaces are cut from every part.
  // `ends_in_separator` looks at the last piece written, so a closing "\." makes it false.
  const struct Case {
    std::string name;
    GameStart start;
    int drive;
    std::vector<std::string> parts;
    bool climbs;
    bool ends_in_separator;
  } cases[] = {
      {"data\\script.bin", GameStart::kRelative, -1, {"data", "script.bin"}, false, false},
      {"a/b\\c", GameStart::kRelative, -1, {"a", "b", "c"}, false, false},
      {kSoChar + ".txt", GameStart::kRelative, -1, {"ソ.txt"}, false, false},
      {"dir\\" + kHyoChar + "\\x", GameStart::kRelative, -1, {"dir", "表", "x"}, false, false},
      {kSoChar + "\\" + kHyoChar + kSoChar, GameStart::kRelative, -1, {"ソ", "表ソ"}, false, false},
      {kSoChar + ".", GameStart::kRelative, -1, {"ソ"}, false, false},
      {"C:\\game\\x", GameStart::kDrive, 2, {"game", "x"}, false, false},
      {"c:", GameStart::kDrive, 2, {}, false, false},
      {"d:x", GameStart::kDrive, 3, {"x"}, false, false},
      {"Z:/", GameStart::kDrive, 25, {}, false, true},
      {"1:x", GameStart::kRelative, -1, {"1:x"}, false, false},
      {"\\etc\\passwd", GameStart::kRooted, -1, {"etc", "passwd"}, false, false},
      {"/etc/passwd", GameStart::kRooted, -1, {"etc", "passwd"}, false, false},
      {"\\\\server\\share", GameStart::kRooted, -1, {"server", "share"}, false, false},
      {"", GameStart::kRelative, -1, {}, false, false},
      {".", GameStart::kRelative, -1, {}, false, false},
      {"a\\\\b//c\\", GameStart::kRelative, -1, {"a", "b", "c"}, false, true},
      {".\\a\\.\\b", GameStart::kRelative, -1, {"a", "b"}, false, false},
      {"a\\..\\b", GameStart::kRelative, -1, {"b"}, false, false},
      {"a\\b\\..", GameStart::kRelative, -1, {"a"}, false, false},
      {"..", GameStart::kRelative, -1, {}, true, false},
      {"..\\other\\x", GameStart::kRelative, -1, {"other", "x"}, true, false},
      {"a\\..\\..\\x", GameStart::kRelative, -1, {"x"}, true, false},
      {"\\..\\x", GameStart::kRooted, -1, {"x"}, true, false},
      {"C:\\..\\..\\x", GameStart::kDrive, 2, {"x"}, true, false},
      {"readme.txt.", GameStart::kRelative, -1, {"readme.txt"}, false, false},
      {"readme.txt ", GameStart::kRelative, -1, {"readme.txt"}, false, false},
      {"run.sh. .", GameStart::kRelative, -1, {"run.sh"}, false, false},
      {"folder.\\x", GameStart::kRelative, -1, {"folder", "x"}, false, false},
      {"evil.desktop\\", GameStart::kRelative, -1, {"evil.desktop"}, false, true},
      {"evil.desktop/", GameStart::kRelative, -1, {"evil.desktop"}, false, true},
      {"evil.desktop\\.", GameStart::kRelative, -1, {"evil.desktop"}, false, false},
      {".hidden", GameStart::kRelative, -1, {".hidden"}, false, false},
      {" lead\\x", GameStart::kRelative, -1, {" lead", "x"}, false, false},
      {"Data\\INT", GameStart::kRelative, -1, {"Data", "INT"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a real fault, so that kNone afterwards proves a successful split resets it.
    pf::GameNameFault fault = NameFault::kDotsOnlyPart;
    const std::optional<pf::GameName> name = pf::SplitGameName(c.name, &fault);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(fault, NameFault::kNone);
    EXPECT_EQ(name->start(), c.start);
    EXPECT_EQ(name->drive(), c.drive);
    EXPECT_EQ(name->parts(), c.parts);
    EXPECT_EQ(name->climbs(), c.climbs);
    EXPECT_EQ(name->ends_in_separator(), c.ends_in_separator);
    // Derived from the other columns: only a relative name with at least one part and no climb
    // lies below its start. "" and "." name the start itself and so fail this.
    EXPECT_EQ(name->LiesBelowItsStart(), c.start == GameStart::kRelative && !c.climbs && !c.parts.empty());
  }
}

TEST(SplitGameName, RefusesWhatNamesNothingOrHidesAClimb) {
  // A part that is nothing but dots and spaces is refused unless it is exactly "." or "..".
  // Cutting ".. " as other parts are cut would turn it into a climb or into nothing, so it is a
  // fault and not a guess. The explicit lengths keep the bytes after the NUL in the string.
  const struct Case {
    std::string name;
    NameFault fault;
  } cases[] = {
      {"...", NameFault::kDotsOnlyPart},
      {"a\\...\\b", NameFault::kDotsOnlyPart},
      {".. \\x", NameFault::kDotsOnlyPart},
      {"x\\. .", NameFault::kDotsOnlyPart},
      {" ", NameFault::kDotsOnlyPart},
      {"a\\ \\b", NameFault::kDotsOnlyPart},
      {std::string("a\0b", 3), NameFault::kNul},
      {std::string("..\0x", 4), NameFault::kNul},
      {"a\x83", NameFault::kNotText},  // a lead byte without its trail byte
      {"\x83\x20", NameFault::kNotText},
  };
  for (const Case& c : cases) {
    // PrintToString escapes the bytes, since these names hold NULs and broken characters.
    SCOPED_TRACE(testing::PrintToString(c.name));
    pf::GameNameFault fault = NameFault::kNone;
    EXPECT_FALSE(pf::SplitGameName(c.name, &fault).has_value());
    EXPECT_EQ(fault, c.fault);
  }
}

TEST(SplitGameName, JoinsItsPartsForTheWalkBeneathAFolder) {
  // ソ is removed by the ".." after it, and the final dot of "slot01.dat." is cut, which leaves
  // Save, 表 and slot01.dat. The letter case stays as the game wrote it.
  const std::optional<pf::GameName> name =
      pf::SplitGameName("Save\\" + kSoChar + "\\..\\" + kHyoChar + "\\slot01.dat.");
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->JoinedParts(), "Save/表/slot01.dat");
}

TEST(LinuxPathOfRootedName, GivesTheRootOrTheDrivesFolder) {
  // Drive C and a leading separator both mean the Linux root. A climb above the root stays at the
  // root, so "\..\tmp" gives "/tmp". A relative name has no such path and is refused.
  const struct Case {
    std::string name;
    bool ok;
    std::string path;
  } cases[] = {
      {"\\tmp\\" + kSoChar + ".txt", true, "/tmp/ソ.txt"},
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
    // After a refusal the content of `path` is not checked, so callers must go by the returned
    // bool.
    if (c.ok) {
      EXPECT_EQ(path, c.path);
    }
  }
}

// The text alone, nothing folded: what the callers that judge a path
// themselves are given.
TEST(GamePathToLinux, ConvertsSeparatorsOutsideDoubleByteCharacters) {
  // Only the separators and the drive change. "..\a\.\b." keeps its "..", its "." and its final
  // dot, where SplitGameName would resolve or cut them.
  struct Case {
    std::string game;
    std::string linux_path;
  } cases[] = {
      {"save\\data.sav", "save/data.sav"},
      {"a/b\\c", "a/b/c"},
      {kSoChar + ".txt", "ソ.txt"},
      {"dir\\" + kHyoChar + "\\x", "dir/表/x"},
      {kSoChar + "\\" + kHyoChar, "ソ/表"},
      {"C:\\game\\x", "/game/x"},
      {"c:", "/"},
      {"..\\a\\.\\b.", "../a/./b."},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(pf::GamePathToLinux(c.game, out)) << c.linux_path;
    EXPECT_EQ(out, c.linux_path);
  }
}

TEST(GamePathToLinux, RefusesBrokenText) {
  std::string out;
  EXPECT_FALSE(pf::GamePathToLinux("a\x83", out));  // a lead byte without its trail byte
  EXPECT_FALSE(pf::GamePathToLinux(std::string("a\0b", 3), out));
  EXPECT_FALSE(pf::GamePathToLinux("B:\\x", out));  // no drive B
}

}  // namespace

namespace lies_below {

// "at or below", as every caller asks it: the start (C: is the root), no
// climb, the base's parts first, each matched as the walk on disk matches
// it, and the parts that are left.
TEST(LiesAtOrBelow, ComparesTwoNamesByTheirStartsAndParts) {
  // Parts are compared whole, so "\qvr-savesx" is not below "\qvr-saves". A name equal to its base
  // counts as below, with nothing left in `rest`. `rest` keeps the case of the name asked about,
  // although the match ignores ASCII case. A climb in either name gives false, even where the
  // remaining parts would match.
  const struct Case {
    std::string base;
    std::string name;
    bool below;
    std::vector<std::string> rest;
  } cases[] = {
      {"\\qvr-saves", "\\qvr-saves\\Game\\x.dat", true, {"Game", "x.dat"}},
      {"\\qvr-saves", "\\QVR-SAVES\\GAME\\x.dat", true, {"GAME", "x.dat"}},
      {"\\qvr-saves", "C:\\qvr-saves\\Game", true, {"Game"}},
      {"c:\\Saves", "\\saves\\a", true, {"a"}},
      {"\\qvr-saves", "/qvr-saves/", true, {}},
      {"\\qvr-saves", "\\qvr-saves\\.\\a\\..", true, {}},
      {"\\qvr-saves", "\\qvr-saves\\a\\..\\..\\etc", false, {}},
      {"\\qvr-saves", "\\qvr-savesx\\a", false, {}},
      {"\\qvr-saves\\Game", "\\qvr-saves", false, {}},
      {"\\qvr-saves", "D:\\qvr-saves\\a", false, {}},
      {"D:\\x", "d:\\X\\y", true, {"y"}},
      {"D:\\x", "E:\\x\\y", false, {}},
      {"\\qvr-saves", "qvr-saves\\a", false, {}},
      {"saves", "Saves\\a", true, {"a"}},
      {"\\..\\qvr-saves", "\\qvr-saves\\a", false, {}},
      {"\\qvr-saves", "\\..\\qvr-saves\\a", false, {}},
      // Only ASCII letters fold: "ア" (83 41) is no "a".
      {"\\" + std::string("\x83\x41"), "\\" + std::string("\x83\x61") + "\\x", false, {}},
      {"\\" + kHyoChar, "\\" + kHyoChar + "\\x", true, {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base + " | " + c.name);
    const std::optional<pf::GameName> base = pf::SplitGameName(c.base);
    const std::optional<pf::GameName> name = pf::SplitGameName(c.name);
    ASSERT_TRUE(base && name);
    // Must be replaced on a match, even by an empty list, and stay untouched otherwise.
    std::vector<std::string> rest = {"left alone"};
    EXPECT_EQ(pf::LiesAtOrBelow(*base, *name, &rest), c.below);
    if (c.below) {
      EXPECT_EQ(rest, c.rest);
    } else {
      EXPECT_EQ(rest, std::vector<std::string>{"left alone"});
    }
    // `rest` is optional, and leaving it out must not change the answer.
    EXPECT_EQ(pf::LiesAtOrBelow(*base, *name), c.below);
  }
}

}  // namespace lies_below
