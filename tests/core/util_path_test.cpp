/*
 * Checks the helpers that join, split and match Shift-JIS paths, and those that look up and create
 * folders on disk. The recurring danger is a double-byte character whose second byte is 0x5C, the
 * code of the backslash: a bytewise search would cut it in half. Two such characters therefore
 * turn up in the tables and in the folder test.
 */
#include "core/util_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

const std::string kSo = "\x83\x5C";   // "ソ"
const std::string kHyo = "\x95\x5C";  // "表"

// Joins into a buffer of the given capacity and returns the text, or "<fail>" when the length is
// negative. The buffer starts full of 'X', so a missing terminator would show up as a wrong length
// or text.
std::string Join(std::initializer_list<const char*> parts, size_t capacity = 260) {
  std::string out(capacity, 'X');
  int length = qn::JoinPath(out.data(), capacity, parts);
  if (length < 0) {
    EXPECT_EQ(out[0], '\0');  // a failed join leaves an empty text
    return "<fail>";
  }
  EXPECT_EQ(static_cast<size_t>(length), std::strlen(out.c_str()));
  return out.c_str();
}

TEST(JoinPath, Cases) {
  std::string so_folder = "save\\" + kSo;
  std::string so_folder_slash = so_folder + "\\";
  std::string hyo_name = kHyo;
  // A root keeps its own backslash and still gets a separator, so two stand in a row. A longer
  // folder such as the one in the next case loses its trailing backslash first and ends up with
  // one.
  EXPECT_EQ(Join({"C:\\", "a"}), "C:\\\\a");
  EXPECT_EQ(Join({"C:\\dir\\", "a\\"}), "C:\\dir\\a");
  EXPECT_EQ(Join({"\\", "a"}), "\\\\a");
  EXPECT_EQ(Join({"dir", "sub", "file.txt"}), "dir\\sub\\file.txt");
  EXPECT_EQ(Join({"dir"}), "dir");
  EXPECT_EQ(Join({}), "");
  // A folder ending in a character whose trail byte is 0x5C keeps it whole.
  EXPECT_EQ(Join({so_folder.c_str(), "a.sav"}), so_folder + "\\a.sav");
  EXPECT_EQ(Join({so_folder_slash.c_str(), hyo_name.c_str()}), so_folder + "\\" + kHyo);
  // The destination's capacity is honoured: "dir\a" needs 6 bytes.
  EXPECT_EQ(Join({"dir", "a"}, 6), "dir\\a");
  EXPECT_EQ(Join({"dir", "a"}, 5), "<fail>");
  EXPECT_EQ(Join({"dir", nullptr}), "<fail>");
}

TEST(FolderAndFileNameParts, Cases) {
  struct Case {
    std::string path;
    int has_folder;
    std::string folder;
    std::string file;
  } cases[] = {
      {"dir\\file.txt", 1, "dir", "file.txt"},
      {"a/b\\c", 1, "a/b", "c"},
      {"\\file", 0, "", "\\file"},
      {"file", 0, "", "file"},
      {"dir\\", 1, "dir", ""},
      {kHyo + "示.bmp", 0, "", kHyo + "示.bmp"},  // the trail byte is no separator
      {"data\\" + kSo + "\\" + kHyo + ".txt", 1, "data\\" + kSo, kHyo + ".txt"},
  };
  for (const Case& c : cases) {
    char folder[64] = "untouched";
    char file[64] = "untouched";
    // With a null destination and size 0 the call only answers whether there is a folder part. A
    // single leading separator, as in the third case, does not count as one.
    EXPECT_EQ(qn::GetFolderPart(nullptr, 0, c.path.c_str()), c.has_folder) << c.path;
    EXPECT_EQ(qn::GetFolderPart(folder, sizeof(folder), c.path.c_str()), c.has_folder) << c.path;
    if (c.has_folder) {
      EXPECT_EQ(std::string(folder), c.folder) << c.path;
    }
    EXPECT_EQ(qn::GetFileNamePart(file, sizeof(file), c.path.c_str()), 1) << c.path;
    EXPECT_EQ(std::string(file), c.file) << c.path;
  }
  // Four bytes hold three characters and the terminator: "abc" just fits, while "long" would need
  // five and is refused.
  char small[4];
  EXPECT_EQ(qn::GetFolderPart(small, sizeof(small), "long\\x"), 0);
  EXPECT_EQ(qn::GetFileNamePart(small, sizeof(small), "x\\long"), 0);
  EXPECT_EQ(qn::GetFileNamePart(small, sizeof(small), "x\\abc"), 1);
  EXPECT_STREQ(small, "abc");
}

