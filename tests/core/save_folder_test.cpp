// The save folder's root and base: their engine names, the one way from a
// save folder's engine name to its place on disk, and the player's own folder.
#include "core/save_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/save_container.h"
#include "tests/support/save_folder_base.h"
#include "tests/support/sjis_text.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qvrtest::Sjis;

// A data folder's root is named by the Shift-JIS form of its path as the
// engine always named it, where that leaves the default save folder and a
// save's name room in the 260-byte field; else by the stand-in, its path
// being the data folder's whatever its letters or length.
TEST(SaveFolderRoot, TheRootsEngineNameIsItsShiftJisFormWhereThatLeavesRoom) {
  const std::string longest = "/" + std::string(218, 'a');  // "\qvr\saves" makes 229 bytes, the most that leave room
  struct Case {
    std::string data;
    std::string name;  // empty: the stand-in
  } cases[] = {
      {"/home/player/.local/share", "/home/player/.local/share\\qvr\\saves"},
      {"/home/表示/.local/share", Sjis("/home/表示/.local/share") + "\\qvr\\saves"},
      {"/home/josé/.local/share", ""},
      {"/home/김민준/.local/share", ""},
      {"/home/张伟/.local/share", ""},
      {longest, longest + "\\qvr\\saves"},
      {longest + "a", ""},
      {"/" + std::string(150, 'a') + "/" + std::string(150, 'b'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const qn::SaveFolderBase root = qn::SaveRootIn(c.data);
    EXPECT_EQ(root.path, c.data + "/qvr/saves");
    EXPECT_EQ(root.engine_name, c.name.empty() ? std::string(qn::kSaveRootStandIn) : c.name);
    EXPECT_FALSE(root.players_own);
  }
  EXPECT_EQ(qn::SaveRootIn("").path, "");
  EXPECT_EQ(qn::SaveRootIn("relative/share").path, "");
}

// A base named by the stand-in: the save folder's engine name maps onto the
// base's own path, the stand-in is never followed, and a name that merely
// resembles it is no save folder.
TEST(SaveFolderRoot, AStandInNameLeadsToTheBasesOwnPath) {
  qvrtest::TempDir dir;
  const std::string base_path = dir.Join("josé/.local/share/qvr/saves");
  const qn::SaveFolderBase base = qn::QvrSaveFolderBase(base_path);
  ASSERT_EQ(base.engine_name, qn::kSaveRootStandIn);
  const bool stand_in_there = fs::exists(fs::symlink_status("/qvr-saves"));
  const qvrtest::SaveFolderBaseFor base_for_the_test(base_path);

  const std::string folder = std::string(qn::kSaveRootStandIn) + "\\Maker\\" + Sjis("ゲーム");
  qn::SaveFolderPlace place;
  ASSERT_TRUE(qn::FindSaveFolderPlace(folder.c_str(), place));
  EXPECT_EQ(place.base, base_path);
  EXPECT_EQ(place.below, "Maker/ゲーム");
  EXPECT_TRUE(qn::MakeSaveFolder(place).IsOpen());
  qnSaveContainer save(4);
  ASSERT_EQ(save.WriteFile(folder.c_str(), "save0001.dat"), 1);
  EXPECT_TRUE(fs::is_regular_file(base_path + "/Maker/ゲーム/save0001.dat"));
  EXPECT_EQ(qn::SaveFolderPathForPlayer(folder.c_str()), base_path + "/Maker/ゲーム");
  EXPECT_EQ(qn::SaveFolderPathForPlayer(folder.c_str(), "save0001.dat"), base_path + "/Maker/ゲーム/save0001.dat");
  EXPECT_EQ(qn::SaveFolderPathForPlayer(folder.c_str(), "..\\..\\x"), "");
  EXPECT_EQ(fs::exists(fs::symlink_status("/qvr-saves")), stand_in_there);

  // A name is matched as the walk on disk matches it, letter case aside.
  ASSERT_TRUE(qn::FindSaveFolderPlace((std::string("\\QVR-SAVES\\MAKER\\") + Sjis("ゲーム")).c_str(), place));
  EXPECT_EQ(place.base, base_path);
  EXPECT_EQ(place.below, "MAKER/ゲーム");
  for (const char* other : {"\\qvr-saves2\\Maker", "qvr-saves\\Maker", "\\qvr-saves\\..\\x", "D:\\qvr-saves\\Maker"}) {
    EXPECT_FALSE(qn::FindSaveFolderPlace(other, place)) << other;
    EXPECT_EQ(qn::SaveFolderPathForPlayer(other), "") << other;
  }
  const qvrtest::SaveFolderBaseFor no_base("");
  EXPECT_FALSE(qn::FindSaveFolderPlace(folder.c_str(), place)) << "no base, no save folder";
}

// The base is made by its exact path: a link on its way is followed (it is
// the player's own folder), a file in its way stops it.
TEST(SaveFolderRoot, TheBaseIsMadeByItsExactPath) {
  qvrtest::TempDir dir;
  fs::create_directories(dir.Join("elsewhere"));
  fs::create_directories(dir.Join("data"));
  fs::create_directory_symlink(dir.Join("elsewhere"), dir.Join("data/linked"));
  dir.WriteFile("data/plain", "a file");
  EXPECT_TRUE(qn::MakeFolderWithParents(dir.Join("data/linked/qvr/saves")));
  EXPECT_TRUE(fs::is_directory(dir.Join("elsewhere/qvr/saves")));
  EXPECT_TRUE(qn::MakeFolderWithParents(dir.Join("data/new/qvr/saves")));
  EXPECT_TRUE(fs::is_directory(dir.Join("data/new/qvr/saves")));
  EXPECT_TRUE(qn::MakeFolderWithParents(dir.Join("data/new/qvr/saves")));
  EXPECT_FALSE(qn::MakeFolderWithParents(dir.Join("data/plain/qvr/saves")));
  EXPECT_FALSE(qn::MakeFolderWithParents(""));
}

// The player's own folder is the text the player gave, named in full; the
// stand-in names no folder, so it is none of the player's.
TEST(SaveFolderRoot, ThePlayersFolderIsNamedInFullAndNeverThroughTheStandIn) {
  const std::optional<qn::SaveFolderBase> chosen = qn::PlayersSaveFolderBase("/srv/saves\\game");
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->path, "/srv/saves/game");
  EXPECT_EQ(chosen->engine_name, "/srv/saves\\game");
  EXPECT_TRUE(chosen->players_own);
  for (const char* refused : {"", "saves", "..\\saves", "\\qvr-saves", "\\qvr-saves\\Maker", "/QVR-Saves/x"})
    EXPECT_FALSE(qn::PlayersSaveFolderBase(refused)) << refused;
  EXPECT_TRUE(qn::PlayersSaveFolderBase("/qvr-saves2"));
}

}  // namespace
