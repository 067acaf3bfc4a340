#include "platform/os/game_name_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "ソ" = 83 5C and "表" = 95 5C: the second byte is the byte of '\'.
const std::string kSo = "\x83\x5C";
const std::string kHyo = "\x95\x5C";
// Not code page 932: a lead byte with nothing after it.
const std::string kNotText = "a\\b\x81";

// The last part, the folder part and the ending, with the double-byte
// characters whose second byte is '\' at the end of a folder, of a last part
// and before an ending.
TEST(GameNameParts, CutsANameWhereItsSeparatorsStand) {
  const struct Case {
    std::string name;
    std::string last_part;
    std::string folder_part;
    std::string ending;
    bool ends_in_separator;
  } cases[] = {
      {"model\\" + kHyo + ".dae", kHyo + ".dae", "model", "dae", false},
      {"model\\" + kSo + ".dae", kSo + ".dae", "model", "dae", false},
      {"model/" + kSo + kHyo, kSo + kHyo, "model", "", false},
      {kSo + "\\readme.txt", "readme.txt", kSo, "txt", false},
      {kHyo + "/readme.txt", "readme.txt", kHyo, "txt", false},
      {kSo, kSo, "", "", false},
      {kHyo + "\\", "", kHyo, "", true},
      {"a\\" + kHyo + "\\" + kSo + ".M", kSo + ".M", "a\\" + kHyo, "M", false},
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
      {kHyo + "\x8E\xA6.bmp", kHyo + "\x8E\xA6.bmp", "", "bmp", false},
      {"data\\" + kSo + "\\" + kHyo + ".txt", kHyo + ".txt", "data\\" + kSo, "txt", false},
      {"\\" + kSo, kSo, "", "", false},
      {"a\\\\" + kHyo, kHyo, "a\\", "", false},
      // Rows of the extensions whose characters convert back to other bytes
      // of the same length: the bytes are still the game's.
      {"\xED\x40\\" + kSo + ".txt", kSo + ".txt", "\xED\x40", "txt", false},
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
  const struct Case {
    std::string name;
    std::string ending;
    std::string changed;
  } cases[] = {
      {"model\\" + kHyo + ".mdl", "dae", "model\\" + kHyo + ".dae"},
      {kSo + ".png", "anm", kSo + ".anm"},
      {kSo, "anm", kSo + ".anm"},
      {"dir.x\\" + kHyo, "anm", "dir.x\\" + kHyo + ".anm"},
      {"a.png. ", "anm", "a.anm"},
      {"a.b.png", "", "a.b"},
      {kHyo + "\\", "anm", kHyo + "\\.anm"},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::GameNameWithEnding(c.name, c.ending), c.changed) << c.name;
}

TEST(GameNameParts, JoinsAFolderAndANameAsTheLookupReadsThem) {
  const struct Case {
    std::string folder;
    std::string name;
    std::string joined;
  } cases[] = {
      {"a", "readme.txt", "a\\readme.txt"},
      {kSo, "readme.txt", kSo + "\\readme.txt"},
      {kHyo, "readme.txt", kHyo + "\\readme.txt"},
      {"x\\" + kSo, kHyo + ".txt", "x\\" + kSo + "\\" + kHyo + ".txt"},
      {kSo + "\\", "readme.txt", kSo + "\\readme.txt"},
      {"a/", "readme.txt", "a/readme.txt"},
      {"a\\", "readme.txt", "a\\readme.txt"},
      {"", kSo, kSo},
      {"a", "\\etc\\x", "\\etc\\x"},
      {"a", "C:\\x", "C:\\x"},
      {"a", "..\\x", "a\\..\\x"},
      {"C:\\", "a", "C:\\a"},
      {"C:\\dir\\", "a\\", "C:\\dir\\a\\"},
      {"save\\" + kSo, "a.sav", "save\\" + kSo + "\\a.sav"},
      {"save\\" + kSo + "\\", kHyo, "save\\" + kSo + "\\" + kHyo},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::JoinGameName(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

// Spellings the lookup takes for one file share a key; files it tells apart
// (ソ and 表, whose second bytes are both '\') never do.
TEST(GameNameParts, KeysEverySpellingOfOneFileAlike) {
  const struct Group {
    std::vector<std::string> spellings;
  } groups[] = {
      {{"a\\b.m", "a/b.m", "A\\B.M", "a//b.m", ".\\a\\b.m", "a\\x\\..\\b.m", "a.\\b.m ", "a\\b.m."}},
      {{"model\\" + kHyo + ".dae", "MODEL/" + kHyo + ".DAE", "model\\" + kHyo + ".dae."}},
      {{"model\\" + kSo + ".dae", "Model\\" + kSo + ".dae"}},
      {{kSo + "\\x", kSo + "/X"}},
      {{kHyo + "\\x"}},
      {{"\\a\\b", "/A/b", "\\..\\a\\b"}},
      {{"c:\\a", "C:/A"}},
      {{"d:\\a"}},
      {{"a\\b\\"}},
      {{"..\\a\\b"}},
      {{kNotText}},
      {{std::string("a\\b\0", 4)}},
  };
  for (const Group& group : groups) {
    const std::string key = pf::GameNameKey(group.spellings.front());
    for (const std::string& spelling : group.spellings) EXPECT_EQ(pf::GameNameKey(spelling), key) << spelling;
    for (const Group& other : groups) {
      if (&other == &group) continue;
      EXPECT_NE(pf::GameNameKey(other.spellings.front()), key)
          << group.spellings.front() << " and " << other.spellings.front();
    }
  }
}

}  // namespace