TEST(Extensions, Cases) {
  struct Case {
    std::string path;
    std::string extension;
    int has;
  } cases[] = {
      {"a.bmp", "bmp", 1}, {"dir.x\\file", "", 0}, {"dir\\file.tar.gz", "gz", 1},
      {"name.", "", 1},    {"dir/", "", 0},        {kSo + ".txt", "txt", 1},
  };
  for (const Case& c : cases) {
    const char* extension = qn::FindExtension(c.path.c_str());
    EXPECT_EQ(std::string(extension), c.extension) << c.path;
    // "name." and "dir/" both give an empty extension, and only HasExtension tells them apart: the
    // first has a dot in its last part, the second has none.
    EXPECT_EQ(qn::HasExtension(c.path.c_str()), c.has) << c.path;
  }
  // Without an extension the result points at an empty text and is not null, so callers may read
  // it directly. The dot in the folder name does not count.
  EXPECT_EQ(*qn::FindExtension("dir.x\\file"), '\0');

  char path[16] = "dir.x\\file.bmp";
  ASSERT_EQ(qn::ChangeExtension("png", path, sizeof(path)), 1);
  EXPECT_STREQ(path, "dir.x\\file.png");
  // A null extension removes the dot as well, not just the letters after it.
  ASSERT_EQ(qn::ChangeExtension(nullptr, path, sizeof(path)), 1);
  EXPECT_STREQ(path, "dir.x\\file");
  EXPECT_EQ(qn::ChangeExtension("longer", path, sizeof(path)), 0);  // 17 bytes would not fit
  // A change that does not fit leaves the path as it was.
  EXPECT_STREQ(path, "dir.x\\file");
}

TEST(MatchFileNameWildcard, Cases) {
  struct Case {
    const char* name;
    const char* pattern;
    int match;
  } cases[] = {
      {"a.vls", "*.vls", 1},        {"a.bmp", "*.vls", 0},     {"abc", "abc*", 0}, {"abcd", "abc*", 1},
      {"abc.txt", "a?c.txt", 1},    {"ABC.txt", "abc.txt", 0}, {"ab", "a?c", 0},   {"a.b", "*", 0},
      {"\x83\x5C.txt", "?.txt", 1},  // one double-byte character for one '?'
  };
  // A '*' at the end needs at least one character, so "abc*" takes "abcd" but not "abc". A lone
  // '*' does not take "a.b", and letter case matters.
  for (const Case& c : cases)
    EXPECT_EQ(qn::MatchFileNameWildcard(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(PathKindAndCreateFolderPath, OnATempTree) {
  qvrtest::TempDir dir;
  dir.WriteFile("Data/File.txt", "x");
  std::string base = dir.path();
  // The lookup takes backslashes and ignores letter case. It answers 1 for a file, 2 for a folder
  // and 0 for nothing.
  EXPECT_EQ(qn::GetPathKind((base + "\\data\\file.TXT").c_str()), 1);
  EXPECT_EQ(qn::GetPathKind((base + "\\DATA").c_str()), 2);
  EXPECT_EQ(qn::GetPathKind((base + "\\none").c_str()), 0);
  EXPECT_EQ(qn::GetPathKind(nullptr), 0);

  // With 1 as the second argument the last part is taken as a file name: the folders above it are
  // created, but save.dat is not.
  EXPECT_EQ(qn::CreateFolderPath((base + "\\data\\a\\b\\save.dat").c_str(), 1), 1);
  EXPECT_EQ(qn::GetPathKind((base + "\\Data\\a\\b").c_str()), 2);
  EXPECT_EQ(qn::GetPathKind((base + "\\Data\\a\\b\\save.dat").c_str()), 0);
  EXPECT_EQ(qn::CreateFolderPath((base + "\\data\\a").c_str(), 0), 1);         // exists
  EXPECT_EQ(qn::CreateFolderPath((base + "\\data\\file.txt").c_str(), 0), 0);  // a file is in the way
  // A file in the middle of the path stops the creation too, not only one at its end.
  EXPECT_EQ(qn::CreateFolderPath((base + "\\data\\file.txt\\x").c_str(), 0), 0);
  std::string so_folder = base + "\\" + kSo + "\\" + kHyo;
  EXPECT_EQ(qn::CreateFolderPath(so_folder.c_str(), 0), 1);
  // On disk the names are UTF-8, and the 0x5C trail bytes have not split them into further
  // folders.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/ソ/表"));
  EXPECT_EQ(qn::CreateFolderPath("C:", 0), 1);
}

}  // namespace
