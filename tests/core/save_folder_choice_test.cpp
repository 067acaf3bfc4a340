// The order of decisions that gives a game its save folder, and the game's
// own folder below the root.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/save_folder.h"
#include "platform/os/ascii_case.h"
#include "platform/os/text_codec.h"
#include "tests/support/sjis_text.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qvrtest::Sjis;

std::string ReadableUtf8(std::string_view sjis) { return pf::SjisToUtf8Lossy(sjis); }

// Each of brand and title becomes one folder name: as written where the one
// reading makes it one part of a sane length, else one part made of what it
// reads to and eight digits of its bytes. The default brand and title never
// give the folder that games naming none share.
TEST(OwnSaveFolder, BrandAndTitleEachMakeOneFolderName) {
  const std::string root = "\\home\\player\\.local\\share\\qvr\\saves";
  const std::string digits = "~[0-9a-f]{8}";
  struct Case {
    std::string brand;
    std::string title;
    std::string pattern;  // of the UTF-8 folder below the root
  } cases[] = {
      {"Maker", "Game", "games\\\\Maker\\\\Game"},
      {Sjis("ぬえかさとら"), "QVR", "games\\\\ぬえかさとら\\\\QVR"},
      {"Maker", Sjis("表示"), "games\\\\Maker\\\\表示"},
      {"Maker", "Game.", "games\\\\Maker\\\\Game"},  // the file system's own reading
      {"Maker", "Sea/sky night", "games\\\\Maker\\\\Sea／sky night" + digits},
      {"Maker", "Sea\\sky night", "games\\\\Maker\\\\Sea／sky night" + digits},
      {"", "Game", "games\\\\" + digits + "\\\\Game"},
      {"Maker", ".", "games\\\\Maker\\\\" + digits},
      {"Maker", "..", "games\\\\Maker\\\\" + digits},
      {"Maker", "...", "games\\\\Maker\\\\" + digits},
      {"Maker", "..\\..\\etc", "games\\\\Maker\\\\etc" + digits},
      {"\\abs", "C:\\x", "games\\\\abs" + digits + "\\\\x" + digits},
      {"Maker", std::string(100, 'a'), "games\\\\Maker\\\\" + std::string(40, 'a') + digits},
      {"Maker", "\xFF\xFF", "games\\\\Maker\\\\" + digits},  // no Shift-JIS text
  };
  std::set<std::string> folders;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brand + " | " + c.title);
    const std::string own = qn::OwnSaveFolderBelowRoot(root, c.brand, c.title);
    EXPECT_TRUE(std::regex_match(ReadableUtf8(own), std::regex(c.pattern))) << ReadableUtf8(own);
    EXPECT_EQ(qn::OwnSaveFolderBelowRoot(root, c.brand, c.title), own) << "the same every start";
    EXPECT_FALSE(pf::EqualIgnoringAsciiCase(own, qn::kDefaultSaveFolderBelowRoot));
    EXPECT_TRUE(qn::FitsBelowRoot(root, own));
    folders.insert(pf::LowerAsciiLetters(ReadableUtf8(own)));
  }
  // Every text its own folder, save the two the file system reads alike
  // ("Game." is "Game").
  EXPECT_EQ(folders.size(), std::size(cases) - 1);

  // A root whose name leaves little room: one short folder for the pair.
  const std::string long_root = "\\" + std::string(228, 'r');
  for (const auto& [brand, title] :
       {std::pair<std::string, std::string>{"Maker", "A longer title"}, {"Maker", "A longer title 2"}}) {
    const std::string own = qn::OwnSaveFolderBelowRoot(long_root, brand, title);
    EXPECT_TRUE(std::regex_match(own, std::regex("games\\\\" + digits))) << own;
    EXPECT_TRUE(qn::FitsBelowRoot(long_root, own));
    folders.insert(own);
  }
  EXPECT_EQ(folders.size(), std::size(cases) + 1);
}

