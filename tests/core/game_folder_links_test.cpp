// The engine's own reads and writes through symbolic links in a game folder:
// a game file the file manager finds, and a save written and read back. A
// link whose target lies inside the folder by its words (climbing out only
// along the folder's own path) is followed; one that leads out, or inside
// only through a link outside, reaches nothing, for a read or for a write.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "authoring/archive_writer.h"
#include "core/file_manager.h"
#include "core/save_container.h"
#include "tests/support/save_folder_base.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_folder.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> EntryNamesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// dir/game holds the game's data in data/, beside dir/outside, which holds
// a file of the same name that no read or write through the game may reach.
// dir/alias is another path to the folder the game is in, as when /home is
// itself a link. The engine runs in the game folder, which is also the save
// folder (and the save folders' base) here, so reads and writes meet the
// same links.
class GameFolderLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteFile("game/data/file.dat", "inside");
    dir_.WriteFile("outside/file.dat", "outside");
    fs::create_directories(Game() + "/sub");
    fs::create_directory_symlink(dir_.path(), dir_.Join("alias"));
    fs::create_directory_symlink("../../game/data", Game() + "/sub/l");
    fs::create_directory_symlink(dir_.Join("alias/game/data"), Game() + "/by_alias");
    fs::create_directory_symlink(fs::canonical(Game()).string() + "/data", Game() + "/by_path");
    fs::create_directory_symlink("chain2", Game() + "/chain");
    fs::create_directory_symlink("sub/l", Game() + "/chain2");
    fs::create_directory_symlink("../outside", Game() + "/out");
    fs::create_directory_symlink(dir_.Join("alias/outside"), Game() + "/out_alias");
    fs::create_directory_symlink("..", Game() + "/round");
    fs::create_directory_symlink("out", Game() + "/chain_out");
    fs::create_directory_symlink("../outside/nothing", Game() + "/dangling");
    fs::create_symlink("sub/l/file.dat", Game() + "/file_link");
    fs::create_symlink(dir_.Join("alias/outside/file.dat"), Game() + "/file_out");

    qvrauthor::ArchiveWriter archive;
    archive.Add("OTHER.DAT", "archived");
    archive.WriteTo(Game() + "/image.int");
    working_.Enter(Game());
    ASSERT_EQ(manager_.Mount("image.int", "dat", nullptr, nullptr), 0);
  }
  void TearDown() override { working_.Leave(); }

  std::string Game() const { return dir_.Join("game"); }

  // What the file manager reads for a game file of the mount (a category
  // without a folder of its own: the game folder is searched first), or
  // "(none)".
  std::string ReadGameFile(const std::string& name) {
    std::unique_ptr<qnFileBase> file(manager_.Lookup(("image.int/" + name).c_str(), kOpenModeFolderFirst));
    if (!file) return "(none)";
    std::string bytes(static_cast<size_t>(file->GetSize()), '\0');
    if (file->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != static_cast<int32_t>(bytes.size()))
      return "(short)";
    return bytes;
  }

  // Saves a small container as `name` in the game folder and reads it back:
  // "saved" when both work, else which failed.
  std::string SaveAndLoad(const std::string& name) {
    qnSaveContainer save(5);
    save.AppendChunk(1, "state", 5);
    if (save.WriteFile(Game().c_str(), name.c_str()) != 1) return "save failed";
    qnSaveContainer loaded;
    if (loaded.ReadFile(Game().c_str(), name.c_str()) != 1) return "load failed";
    uint32_t size = 0;
    const uint8_t* chunk = loaded.FindChunk(1, &size);
    return chunk && std::string(reinterpret_cast<const char*>(chunk), size) == "state" ? "saved" : "load differs";
  }

  qvrtest::TempDir dir_;
  qvrtest::SaveFolderBaseFor save_base_{dir_.Join("game")};
  qvrtest::WorkingFolder working_;
  qnFileManager manager_;
};

struct FolderLinkCase {
  const char* folder;  // as a script names it, through links
  const char* lands;   // the real folder below the game folder; null: refused
};

const FolderLinkCase kFolderLinkCases[] = {
    {"sub\\l", "data"},      // relative: out through the game folder's own name and back in
    {"by_path", "data"},     // absolute, spelt on the game folder's own path
    {"by_alias", nullptr},   // absolute, spelt through another path (a link outside) to the game folder
    {"chain", "data"},       // a link to a link to the first
    {"SUB\\L", "data"},      // the name's own components in another case
    {"out", nullptr},        // relative, out
    {"out_alias", nullptr},  // absolute, out through the other path
    {"chain_out", nullptr}, {"round\\game\\data", nullptr},  // the link leads out; the names after it come back in
    {"dangling", nullptr},
};

TEST_F(GameFolderLinks, FilesBeneathAFolderLinkAreReadAndSavedWhereTheLinkLeadsInside) {
  for (const FolderLinkCase& c : kFolderLinkCases) {
    const std::string folder = c.folder;
    EXPECT_EQ(ReadGameFile(folder + "\\file.dat"), c.lands ? "inside" : "(none)") << folder;
    EXPECT_EQ(SaveAndLoad(folder + "\\save0001.dat"), c.lands ? "saved" : "save failed") << folder;
    if (c.lands) {
      const std::string saved = Game() + "/" + c.lands + "/save0001.dat";
      EXPECT_TRUE(fs::is_regular_file(saved)) << folder;
      fs::remove(saved);
    }
  }
  EXPECT_EQ(EntryNamesOf(dir_.Join("outside")), std::set<std::string>{"file.dat"});
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir_.Join("outside/file.dat")), "outside");
  EXPECT_EQ(EntryNamesOf(Game() + "/data"), std::set<std::string>{"file.dat"});
}

// A link in the file's own place is read where it leads inside; a save by
// its name replaces the link and never writes through it.
TEST_F(GameFolderLinks, ALinkToAFileIsReadWhereItLeadsInsideAndReplacedByASave) {
  EXPECT_EQ(ReadGameFile("file_link"), "inside");
  EXPECT_EQ(ReadGameFile("file_out"), "(none)");
  EXPECT_EQ(SaveAndLoad("file_out"), "save failed");
  EXPECT_TRUE(fs::is_symlink(Game() + "/file_out"));
  EXPECT_EQ(SaveAndLoad("file_link"), "saved");
  EXPECT_FALSE(fs::is_symlink(Game() + "/file_link"));
  EXPECT_EQ(qvrtest::TempDir::ReadFile(Game() + "/data/file.dat"), "inside");
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir_.Join("outside/file.dat")), "outside");
}

}  // namespace
