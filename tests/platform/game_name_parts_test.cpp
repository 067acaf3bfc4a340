/*
 * Tests the functions that cut, change, join and key game names while they are still code page 932
 * bytes. The common difficulty is that '\' (5C) may also be the second byte of a double-byte
 * character, so a separator can only be found by stepping through whole characters. The tables
 * feed such characters in at the places where a plain byte search would cut wrongly. The key test
 * then checks which spellings count as one file.
 */
#include "platform/os/game_name_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "ソ" = 83 5C and "表" = 95 5C: the second byte is the byte of '\'.
const std::string kSoBytes = "\x83\x5C";
const std::string kHyoBytes = "\x95\x5C";
// Not code page 932: a lead byte with nothing after it.
const std::string kNotText = "a\\b\x81";

// The last part, the folder part and the ending, with the double-byte
// characters whose second byte is '\' at the end of a folder, of a last part
// and before an ending.
TEST(GameNameParts, CutsANameWhereItsSeparatorsStand) {
  // In "model\" + kHyoBytes + ".dae" the separator is byte 5, and the 5C at byte 7 belongs to 表;
  // cutting there would give ".dae" as the last part. Only one separator is taken off the folder
  // part, so "a\\" before 表 in the doubled row leaves "a\". Final dots and spaces stay in the last
  // part but not in the ending: "x.lst." ends in "lst". A name that is not valid text is left
  // whole, its real '\' included.
  const struct Case {
    std::string name;
    std::string last_part;
    std::string folder_part;
    std::string ending;
    bool ends_in_separator;
  } cases[] = {
      {"model\\" + kHyoBytes + ".dae", kHyoBytes + ".dae", "model", "dae", false},
      {"model\\" + kSoBytes + ".dae", kSoBytes + ".dae", "model", "dae", false},
      {"model/" + kSoBytes + kHyoBytes, kSoBytes + kHyoBytes, "model", "", false},
      {kSoBytes + "\\readme.txt", "readme.txt", kSoBytes, "txt", false},
      {kHyoBytes + "/readme.txt", "readme.txt", kHyoBytes, "txt", false},
      {kSoBytes, kSoBytes, "", "", false},
      {kHyoBytes + "\\", "", kHyoBytes, "", true},
      {"a\\" + kHyoBytes + "\\" + kSoBytes + ".M", kSoBytes + ".M", "a\\" + kHyoBytes, "M", false},
      {"dir.x\\file", "file", "dir.x", "", false},
      {"x.lst.", "x.lst.", "", "lst", false},
      {"x.lst ", "x.lst ", "", "lst", false},
      {"a.b.c", "a.b.c", "", "c", false},
      {"\\x.png", "x.png", "", "png", false},
      {"C:\\g\\x.png", "x.png", "C:\\g", "png", false},
      {"dir\\file.tar.gz", "file.tar.gz", "dir", "gz", false},
      {"a/b\\c", "c", "a/b", "", false},
      {"\\file", "file", "", "", false},
      {"dir/", "", "dir", "", true},
      {"name.", "name.", "", "", false},
      {kHyoBytes + "\x8E\xA6.bmp", kHyoBytes + "\x8E\xA6.bmp", "", "bmp", false},
      {"data\\" + kSoBytes + "\\" + kHyoBytes + ".txt", kHyoBytes + ".txt", "data\\" + kSoBytes, "txt", false},
      {"\\" + kSoBytes, kSoBytes, "", "", false},
      {"a\\\\" + kHyoBytes, kHyoBytes, "a\\", "", false},
      // Rows of the extensions whose characters convert back to other bytes
      // of the same length: the bytes are still the game's.
      {"\xED\x40\\" + kSoBytes + ".txt", kSoBytes + ".txt", "\xED\x40", "txt", false},
      {"\xFA\x5C\\a.b", "a.b", "\xFA\x5C", "b", false},
      {"", "", "", "", false},
      {kNotText, kNotText, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pf::GameNameLastPart(c.name), c.last_part);
    EXPECT_EQ(pf::GameNameFolderPart(c.name), c.folder_part);
    EXPECT_EQ(pf::GameNameEnding(c.name), c.ending);
    EXPECT_EQ(pf::GameNameEndsInSeparator(c.name), c.ends_in_separator);
  }
}