using Refusal = qn::SaveFolderRefusal;
using Named = qn::SaveFolderNamed;
using Fault = qn::SaveRootFault;
using Kind = qn::SaveFolderKind;

struct ChoiceCase {
  const char* name;
  void (*prepare)(const qvrtest::TempDir&);  // the data folder is dir/data
  Named named;
  std::string text;  // "@" stands for the root's engine name
  Fault fault;
  Refusal refusal;
  Kind kind;
  std::string below;  // below the root on disk (UTF-8); "own" for the game's own folder
  bool made;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

void Nothing(const qvrtest::TempDir&) {}
void ReadOnlyData(const qvrtest::TempDir& d) {
  fs::create_directories(d.Join("data"));
  fs::permissions(d.Join("data"), fs::perms(0555));
}
void LinkOut(const qvrtest::TempDir& d) {
  fs::create_directories(d.Join("data/qvr/saves"));
  fs::create_directories(d.Join("outside"));
  fs::create_directory_symlink(d.Join("outside"), d.Join("data/qvr/saves/linked"));
}
void OwnFolderThere(const qvrtest::TempDir& d) { fs::create_directories(d.Join("data/qvr/saves/games/Maker/Game")); }

const ChoiceCase kChoices[] = {
    {"no_data_folder", Nothing, Named::kText, "save", Fault::kNoDataFolder, Refusal::kNone, Kind::kNone, "", false},
    {"a_file_in_the_roots_way", [](const qvrtest::TempDir& d) { d.WriteFile("data/qvr", "a file"); }, Named::kText,
     "save", Fault::kNotAFolder, Refusal::kNone, Kind::kNone, "", false},
    {"mode_bits_forbid_writing", ReadOnlyData, Named::kText, "save", Fault::kNotWritable, Refusal::kNone, Kind::kNone,
     "", false},
    // No root comes first: the refused name is not judged at all.
    {"no_root_before_a_refusal", ReadOnlyData, Named::kText, "\\tmp\\x", Fault::kNotWritable, Refusal::kNone,
     Kind::kNone, "", false},
    {"making_the_root_fails",
     [](const qvrtest::TempDir& d) {
       fs::create_directories(d.Join("data"));
       fs::create_directory_symlink(d.Join("nothing"), d.Join("data/qvr"));
     },
     Named::kText, "save", Fault::kNotMade, Refusal::kNone, Kind::kNone, "", false},
    {"named_nothing", Nothing, Named::kNothing, "", Fault::kNone, Refusal::kNone, Kind::kShared, "ぬえかさとら/qvr",
     true},
    {"relative", Nothing, Named::kText, "save", Fault::kNone, Refusal::kNone, Kind::kOwn, "own/save", true},
    {"dot", Nothing, Named::kText, ".", Fault::kNone, Refusal::kNone, Kind::kOwn, "own", true},
    {"empty", Nothing, Named::kText, "", Fault::kNone, Refusal::kNone, Kind::kOwn, "own", true},
    {"beneath_the_root", Nothing, Named::kText, "@\\Maker\\Game", Fault::kNone, Refusal::kNone, Kind::kBeneathRoot,
     "Maker/Game", true},
    // A token name is the game's choice even where it lies among the own folders.
    {"beneath_the_root_among_own_folders", Nothing, Named::kText, "@\\games\\Maker\\Game\\x", Fault::kNone,
     Refusal::kNone, Kind::kBeneathRoot, "games/Maker/Game/x", true},
    {"beneath_the_root_in_another_case", Nothing, Named::kText, "@\\..\\SAVES\\Maker", Fault::kNone, Refusal::kNone,
     Kind::kBeneathRoot, "Maker", true},
    {"the_root_itself", Nothing, Named::kText, "@", Fault::kNone, Refusal::kRootItself, Kind::kRefused, "own", true},
    {"absolute", Nothing, Named::kText, "\\tmp\\x", Fault::kNone, Refusal::kAbsolute, Kind::kRefused, "own", true},
    {"drive", Nothing, Named::kText, "D:\\x", Fault::kNone, Refusal::kAbsolute, Kind::kRefused, "own", true},
    {"climbing", Nothing, Named::kText, "..\\x", Fault::kNone, Refusal::kClimbs, Kind::kRefused, "own", true},
    {"not_text", Nothing, Named::kNotText, "", Fault::kNone, Refusal::kNotText, Kind::kRefused, "own", true},
    {"too_long_once_expanded", Nothing, Named::kTooLong, "", Fault::kNone, Refusal::kTooLong, Kind::kRefused, "own",
     true},
    {"too_long_below_the_root", Nothing, Named::kText, std::string(230, 'x'), Fault::kNone, Refusal::kTooLong,
     Kind::kRefused, "own", true},
    {"a_link_out", LinkOut, Named::kText, "@\\linked\\Game", Fault::kNone, Refusal::kLinkOut, Kind::kRefused, "own",
     true},
    // The game's own folder is never given up for the shared one.
    {"its_own_folder_through_a_link_out",
     [](const qvrtest::TempDir& d) {
       fs::create_directories(d.Join("data/qvr/saves"));
       fs::create_directories(d.Join("outside"));
       fs::create_directory_symlink(d.Join("outside"), d.Join("data/qvr/saves/games"));
     },
     Named::kText, "save", Fault::kNone, Refusal::kLinkOut, Kind::kNone, "", false},
    {"a_refusal_whose_folder_is_there", OwnFolderThere, Named::kText, "\\tmp\\x", Fault::kNone, Refusal::kAbsolute,
     Kind::kRefused, "own", false},
};

class SaveFolderChoiceTable : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SaveFolderChoiceTable, DecidesInOneOrder) {
  const ChoiceCase& c = GetParam();
  qvrtest::TempDir dir;
  c.prepare(dir);
  const qn::SaveFolderBase root = qn::SaveRootIn(c.fault == Fault::kNoDataFolder ? "" : dir.Join("data"));
  qn::SaveFolderRequest request;
  request.named = c.named;
  request.text = c.text;
  const size_t at = request.text.find('@');
  if (at != std::string::npos) request.text.replace(at, 1, root.engine_name);
  request.brand = "Maker";
  request.title = "Game";

