// What the start finds about the save folder, on a player's desktop: a root
// of save folders that cannot be made, or a game's FOLDER/save that is
// refused, is told in a box that the player sees (a start from the desktop's
// menu never shows the console), drawn as the engine draws it, read back
// from the screen; Return closes it and the game goes on starting. The box
// names the player's folders and the game's name in their own letters.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/console_note.h"
#include "platform/os/text_codec.h"
#include "platform/ui/message_box.h"
#include "tests/app/desktop_engine_box.h"
#include "tests/app/engine_box_picture.h"
#include "tests/app/headless_game.h"
#include "tests/support/desktop_session.h"
#include "tests/support/environment_failure.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using qvrtest::DesktopOptions;
using qvrtest::DesktopSession;

constexpr char kIdle[] = R"(
top:
  native 65 0
  jmp @top
)";

struct SaveFolderBoxCase {
  const char* name;
  const char* folder_save;  // "@" stands for the test's folder
  bool file_in_the_roots_place;
  // The box's text and the console's line, for the test's folder (its data
  // folder is "data" there).
  std::string (*told)(const qvrtest::TempDir& dir);
  std::string (*console)(const qvrtest::TempDir& dir);
  const char* data = "data";  // the data folder ($XDG_DATA_HOME) below the test's folder
};

void PrintTo(const SaveFolderBoxCase& c, std::ostream* out) { *out << c.name; }

// The game's own folder, where a refused name's saves go.
std::string OwnSaveFolder(const qvrtest::TempDir& dir) {
  return dir.Join("data/qvr/saves/games/ぬえかさとら/save folder box");
}

// Eight folder tokens: far more than the folder field holds once each
// stands for the root.
constexpr char kTooLongOnceExpanded[] =
    "%USERPROFILE%\\%USERPROFILE%\\%USERPROFILE%\\%USERPROFILE%\\%USERPROFILE%\\%USERPROFILE%\\%USERPROFILE%\\%"
    "USERPROFILE%";

const SaveFolderBoxCase kSaveFolderBoxCases[] = {
    {"no_root", "%USERPROFILE%\\save", true,
     [](const qvrtest::TempDir& dir) {
       return "セーブフォルダのルート " + dir.Join("data") + "/qvr/saves を作成できません。" + dir.Join("data") +
              "/qvr がフォルダではありません。\nこのプレイでは設定とセーブデータは保存されません。";
     },
     [](const qvrtest::TempDir& dir) {
       return "the save folder has no place: the root of save folders, " + dir.Join("data") +
              "/qvr/saves, cannot be made: " + dir.Join("data") + "/qvr is no folder, so nothing is saved";
     }},
    {"absolute_folder_save", "@/elsewhere", false,
     [](const qvrtest::TempDir& dir) {
       return "startup.xml の FOLDER/save「" + dir.Join("elsewhere") +
              "」は使用できません（セーブフォルダのルートの外を指す絶対パスです）。\n"
              "このゲームの設定とセーブデータは、このゲーム専用の " +
              OwnSaveFolder(dir) + " に保存されます。";
     },
     [](const qvrtest::TempDir& dir) {
       return "startup.xml: FOLDER/save \"" + dir.Join("elsewhere") +
              "\" is refused: it is an absolute name outside the root of save folders; this game's saves go to its "
              "own folder, " +
              OwnSaveFolder(dir) + ", instead";
     }},
    {"folder_save_outside_shift_jis", "%USERPROFILE%\\a∕b", false,
     [](const qvrtest::TempDir& dir) {
       return "startup.xml の FOLDER/save「%USERPROFILE%\\a∕b」は使用できません（Shift-JIS "
              "にない文字を含んでいます）。\nこのゲームの設定とセーブデータは、このゲーム専用の " +
              OwnSaveFolder(dir) + " に保存されます。";
     },
     [](const qvrtest::TempDir& dir) {
       return "startup.xml: FOLDER/save \"%USERPROFILE%\\a∕b\" is refused: it holds a letter outside Shift-JIS; "
              "this game's saves go to its own folder, " +
              OwnSaveFolder(dir) + ", instead";
     }},
    {"folder_save_too_long_once_expanded", kTooLongOnceExpanded, false,
     [](const qvrtest::TempDir& dir) {
       return std::string("startup.xml の FOLDER/save「") + kTooLongOnceExpanded +
              "」は使用できません（長すぎます）。\nこのゲームの設定とセーブデータは、このゲーム専用の " +
              OwnSaveFolder(dir) + " に保存されます。";
     },
     [](const qvrtest::TempDir& dir) {
       return std::string("startup.xml: FOLDER/save \"") + kTooLongOnceExpanded +
              "\" is refused: it is too long below the root of save folders; this game's saves go to its own "
              "folder, " +
              OwnSaveFolder(dir) + ", instead";
     }},
    {"no_root_in_an_accented_home", "%USERPROFILE%\\save", true,
     [](const qvrtest::TempDir& dir) {
       const std::string data = dir.Join("home/josé/.local/share");
       return "セーブフォルダのルート " + data + "/qvr/saves を作成できません。" + data +
              "/qvr がフォルダではありません。\nこのプレイでは設定とセーブデータは保存されません。";
     },
     [](const qvrtest::TempDir& dir) {
       const std::string data = dir.Join("home/josé/.local/share");
       return "the save folder has no place: the root of save folders, " + data +
              "/qvr/saves, cannot be made: " + data + "/qvr is no folder, so nothing is saved";
     },
     "home/josé/.local/share"},
    {"folder_save_with_an_emoji", "Maker\\Game😀", false,
     [](const qvrtest::TempDir& dir) {
       return "startup.xml の FOLDER/save「Maker\\Game😀」は使用できません（Shift-JIS "
              "にない文字を含んでいます）。\nこのゲームの設定とセーブデータは、このゲーム専用の " +
              OwnSaveFolder(dir) + " に保存されます。";
     },
     [](const qvrtest::TempDir& dir) {
       return "startup.xml: FOLDER/save \"Maker\\Game😀\" is refused: it holds a letter outside Shift-JIS; "
              "this game's saves go to its own folder, " +
              OwnSaveFolder(dir) + ", instead";
     }},
};