TEST(GameNameParts, ReplacesOnlyTheLastPartsEnding) {
  // Dots and spaces after the old ending go with it: "a.png. " becomes "a.anm". An empty ending
  // takes the dot away as well, so "a.b.png" gives "a.b". The dot in "dir.x" belongs to the
  // folder, so there the ending is added and not swapped.
  const struct Case {
    std::string name;
    std::string ending;
    std::string changed;
  } cases[] = {
      {"model\\" + kHyoBytes + ".mdl", "dae", "model\\" + kHyoBytes + ".dae"},
      {kSoBytes + ".png", "anm", kSoBytes + ".anm"},
      {kSoBytes, "anm", kSoBytes + ".anm"},
      {"dir.x\\" + kHyoBytes, "anm", "dir.x\\" + kHyoBytes + ".anm"},
      {"a.png. ", "anm", "a.anm"},
      {"a.b.png", "", "a.b"},
      {kHyoBytes + "\\", "anm", kHyoBytes + "\\.anm"},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::GameNameWithEnding(c.name, c.ending), c.changed) << c.name;
}

TEST(GameNameParts, JoinsAFolderAndANameAsTheLookupReadsThem) {
  // A separator is added only where the folder lacks one, and the final 5C of ソ or 表 does not
  // count as one. An existing '/' is kept. A rooted name or one with a drive drops the folder
  // altogether, while ".." is joined unresolved.
  const struct Case {
    std::string folder;
    std::string name;
    std::string joined;
  } cases[] = {
      {"a", "readme.txt", "a\\readme.txt"},
      {kSoBytes, "readme.txt", kSoBytes + "\\readme.txt"},
      {kHyoBytes, "readme.txt", kHyoBytes + "\\readme.txt"},
      {"x\\" + kSoBytes, kHyoBytes + ".txt", "x\\" + kSoBytes + "\\" + kHyoBytes + ".txt"},
      {kSoBytes + "\\", "readme.txt", kSoBytes + "\\readme.txt"},
      {"a/", "readme.txt", "a/readme.txt"},
      {"a\\", "readme.txt", "a\\readme.txt"},
      {"", kSoBytes, kSoBytes},
      {"a", "\\etc\\x", "\\etc\\x"},
      {"a", "C:\\x", "C:\\x"},
      {"a", "..\\x", "a\\..\\x"},
      {"C:\\", "a", "C:\\a"},
      {"C:\\dir\\", "a\\", "C:\\dir\\a\\"},
      {"save\\" + kSoBytes, "a.sav", "save\\" + kSoBytes + "\\a.sav"},
      {"save\\" + kSoBytes + "\\", kHyoBytes, "save\\" + kSoBytes + "\\" + kHyoBytes},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::JoinGameName(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

// Spellings the lookup takes for one file share a key; files it tells apart
// (ソ and 表, whose second bytes are both '\') never do.
TEST(GameNameParts, KeysEverySpellingOfOneFileAlike) {
  // Groups with a single spelling are there to differ from the others. A climb above the root is
  // dropped, so "\..\a\b" shares the key of "\a\b", but the relative "..\a\b" keeps a key of its
  // own. Names that can't be split, such as kNotText and the one with a NUL, still need distinct
  // keys.
  const struct Group {
    std::vector<std::string> spellings;
  } groups[] = {
      {{"a\\b.m", "a/b.m", "A\\B.M", "a//b.m", ".\\a\\b.m", "a\\x\\..\\b.m", "a.\\b.m ", "a\\b.m."}},
      {{"model\\" + kHyoBytes + ".dae", "MODEL/" + kHyoBytes + ".DAE", "model\\" + kHyoBytes + ".dae."}},
      {{"model\\" + kSoBytes + ".dae", "Model\\" + kSoBytes + ".dae"}},
      {{kSoBytes + "\\x", kSoBytes + "/X"}},
      {{kHyoBytes + "\\x"}},
      {{"\\a\\b", "/A/b", "\\..\\a\\b"}},
      {{"c:\\a", "C:/A"}},
      {{"d:\\a"}},
      {{"a\\b\\"}},
      {{"..\\a\\b"}},
      {{kNotText}},
      {{std::string("a\\b\0", 4)}},
  };
  for (const Group& group : groups) {
    // The first spelling stands for its group: the rest must equal its key, and the first spelling
    // of each other group must not.
    const std::string key = pf::GameNameKey(group.spellings.front());
    for (const std::string& spelling : group.spellings) EXPECT_EQ(pf::GameNameKey(spelling), key) << spelling;
    for (const Group& other : groups) {
      // Groups are told apart by address, so a group is not compared with itself.
      if (&other == &group) continue;
      EXPECT_NE(pf::GameNameKey(other.spellings.front()), key)
          << group.spellings.front() << " and " << other.spellings.front();
    }
  }
}

}  // namespace