  const qn::SaveFolderChoice choice = qn::ChooseSaveFolder(root, request);
  EXPECT_EQ(choice.root_fault, c.fault);
  EXPECT_EQ(choice.refusal, c.refusal);
  EXPECT_EQ(choice.kind, c.kind);
  EXPECT_EQ(choice.made, c.made);
  if (c.kind == Kind::kNone) {
    EXPECT_FALSE(choice.folder.IsOpen());
    if (c.fault != Fault::kNone) {
      EXPECT_EQ(choice.engine_name, "");
      EXPECT_FALSE(fs::exists(dir.Join("data/qvr/saves"))) << "nothing made without a root";
    }
    EXPECT_FALSE(fs::exists(dir.Join("data/qvr/saves/" + std::string("ぬえかさとら")))) << "never the shared one";
  } else {
    const std::string below = c.below.rfind("own", 0) == 0 ? "games/Maker/Game" + c.below.substr(3) : c.below;
    EXPECT_TRUE(choice.folder.IsOpen());
    EXPECT_EQ(choice.place.base, root.path);
    EXPECT_EQ(choice.place.below, below);
    EXPECT_TRUE(fs::is_directory(root.path + "/" + below));
    std::string engine_below = Sjis(below);
    for (char& ch : engine_below) ch = ch == '/' ? '\\' : ch;
    EXPECT_EQ(choice.engine_name, root.engine_name + "\\" + engine_below);
  }
  if (fs::exists(dir.Join("outside"))) {
    EXPECT_TRUE(fs::is_empty(dir.Join("outside")));
  }
  if (fs::exists(dir.Join("data"))) fs::permissions(dir.Join("data"), fs::perms(0755));
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFolderChoiceTable, ::testing::ValuesIn(kChoices),
                         [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

}  // namespace