// Whether the engine draws the two boxes so alike that the comparison of a
// shown box with one would take the other as well.
bool DrawnAlike(const pf::MessageBoxRequest& a, const pf::MessageBoxRequest& b) {
  int width = 0, height = 0, b_width = 0, b_height = 0;
  const std::vector<uint8_t> a_bgra = qvrtest::EngineBoxPicture(a, &width, &height);
  const std::vector<uint8_t> b_bgra = qvrtest::EngineBoxPicture(b, &b_width, &b_height);
  if (width != b_width || height != b_height) return false;
  qvrtest::RgbPicture b_shown;
  b_shown.width = width;
  b_shown.height = height;
  for (size_t i = 0; i + 3 < b_bgra.size(); i += 4)
    b_shown.pixels.push_back(uint32_t{b_bgra[i + 2]} << 16 | uint32_t{b_bgra[i + 1]} << 8 | b_bgra[i]);
  const qvrtest::PictureDistance distance = qvrtest::DistanceFromEngine(b_shown, a_bgra, width, height);
  return distance.far == 0 && distance.ink_moved * 20 <= distance.ink;
}

class DesktopSaveFolderBox : public ::testing::TestWithParam<SaveFolderBoxCase> {
 protected:
  void SetUp() override {
    const std::string missing = DesktopSession::MissingTools(false);
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing;
  }
  qvrtest::TempDir dir_;
};

TEST_P(DesktopSaveFolderBox, TheStartTellsThePlayerInABox) {
  const SaveFolderBoxCase& c = GetParam();
  std::string folder_save = c.folder_save;
  if (folder_save.front() == '@') folder_save.replace(0, 1, dir_.path());
  qvrtest::WriteSmallGame(
      dir_,
      qvrtest::SmallGameKeys("save folder box", {{"APP/mutex", qvrtest::UniqueInstanceName("qvr_desk_save")},
                                                 {"FOLDER/save", folder_save}}),
      {{"START.QNS", kIdle}});
  if (c.file_in_the_roots_place) dir_.WriteFile(std::string(c.data) + "/qvr", "a file where qvr's folder would be");

  auto desk = std::make_unique<DesktopSession>(dir_.Join("desk"), DesktopOptions{});
  ASSERT_TRUE(desk->ok()) << desk->error() << qvrtest::NotedEnvironmentFailures();
  ASSERT_TRUE(desk->MoveTo(0, 0));
  ASSERT_TRUE(desk->StartQvr(QVR_BINARY_PATH, dir_.Join("game"), {{"XDG_DATA_HOME", dir_.Join(c.data)}}))
      << desk->last_tool_error();

  pf::MessageBoxRequest request;
  request.text_utf8 = c.told(dir_);
  request.caption_utf8 = "注意";
  request.type = pf::MB_OK | pf::MB_ICONWARNING;
  // A box shown through Shift-JIS would lose what it has none of.
  pf::MessageBoxRequest lossy = request;
  lossy.text_utf8 = pf::SjisToUtf8Lossy(pf::Utf8ToSjisLossy(request.text_utf8));
  if (lossy.text_utf8 != request.text_utf8) {
    EXPECT_FALSE(DrawnAlike(request, lossy)) << "the comparison cannot tell them";
  }
  ASSERT_NO_FATAL_FAILURE(
      qvrtest::ExpectEngineBoxClosedByReturn(*desk, request, qvrtest::kDesktopStartLimit, qvrtest::kDesktopStepLimit));
  EXPECT_TRUE(desk->QvrRunning()) << desk->QvrLog();
  const std::string log = desk->QvrLog();
  EXPECT_NE(log.find("qvr: " + c.console(dir_) + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("qvr: message box \"注意\": " + pf::EscapeControlCharacters(request.text_utf8) + " -> ok\n"),
            std::string::npos)
      << log;
}

INSTANTIATE_TEST_SUITE_P(Starts, DesktopSaveFolderBox, ::testing::ValuesIn(kSaveFolderBoxCases),
                         [](const ::testing::TestParamInfo<SaveFolderBoxCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
