// Dialogs on a player's desktop: the real qvr on a private X server, input
// through the X server, the screen read back. A message box shows the
// engine's own rendering of its text in any locale and at 16 bits and takes
// Enter and Escape; a game whose start script cannot be loaded says why in
// a box, and so do the menu's commands that start a program that is not
// installed, naming it on the console; the settings sheet stays above the
// game window when the game is clicked and where it stands when its tabs are
// clicked, its last tab is reached by mouse when the tabs overflow, and its
// volume slider moves the way the pointer goes; a name typed into the
// name-entry dialog reaches the script. Each control of a settings page
// shows its own tip, gone when the pointer leaves the control, and a label
// laid out for a narrower font shows whole.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/util_shell.h"
#include "platform/os/console_note.h"
#include "platform/os/text_codec.h"
#include "platform/ui/dialog.h"
#include "platform/ui/imgui_view.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/ui/shell_open.h"
#include "tests/app/desktop_engine_box.h"
#include "tests/app/engine_box_picture.h"
#include "tests/app/headless_game.h"
#include "tests/support/child_process.h"
#include "tests/support/desktop_session.h"
#include "tests/support/environment_failure.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

using qvrtest::DesktopOptions;
using qvrtest::DesktopSession;
using qvrtest::RgbPicture;
using qvrtest::ScreenRect;
using std::chrono::milliseconds;

constexpr auto kStartLimit = qvrtest::kDesktopStartLimit;
constexpr auto kAnswerLimit = qvrtest::kDesktopStepLimit;
constexpr char kGameTitle[] = "dialog test";

constexpr const char* kIdleScript = R"(
top:
  native 65 0
  jmp @top
)";

// The game: an 800 x 600 window (large enough to show beside a dialog), the
// player's settings in its save folder in the test's data folder (StartGame
// gives qvr that data folder), already windowed so
// that no first-start question comes, with the master volume at 50 and the
// simple set of settings pages unless `settings` says otherwise.
std::string WriteDialogGame(const qvrtest::TempDir& dir, const std::string& start_script,
                            const qvrtest::XmlKeys& settings = {{"CONFIG/type", "0"}},
                            const qvrtest::XmlKeys& game_keys = {}) {
  const std::string save = dir.Join(qvrtest::kDesktopSaveFolder);
  qvrtest::XmlKeys keys = {
      {"APP/title", kGameTitle},
      {"APP/mutex", qvrtest::UniqueInstanceName("qvr_desk_dialogs")},
      {"SCREEN/width", "800"},
      {"SCREEN/height", "600"},
      {"SCREEN/v_width", "800"},
      {"SCREEN/v_height", "600"},
      {"INT/int00/int", "script.int"},
      {"INT/int00/ext", "qns"},
      {"INT/int00/name", "qns"},
      {"SCRIPT/start", "start"},
      {"FOLDER/save", qvrtest::kSmallGameSaveFolder},
  };
  keys.insert(keys.end(), game_keys.begin(), game_keys.end());
  qvrtest::WriteSmallGame(dir, keys, {{"START.QNS", start_script}});
  qvrtest::XmlKeys keys_of_player = {{"WINDOW/fullscreen", "0"}, {"WINDOW/setmode", "1"}, {"VOICE/vol_master", "50"}};
  keys_of_player.insert(keys_of_player.end(), settings.begin(), settings.end());
  dir.WriteFile(std::string(qvrtest::kDesktopSaveFolder) + "/setup.xml", qvrtest::SettingsXml(keys_of_player));
  return save;
}

// A session with qvr running the game, its window shown; null (with the
// test skipped or failed) otherwise.
std::unique_ptr<DesktopSession> StartGame(const qvrtest::TempDir& dir, const DesktopOptions& options,
                                          const std::vector<std::pair<std::string, std::string>>& env,
                                          std::string* game_window) {
  const std::string missing = DesktopSession::MissingTools(options.window_manager);
  if (!missing.empty()) return nullptr;
  auto session = std::make_unique<DesktopSession>(dir.Join("desk"), options);
  EXPECT_TRUE(session->ok()) << session->error();
  if (!session->ok()) return nullptr;
  // The pointer rests in the screen's corner, off every window the game
  // opens: a box that came up under it would show its button lit.
  EXPECT_TRUE(session->MoveTo(0, 0));
  std::vector<std::pair<std::string, std::string>> run_env = {qvrtest::DesktopDataHome(dir)};
  run_env.insert(run_env.end(), env.begin(), env.end());
  EXPECT_TRUE(session->StartQvr(QVR_BINARY_PATH, dir.Join("game"), run_env)) << session->last_tool_error();
  *game_window = session->WaitForWindow(kGameTitle, kStartLimit);
  EXPECT_FALSE(game_window->empty()) << session->QvrLog();
  if (game_window->empty()) return nullptr;
  return session;
}

#define SKIP_WITHOUT_DESKTOP(window_manager)                                  \
  do {                                                                        \
    const std::string missing = DesktopSession::MissingTools(window_manager); \
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing;                \
  } while (0)

// The colour most of a picture's pixels have: a dialog's ground.
uint32_t MostCommonColour(const RgbPicture& picture) {
  std::map<uint32_t, int> counts;
  for (uint32_t rgb : picture.pixels) ++counts[rgb];
  uint32_t most = 0;
  int count = 0;
  for (const auto& [rgb, n] : counts) {
    if (n > count) most = rgb, count = n;
  }
  return most;
}

struct BoxCase {
  const char* name;
  int depth;
  bool window_manager;
  const char* lang;
};

class DesktopMessageBox : public ::testing::TestWithParam<BoxCase> {};

// The quit question, asked by Alt+F4: its text is the engine's rendering of
// the same text (no X core font drew it), under a plain locale and a UTF-8
// one, at 24 and 16 bits; Escape answers No and the game goes on; Enter
// answers Yes and the game ends.
TEST_P(DesktopMessageBox, ShowsTheEnginesTextAndTakesEscapeAndEnter) {
  const BoxCase& c = GetParam();
  SKIP_WITHOUT_DESKTOP(c.window_manager);
  qvrtest::TempDir dir;
  WriteDialogGame(dir, kIdleScript);
  DesktopOptions options;
  options.depth = c.depth;
  options.window_manager = c.window_manager;
  std::string game;
  auto desk = StartGame(dir, options, {{"LANG", c.lang}, {"LC_ALL", c.lang}}, &game);
  ASSERT_NE(desk, nullptr) << qvrtest::NotedEnvironmentFailures();
  ScreenRect at;
  ASSERT_TRUE(desk->WindowGeometry(game, at));

  pf::MessageBoxRequest request;
  request.text_utf8 = std::string(kGameTitle) + " を終了してよろしいですか？";
  request.caption_utf8 = "終了";
  request.type = pf::MB_YESNO | pf::MB_ICONQUESTION;
  int width = 0, height = 0;
  const std::vector<uint8_t> expected = qvrtest::EngineBoxPicture(request, &width, &height);
  ASSERT_FALSE(expected.empty());

  for (const char* answer : {"Escape", "Return"}) {
    SCOPED_TRACE(answer);
    // The pointer rests in a corner of the game, away from the box.
    ASSERT_TRUE(desk->MoveTo(at.x + 20, at.y + at.height - 20));
    // The game's window has the keys from its start, and again once the
    // box before went.
    ASSERT_TRUE(desk->WaitForKeys(game)) << "the game's window does not have the keys\n" << desk->Describe();
    ASSERT_TRUE(desk->Key("alt+F4"));
    const std::string box = desk->WaitForWindow("終了", kAnswerLimit);
    ASSERT_FALSE(box.empty()) << desk->QvrLog();
    RgbPicture shown;
    // The box draws its first frames as it appears: read it once it matches,
    // or as it stands at the end of the wait.
    qvrtest::PictureDistance distance;
    desk->WaitFor(
        [&] {
          if (!desk->ReadWindow(box, shown)) return false;
          distance = qvrtest::DistanceFromEngine(shown, expected, width, height);
          return distance.far == 0 && distance.ink_moved * 20 <= distance.ink;
        },
        kAnswerLimit, milliseconds(200));
    EXPECT_EQ(shown.width, width);
    EXPECT_EQ(shown.height, height);
    EXPECT_GT(distance.ink, 200);  // the text and the buttons' words
    EXPECT_EQ(distance.far, 0);
    EXPECT_LE(distance.ink_moved * 20, distance.ink) << distance.ink_moved << " of " << distance.ink;
    // The dialogs' grey ground stays grey at any depth: the nearest 5- and
    // 6-bit steps of a grey lie within 2 levels of each other, and within
    // half a 5-bit step of the grey itself (no tint from how a lower depth
    // packs the colour).
    const uint32_t ground = MostCommonColour(shown);
    SCOPED_TRACE(testing::Message() << "ground " << std::hex << ground);
    EXPECT_LE(std::abs(qvrtest::Channel(ground, 2) - qvrtest::Channel(ground, 1)), 2);
    EXPECT_LE(std::abs(qvrtest::Channel(ground, 1) - qvrtest::Channel(ground, 0)), 2);
    EXPECT_TRUE(qvrtest::ChannelsWithin(ground, 0xF0F0F0, 4));
    // The box takes the keys as it appears, but the focus reaches it a
    // moment after it shows.
    ASSERT_TRUE(desk->WaitForKeys(box)) << "the box never had the keys\n" << desk->Describe();
    ASSERT_TRUE(desk->Key(answer));
    if (std::string(answer) == "Escape") {
      EXPECT_TRUE(desk->WaitFor([&] { return desk->WaitForWindow("終了", milliseconds(1)).empty(); }, kAnswerLimit));
      EXPECT_TRUE(desk->QvrRunning());
    }
  }
  // Yes ends the game. (Its exit status is not the verdict: a sanitizer
  // build reports the desktop libraries' own leftovers at exit.)
  desk->WaitFor([&] { return !desk->QvrRunning(); }, kAnswerLimit);
  EXPECT_FALSE(desk->QvrRunning());
  const std::string log = desk->QvrLog();
  EXPECT_NE(log.find("-> no"), std::string::npos) << log;
  EXPECT_NE(log.find("-> yes"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Displays, DesktopMessageBox,
                         ::testing::Values(BoxCase{"plain_locale_24", 24, false, "C"},
                                           BoxCase{"utf8_locale_16", 16, false, "C.UTF-8"},
                                           BoxCase{"window_manager_24", 24, true, "C.UTF-8"}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// The box of `caption` comes up drawn as the engine draws `request`, and
// Return, typed into it, closes it with the game still running.
void ExpectBoxShownThenClosedByReturn(DesktopSession& desk, const pf::MessageBoxRequest& request) {
  ASSERT_NO_FATAL_FAILURE(qvrtest::ExpectEngineBoxClosedByReturn(desk, request, kStartLimit, kAnswerLimit));
  EXPECT_TRUE(desk.QvrRunning());
}

// A game whose script archive was cut short (a copy that stopped half-way)
// cannot start: the player, who has no console, reads why in a box over the
// black window, with the words the console has. Enter closes it, and the
// game stays open to be closed as usual.
TEST(DesktopStartError, AStartScriptThatCannotBeLoadedIsToldInABox) {
  SKIP_WITHOUT_DESKTOP(false);
  qvrtest::TempDir dir;
  WriteDialogGame(dir, kIdleScript);
  const std::string archive = dir.Join("game/script.int");
  // The directory stays whole; the start script's bytes are gone.
  std::filesystem::resize_file(archive, kArchiveHeaderSize + kArchiveEntrySize + 1);
  std::string game;
  auto desk = StartGame(dir, DesktopOptions{}, {}, &game);
  ASSERT_NE(desk, nullptr) << qvrtest::NotedEnvironmentFailures();

  pf::MessageBoxRequest request;
  request.text_utf8 =
      "script task \"START SCRIPT\": script \"script.int/start.qns\" not loaded: the archive \"script.int\" is "
      "damaged: it was cut short before this file";
  request.caption_utf8 = "起動エラー";
  request.type = pf::MB_OK | pf::MB_ICONERROR;
  ASSERT_NO_FATAL_FAILURE(ExpectBoxShownThenClosedByReturn(*desk, request));
  EXPECT_FALSE(desk->WaitForWindow(kGameTitle, milliseconds(1)).empty());
  // The box's line is written once the box has closed: after its window
  // went, so it is waited for.
  const std::string answered =
      "qvr: message box \"起動エラー\": " + pf::EscapeControlCharacters(request.text_utf8) + " -> ok\n";
  std::string log;
  desk->WaitFor(
      [&] {
        log = desk->QvrLog();
        return log.find(answered) != std::string::npos;
      },
      kAnswerLimit, milliseconds(100));
  EXPECT_NE(log.find("qvr: " + request.text_utf8 + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find(answered), std::string::npos) << log;
}

// On a desktop without the desktop's tools (their packages not installed),
// the menu's commands that start one say which program is missing and which
// package brings it, in a box the player sees (in Japanese) and on the
// console (in English): the save folder, the system report and the manual
// without the opener, the volume control without a mixer program.
struct MissingProgramCase {
  const char* name;
  const char* picks;              // QVR_MENU_PICK
  std::string box;                // the box's text
  std::vector<std::string> told;  // the console's lines
};

class DesktopProgramMissing : public ::testing::TestWithParam<MissingProgramCase> {};

// The game's manual, for the menu's オンラインマニュアル to be there.
const qvrtest::XmlKeys kManualKeys = {{"MANUAL/path", "manual.html"}};

// A game whose PATH holds no program at all.
std::unique_ptr<DesktopSession> StartWithoutPrograms(const qvrtest::TempDir& dir, const std::string& picks,
                                                     std::string* game) {
  WriteDialogGame(dir, kIdleScript, {{"CONFIG/type", "0"}}, kManualKeys);
  dir.WriteFile("game/manual.html", "<p>the manual</p>\n");
  dir.WriteFile(std::string(qvrtest::kDesktopSaveFolder) + "/info.txt", "the system report\n");
  std::filesystem::create_directories(dir.Join("bin"));
  return StartGame(dir, DesktopOptions{}, {{"PATH", dir.Join("bin")}, {"QVR_MENU_PICK", picks}}, game);
}

pf::MessageBoxRequest ErrorBox(const std::string& text) {
  pf::MessageBoxRequest request;
  request.text_utf8 = text;
  request.caption_utf8 = "エラー";
  request.type = pf::MB_OK;
  return request;
}

TEST_P(DesktopProgramMissing, TheMenuSaysWhichProgramIsMissing) {
  const MissingProgramCase& c = GetParam();
  SKIP_WITHOUT_DESKTOP(false);
  qvrtest::TempDir dir;
  std::string game;
  auto desk = StartWithoutPrograms(dir, c.picks, &game);
  ASSERT_NE(desk, nullptr) << qvrtest::NotedEnvironmentFailures();
  ASSERT_NO_FATAL_FAILURE(ExpectBoxShownThenClosedByReturn(*desk, ErrorBox(c.box)));
  const std::string log = desk->QvrLog();
  for (const std::string& line : c.told) EXPECT_NE(log.find("qvr: " + line + "\n"), std::string::npos) << log;
}

constexpr char kOpenerMissing[] =
    " cannot be opened: the program xdg-open is not installed (it comes with the package xdg-utils)";

constexpr char kOpenerMissingForPlayer[] =
    "を開けません。\nファイルやフォルダを開くプログラム xdg-open がインストールされていません。\nパッケージ xdg-utils "
    "をインストールしてください。";

MissingProgramCase OpenerMissing(const char* name, const char* picks, const std::string& what,
                                 const std::string& what_for_player) {
  return MissingProgramCase{name, picks, what_for_player + kOpenerMissingForPlayer, {what + kOpenerMissing}};
}

const std::string kVolumeControlMissing =
    "the volume control cannot be opened: the program pavucontrol is not installed (it comes with the package "
    "pavucontrol)";

INSTANTIATE_TEST_SUITE_P(
    Commands, DesktopProgramMissing,
    ::testing::Values(OpenerMissing("save_folder", "1:40045", "the save folder", "セーブフォルダ"),
                      OpenerMissing("system_report", "1:40037", "info.txt", "info.txt"),
                      OpenerMissing("manual", "1:118", "the manual", "マニュアル"),
                      MissingProgramCase{"volume_control",
                                         "1:40011",
                                         "音量調節を開けません。\n音量調節のプログラム pavucontrol "
                                         "がインストールされていません。\nパッケージ pavucontrol "
                                         "をインストールしてください。",
                                         {kVolumeControlMissing}}),
    [](const ::testing::TestParamInfo<MissingProgramCase>& info) { return std::string(info.param.name); });

// The centre of a control of a dialog shown at `at`, from its template.
bool ControlCentre(const ScreenRect& at, int32_t dialog, int32_t control_id, int* x, int* y) {
  const pf::DialogTemplate* t = pf::FindDialogTemplate(dialog);
  if (!t) return false;
  for (const pf::ControlTemplate& control : t->controls) {
    if (control.id != control_id) continue;
    const pf::RECT r = pf::DialogUnitsToPixels(control.dlu);
    *x = at.x + (r.left + r.right) / 2;
    *y = at.y + (r.top + r.bottom) / 2;
    return true;
  }
  return false;
}

// The version dialog's banner, clicked by the player, opens the game's home
// page; without the opener the box says so, and the game plays on.
TEST(DesktopOpenerMissing, TheBannerSaysTheOpenerIsMissing) {
  SKIP_WITHOUT_DESKTOP(false);
  qvrtest::TempDir dir;
  std::string game;
  auto desk = StartWithoutPrograms(dir, "1:40041", &game);
  ASSERT_NE(desk, nullptr) << qvrtest::NotedEnvironmentFailures();
  const std::string version = desk->WaitForWindow("バージョン情報", kStartLimit);
  ASSERT_FALSE(version.empty()) << desk->QvrLog();
  ScreenRect at;
  ASSERT_TRUE(desk->WindowGeometry(version, at));
  int x = 0, y = 0;
  ASSERT_TRUE(ControlCentre(at, 9, 1004, &x, &y));
  ASSERT_TRUE(desk->MoveTo(x, y));
  ASSERT_TRUE(desk->Click());
  ASSERT_NO_FATAL_FAILURE(
      ExpectBoxShownThenClosedByReturn(*desk, ErrorBox(std::string("ホームページ") + kOpenerMissingForPlayer)));
  const std::string log = desk->QvrLog();
  EXPECT_NE(log.find(std::string("qvr: the home page") + kOpenerMissing + "\n"), std::string::npos) << log;
}

// The settings sheet's ヘルプ opens the manual; without the opener the box
// says so over the sheet, which stays open.
TEST(DesktopOpenerMissing, TheSheetsHelpSaysTheOpenerIsMissing) {
  SKIP_WITHOUT_DESKTOP(false);
  qvrtest::TempDir dir;
  std::string game;
  auto desk = StartWithoutPrograms(dir, "1:40027", &game);
  ASSERT_NE(desk, nullptr) << qvrtest::NotedEnvironmentFailures();
  const std::string sheet = desk->WaitForWindow("ゲーム環境設定", kStartLimit);
  ASSERT_FALSE(sheet.empty()) << desk->QvrLog();
  ScreenRect at;
  ASSERT_TRUE(desk->WindowGeometry(sheet, at));
  // The sheet's buttons stand in its lower right corner, 50 x 14 dialog
  // units each and 4 from its edges; ヘルプ is the last.
  const pf::RECT half_help = pf::DialogUnitsToPixels(pf::RECT{0, 0, 4 + 25, 4 + 7});
  ASSERT_TRUE(desk->MoveTo(at.x + at.width - half_help.right, at.y + at.height - half_help.bottom));
  ASSERT_TRUE(desk->Click());
  ASSERT_NO_FATAL_FAILURE(
      ExpectBoxShownThenClosedByReturn(*desk, ErrorBox(std::string("マニュアル") + kOpenerMissingForPlayer)));
  EXPECT_FALSE(desk->WaitForWindow("ゲーム環境設定", milliseconds(1)).empty());
  const std::string log = desk->QvrLog();
  EXPECT_NE(log.find(std::string("qvr: the manual") + kOpenerMissing + "\n"), std::string::npos) << log;
}

constexpr char kSheetTitle[] = "ゲーム環境設定";

// The settings sheet, opened from the menu as the game starts: a dialog of
// the game window.
std::string OpenSheet(DesktopSession& desk) {
  const std::string sheet = desk.WaitForWindow(kSheetTitle, kStartLimit);
  EXPECT_FALSE(sheet.empty()) << desk.QvrLog();
  return sheet;
}

// The game, started with the menu's settings command chosen, and its sheet
// where it stands on the screen.
struct GameWithSheet {
  std::unique_ptr<DesktopSession> desk;
  std::string game, sheet;
  ScreenRect sheet_at;
};

// False, with the failure recorded, when the game or its sheet does not show.
bool StartWithSheet(const qvrtest::TempDir& dir, const DesktopOptions& options, GameWithSheet& out) {
  out.desk = StartGame(dir, options, {{"QVR_MENU_PICK", "1:40027"}}, &out.game);
  if (!out.desk) return false;
  out.sheet = OpenSheet(*out.desk);
  if (out.sheet.empty()) return false;
  const bool placed = out.desk->WindowGeometry(out.sheet, out.sheet_at);
  EXPECT_TRUE(placed) << out.desk->QvrLog();
  return placed;
}

// Pixels whose colour differs by more than 30 in a channel.
size_t ChangedPixels(const RgbPicture& before, const RgbPicture& after) {
  size_t changed = 0;
  for (size_t i = 0; i < after.pixels.size() && i < before.pixels.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      if (std::abs(qvrtest::Channel(after.pixels[i], k) - qvrtest::Channel(before.pixels[i], k)) > 30) {
        ++changed;
        break;
      }
    }
  }
  return changed;
}

class DesktopSettingsSheet : public ::testing::TestWithParam<bool> {};

// A click on the game window (where the sheet does not cover it) leaves the
// sheet where the player sees it, with a window manager that raises what is
// clicked and without one.
TEST_P(DesktopSettingsSheet, StaysAboveTheGameWindowWhenTheGameIsClicked) {
  const bool window_manager = GetParam();
  SKIP_WITHOUT_DESKTOP(window_manager);
  qvrtest::TempDir dir;
  WriteDialogGame(dir, kIdleScript);
  DesktopOptions options;
  options.window_manager = window_manager;
  GameWithSheet started;
  ASSERT_TRUE(StartWithSheet(dir, options, started)) << qvrtest::NotedEnvironmentFailures();
  DesktopSession* desk = started.desk.get();
  const ScreenRect& sheet_at = started.sheet_at;
  ScreenRect game_at;
  ASSERT_TRUE(desk->WindowGeometry(started.game, game_at));
  // The sheet lies over the game, and the game shows beside it.
  ASSERT_GT(sheet_at.x, game_at.x + 40);
  ASSERT_LT(sheet_at.x + sheet_at.width, game_at.x + game_at.width);
  RgbPicture before, after;
  const int game_x = game_at.x + 20, game_y = game_at.y + game_at.height / 2;
  ASSERT_TRUE(desk->MoveTo(game_x, game_y));
  // The sheet as it stands, once it has drawn its first page.
  ASSERT_TRUE(desk->WaitFor(
      [&] {
        RgbPicture again;
        const bool still =
            desk->ReadRect(sheet_at, before) && desk->ReadRect(sheet_at, again) && again.pixels == before.pixels;
        return still;
      },
      kAnswerLimit, milliseconds(200)));
  ASSERT_TRUE(desk->Click());
  if (window_manager) {
    // The window manager takes its requests in order: once it has answered
    // one sent after the click, it has handled the click (and raised what
    // it raises for it).
    ASSERT_TRUE(desk->WindowManagerCaughtUp()) << desk->last_tool_error();
  }
  // What must not stay is the game's picture over the sheet, which changes
  // most of it. (The sheet may redraw a control's look as the keyboard
  // leaves it, a few hundredths of it.) The game gives the sheet back its
  // place at its next look at the window's events.
  size_t changed = 0;
  const bool sheet_shows = desk->WaitFor(
      [&] {
        if (!desk->ReadRect(sheet_at, after) || after.pixels.size() != before.pixels.size()) return false;
        changed = ChangedPixels(before, after);
        return changed * 4 <= after.pixels.size();
      },
      kAnswerLimit, milliseconds(100));
  EXPECT_TRUE(sheet_shows) << changed << " of " << after.pixels.size() << " pixels changed";
  EXPECT_TRUE(desk->QvrRunning());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DesktopSettingsSheet, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "openbox" : "bare");
                         });

// The blue of a slider's knob, well above that of the buttons.
bool KnobBlue(uint32_t rgb) { return qvrtest::Channel(rgb, 0) - qvrtest::Channel(rgb, 2) > 110; }

// The sheet's pages begin below the row of tabs (whose hovered tab is as
// blue as a knob).
constexpr int kPageTopInSheet = 30;

// Where the first knob from the top of the page stands: the centre of its
// pixels within 24 rows of the first found.
bool TopKnob(const RgbPicture& picture, int* x, int* y) {
  return qvrtest::CentreOfFirstBand(picture, kPageTopInSheet, 24, KnobBlue, x, y);
}

// The tab of the page with the caption: across the top of the sheet, each
// its caption's width and a margin on either side.
ScreenRect TabOf(const ScreenRect& sheet, const std::vector<std::string>& captions, const std::string& caption) {
  constexpr int kTabsLeft = 6, kTabsTop = 6, kTabPadding = 16, kTabHeight = 20;
  int x = sheet.x + kTabsLeft;
  for (const std::string& c : captions) {
    int32_t width = 0, height = 0;
    pf::MeasureDialogText(c, 0, &width, &height);
    if (c == caption) return ScreenRect{x, sheet.y + kTabsTop, width + kTabPadding, kTabHeight};
    x += width + kTabPadding;
  }
  return ScreenRect{};
}

// The detailed set of pages shows more tabs than the sheet is wide: the
// row scrolls by the arrows at its right end, and the window page's tab, the
// last, is reached by them. Its page shows the window colour (green here) in
// its preview.
TEST(DesktopSettingsTabs, TheLastPageIsReachedByMouseInDetailedMode) {
  SKIP_WITHOUT_DESKTOP(false);
  qvrtest::TempDir dir;
  // The colour is one signed number, opaque green 0xFF00C800.
  WriteDialogGame(dir, kIdleScript, {{"CONFIG/type", "1"}, {"GAME/wndcolor", std::to_string(int32_t(0xFF00C800u))}});
  GameWithSheet started;
  ASSERT_TRUE(StartWithSheet(dir, DesktopOptions{}, started)) << qvrtest::NotedEnvironmentFailures();
  DesktopSession* desk = started.desk.get();
  const ScreenRect& sheet_at = started.sheet_at;
  const std::vector<std::string> captions = {"モード変更", "入力",     "音声",     "システムボイス",
                                             "メッセージ", "画面効果", "フォント", "ウィンドウ"};
  // The row of tabs spans the sheet but for its margins; an arrow is as wide
  // as the row is high.
  constexpr int kTabsMargin = 6, kRowHeight = 20;
  const int row_left = sheet_at.x + kTabsMargin, row_right = sheet_at.x + sheet_at.width - kTabsMargin;
  const int row_y = sheet_at.y + kTabsMargin + kRowHeight / 2;
  std::vector<int> widths;
  int total = 0;
  for (const std::string& caption : captions) {
    int32_t width = 0, height = 0;
    pf::MeasureDialogText(caption, 0, &width, &height);
    widths.push_back(width + 16);
    total += widths.back();
  }
  ASSERT_GT(total, row_right - row_left) << "the tabs fit the row: nothing to scroll";
  // The arrow to the right, pressed until the row goes no further: the last
  // tab then ends within the room the arrows leave.
  for (size_t press = 0; press < captions.size(); ++press) {
    ASSERT_TRUE(desk->MoveTo(row_right - kRowHeight / 2, row_y));
    ASSERT_TRUE(desk->Click());
  }
  const int room = row_right - row_left - 2 * kRowHeight;
  size_t first = captions.size() - 1;
  for (int tail = widths.back(); first > 0 && tail + widths[first - 1] <= room; --first) tail += widths[first - 1];
  int last_left = row_left;
  for (size_t k = first; k + 1 < captions.size(); ++k) last_left += widths[k];
  ASSERT_TRUE(desk->MoveTo(last_left + widths.back() / 2, row_y));
  ASSERT_TRUE(desk->Click());
  ASSERT_TRUE(desk->MoveTo(sheet_at.x + 2, sheet_at.y + sheet_at.height - 2));
  auto green_pixels = [](const RgbPicture& picture) {
    return std::count_if(picture.pixels.begin(), picture.pixels.end(), [](uint32_t rgb) {
      return qvrtest::Channel(rgb, 1) > 150 && qvrtest::Channel(rgb, 0) < 60 && qvrtest::Channel(rgb, 2) < 60;
    });
  };
  RgbPicture shown;
  EXPECT_TRUE(desk->WaitFor([&] { return desk->ReadRect(sheet_at, shown) && green_pixels(shown) > 2000; }, kAnswerLimit,
                            milliseconds(200)))
      << green_pixels(shown) << " green pixels\n"
      << desk->QvrLog();
}

// The sheet shows its sound page (the second of the simple set) and the
// pointer rests in an empty corner: false when the page never showed.
bool ShowSoundPage(DesktopSession& desk, const ScreenRect& sheet_at, RgbPicture& shown) {
  const ScreenRect tab = TabOf(sheet_at, {"モード変更", "音声"}, "音声");
  if (!desk.MoveTo(tab.x + tab.width / 2, tab.y + tab.height / 2) || !desk.Click()) return false;
  // The pointer leaves the tab, which it would show blue, for an empty corner.
  if (!desk.MoveTo(sheet_at.x + 2, sheet_at.y + sheet_at.height - 2)) return false;
  // The sound page shows five bars; the first page's blue is a radio
  // button's dot alone, far fewer pixels.
  auto knob_pixels = [](const RgbPicture& picture) {
    return std::count_if(picture.pixels.begin() + kPageTopInSheet * picture.width, picture.pixels.end(), KnobBlue);
  };
  return desk.WaitFor([&] { return desk.ReadRect(sheet_at, shown) && knob_pixels(shown) >= 400; }, kAnswerLimit,
                      milliseconds(200));
}

// A window manager frames the sheet: clicking its tabs, which changes what
// the sheet holds, leaves it where it stands, frame and all, page after page.
TEST(DesktopSettingsSheetPlace, TabClicksLeaveTheSheetWhereItStands) {
  SKIP_WITHOUT_DESKTOP(true);
  qvrtest::TempDir dir;
  WriteDialogGame(dir, kIdleScript);
  DesktopOptions options;
  options.window_manager = true;
  GameWithSheet started;
  ASSERT_TRUE(StartWithSheet(dir, options, started)) << qvrtest::NotedEnvironmentFailures();
  DesktopSession* desk = started.desk.get();
  // Where the sheet stands once the window manager framed it.
  ASSERT_TRUE(desk->WindowManagerCaughtUp()) << desk->last_tool_error();
  ScreenRect before;
  ASSERT_TRUE(desk->WindowGeometry(started.sheet, before));
  RgbPicture shown;
  ASSERT_TRUE(ShowSoundPage(*desk, before, shown)) << "the sound page never showed\n" << desk->QvrLog();
  const ScreenRect first_tab = TabOf(before, {"モード変更"}, "モード変更");
  ASSERT_TRUE(desk->MoveTo(first_tab.x + first_tab.width / 2, first_tab.y + first_tab.height / 2));
  ASSERT_TRUE(desk->Click());
  ASSERT_TRUE(desk->WindowManagerCaughtUp()) << desk->last_tool_error();
  ScreenRect after;
  ASSERT_TRUE(desk->WindowGeometry(started.sheet, after));
  EXPECT_TRUE(after.x == before.x && after.y == before.y && after.width == before.width &&
              after.height == before.height)
      << "the sheet stood at " << before.x << ", " << before.y << " and stands at " << after.x << ", " << after.y
      << "\n"
      << desk->QvrLog();
  EXPECT_TRUE(desk->QvrRunning());
}

int SavedMasterVolume(const std::string& save) {
  const std::string xml = qvrtest::TempDir::ReadFile(save + "/setup.xml");
  const size_t at = xml.find("<vol_master>");
  return at == std::string::npos ? -1 : std::atoi(xml.c_str() + at + 12);
}

// How the pointer's events reach qvr.
enum class Handling {
  kAtOnce,
  // qvr is stopped from before the press until after the release: the
  // whole drag waits in its queue and is handled at once when it goes on.
  kLate,
  // A busy process on every core qvr may run on, from the press until the
  // sheet has saved.
  kOnBusyCores,
};

struct SliderCase {
  const char* name;
  double press;    // where the button goes down, in slider widths from the knob
  double release;  // where it comes up
  int low, high;   // the master volume that OK must save
  Handling handling;
};

// Named by the case alone in a failure's message.
void PrintTo(const SliderCase& c, std::ostream* out) { *out << c.name; }

// Busy processes on each core this test may run on (qvr inherits them),
// ended when the object goes.
class BusyCores {
 public:
  BusyCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
    for (int core = 0; core < count; ++core) {
      qvrtest::ChildOptions options;
      options.argv = {"sh", "-c", "while :; do :; done"};
      auto busy = std::make_unique<qvrtest::ChildProcess>();
      std::string error;
      EXPECT_TRUE(busy->Start(options, &error)) << error;
      busy_.push_back(std::move(busy));
    }
  }

 private:
  std::vector<std::unique_ptr<qvrtest::ChildProcess>> busy_;
};

class DesktopVolumeSlider : public ::testing::TestWithParam<SliderCase> {};

// The master volume stands at 50, its knob in the middle of the bar. A click
// right of it raises the volume; a drag of the knob to the left lowers it.
// Where the drag ends is what the slider keeps, however late its events are
// handled.
TEST_P(DesktopVolumeSlider, MovesTheWayThePointerGoes) {
  const SliderCase& c = GetParam();
  SKIP_WITHOUT_DESKTOP(false);
  qvrtest::TempDir dir;
  const std::string save = WriteDialogGame(dir, kIdleScript);
  GameWithSheet started;
  ASSERT_TRUE(StartWithSheet(dir, DesktopOptions{}, started)) << qvrtest::NotedEnvironmentFailures();
  DesktopSession* desk = started.desk.get();
  const ScreenRect& sheet_at = started.sheet_at;
  int knob_x = 0, knob_y = 0;
  RgbPicture shown;
  ASSERT_TRUE(ShowSoundPage(*desk, sheet_at, shown)) << desk->QvrLog();
  ASSERT_TRUE(TopKnob(shown, &knob_x, &knob_y));
  const pf::DialogTemplate* page = pf::FindDialogTemplate(1054);
  ASSERT_NE(page, nullptr);
  int bar_width = 0;
  for (const pf::ControlTemplate& control : page->controls)
    if (control.id == 1090) bar_width = pf::DialogUnitsToPixels(control.dlu).width();
  ASSERT_GT(bar_width, 100);
  const int x = sheet_at.x + knob_x, y = sheet_at.y + knob_y;
  ASSERT_TRUE(desk->MoveTo(x + static_cast<int>(c.press * bar_width), y));
  std::unique_ptr<BusyCores> busy;
  if (c.handling == Handling::kOnBusyCores) busy = std::make_unique<BusyCores>();
  if (c.handling == Handling::kLate) {
    ASSERT_TRUE(desk->SignalQvr(SIGSTOP));
  }
  ASSERT_TRUE(desk->ButtonDown());
  // The drag goes in steps, as a hand moves.
  for (int step = 1; step <= 4; ++step) {
    const double at = c.press + (c.release - c.press) * step / 4;
    ASSERT_TRUE(desk->MoveTo(x + static_cast<int>(at * bar_width), y));
  }
  ASSERT_TRUE(desk->ButtonUp());
  if (c.handling == Handling::kLate) {
    ASSERT_TRUE(desk->SignalQvr(SIGCONT));
  }
  ASSERT_TRUE(desk->Key("Return"));  // OK
  int status = -1;
  // setup.xml is written again once the sheet applied a change.
  desk->WaitFor([&] { return SavedMasterVolume(save) != 50 || !desk->QvrRunning(&status); }, kAnswerLimit,
                milliseconds(100));
  const int volume = SavedMasterVolume(save);
  EXPECT_GE(volume, c.low) << volume << desk->QvrLog();
  EXPECT_LE(volume, c.high) << desk->QvrLog();
}

INSTANTIATE_TEST_SUITE_P(Pointer, DesktopVolumeSlider,
                         ::testing::Values(SliderCase{"click_right_of_the_knob", 0.3, 0.3, 70, 95, Handling::kAtOnce},
                                           SliderCase{"drag_the_knob_left", 0.0, -0.3, 5, 30, Handling::kAtOnce},
                                           SliderCase{"drag_handled_late", 0.0, -0.3, 5, 30, Handling::kLate},
                                           SliderCase{"drag_on_busy_cores", 0.0, -0.3, 5, 30, Handling::kOnBusyCores}),
                         [](const ::testing::TestParamInfo<SliderCase>& info) { return std::string(info.param.name); });

// A tooltip's white ground (the page is grey, a hovered slider bluish, and
// the fields' white was there before the tip came).
bool TipWhite(uint32_t rgb) {
  return qvrtest::Channel(rgb, 0) >= 250 && qvrtest::Channel(rgb, 1) >= 250 && qvrtest::Channel(rgb, 2) >= 250;
}

// The box around the pixels that `now` shows white and `before` did not: a
// tooltip that came; width 0 for none.
ScreenRect NewWhiteBox(const RgbPicture& before, const RgbPicture& now) {
  int left = now.width, top = now.height, right = -1, bottom = -1;
  for (int y = 0; y < std::min(before.height, now.height); ++y) {
    for (int x = 0; x < std::min(before.width, now.width); ++x) {
      if (!TipWhite(now.At(x, y)) || TipWhite(before.At(x, y))) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return ScreenRect{};
  return ScreenRect{left, top, right - left + 1, bottom - top + 1};
}

// The master volume's slider shares its id with a choice of the screen
// effects page, and its field and arrows theirs with the message page's
// boxes: resting on the slider shows the master volume's own tip (a line as
// wide as its text and the tip's margins). Without a window manager the tip
// goes once the pointer leaves the slider, for an empty spot of the sheet as
// well as for another window or the bare screen.
TEST(DesktopSettingsTips, TheMasterVolumeShowsItsOwnTipUntilThePointerLeaves) {
  SKIP_WITHOUT_DESKTOP(false);
  qvrtest::TempDir dir;
  WriteDialogGame(dir, kIdleScript);
  GameWithSheet started;
  ASSERT_TRUE(StartWithSheet(dir, DesktopOptions{}, started)) << qvrtest::NotedEnvironmentFailures();
  DesktopSession* desk = started.desk.get();
  const ScreenRect& sheet_at = started.sheet_at;
  RgbPicture before, now;
  ASSERT_TRUE(ShowSoundPage(*desk, sheet_at, before)) << desk->QvrLog();
  int knob_x = 0, knob_y = 0;
  ASSERT_TRUE(TopKnob(before, &knob_x, &knob_y));
  ASSERT_TRUE(desk->MoveTo(sheet_at.x + knob_x, sheet_at.y + knob_y));
  ScreenRect tip;
  desk->WaitFor(
      [&] {
        if (!desk->ReadRect(sheet_at, now)) return false;
        tip = NewWhiteBox(before, now);
        return tip.width > 0;
      },
      kAnswerLimit, milliseconds(200));
  ASSERT_GT(tip.width, 0) << "no tip shows over the master volume\n" << desk->QvrLog();
  int32_t text_width = 0, text_height = 0;
  pf::MeasureDialogText("マスター音量を変更できます。", 0, &text_width, &text_height);
  // The tip's ground: its text and 4 pixels each side, inside its frame.
  EXPECT_NEAR(tip.width, text_width + 2 * 4, 3) << "the tip is not the master volume's";
  EXPECT_LT(tip.height, 2 * text_height + 8) << "the tip holds more than a line";

  // Onto an empty corner of the same sheet, onto the game beside the sheet,
  // and onto the bare screen around both.
  struct Away {
    const char* where;
    int x, y;
  };
  const Away aways[] = {{"the sheet's empty corner", sheet_at.x + 2, sheet_at.y + sheet_at.height - 2},
                        {"the game", sheet_at.x - 30, sheet_at.y + sheet_at.height / 2},
                        {"the screen", 2, 2}};
  for (const Away& away : aways) {
    SCOPED_TRACE(away.where);
    ASSERT_TRUE(desk->MoveTo(sheet_at.x + knob_x, sheet_at.y + knob_y));
    ASSERT_TRUE(desk->WaitFor([&] { return desk->ReadRect(sheet_at, now) && NewWhiteBox(before, now).width > 0; },
                              kAnswerLimit, milliseconds(200)));
    ASSERT_TRUE(desk->MoveTo(away.x, away.y));
    const bool gone =
        desk->WaitFor([&] { return desk->ReadRect(sheet_at, now) && NewWhiteBox(before, now).width == 0; },
                      kAnswerLimit, milliseconds(200));
    EXPECT_TRUE(gone) << "the tip stays after the pointer left the master volume";
  }
}

// Where a control of a settings page lies on the screen, the first of the
// page's template that `matches`: pages stand at 7, 21 dialog units in the
// sheet.
template <typename Match>
ScreenRect PageControlOnScreen(const ScreenRect& sheet_at, int32_t page, Match matches) {
  const pf::DialogTemplate* t = pf::FindDialogTemplate(page);
  if (!t) return ScreenRect{};
  for (const pf::ControlTemplate& control : t->controls) {
    if (!matches(control)) continue;
    const pf::RECT r = pf::DialogUnitsToPixels(
        pf::RECT{control.dlu.left + 7, control.dlu.top + 21, control.dlu.right + 7, control.dlu.bottom + 21});
    return ScreenRect{sheet_at.x + r.left, sheet_at.y + r.top, r.width(), r.height()};
  }
  return ScreenRect{};
}

// The message page of the detailed set and the two sliders it shows (the
// display speed and the automatic mode's speed).
constexpr int32_t kMessagePage = 1049;
constexpr int32_t kMessageSliders[] = {1109, 1111};

// The message page's label of the time each character takes was laid out
// for a narrower font than ours: it shows whole, within its one line's
// height, rather than breaking onto a second line that falls below it.
TEST(DesktopSettingsLabels, ALabelLaidOutForANarrowerFontShowsWhole) {
  SKIP_WITHOUT_DESKTOP(false);
  qvrtest::TempDir dir;
  WriteDialogGame(dir, kIdleScript, {{"CONFIG/type", "1"}});
  GameWithSheet started;
  ASSERT_TRUE(StartWithSheet(dir, DesktopOptions{}, started)) << qvrtest::NotedEnvironmentFailures();
  DesktopSession* desk = started.desk.get();
  const ScreenRect& sheet_at = started.sheet_at;
  const std::string label_text = "1文字あたりの待ち時間";
  const ScreenRect label = PageControlOnScreen(
      sheet_at, kMessagePage, [&](const pf::ControlTemplate& control) { return control.text_utf8 == label_text; });
  ASSERT_GT(label.width, 0);
  std::vector<ScreenRect> sliders;
  for (const int32_t id : kMessageSliders) {
    sliders.push_back(PageControlOnScreen(sheet_at, kMessagePage,
                                          [id](const pf::ControlTemplate& control) { return control.id == id; }));
    ASSERT_GT(sliders.back().width, 0) << "no slider " << id << " on the message page";
  }
  int32_t text_width = 0, text_height = 0;
  pf::MeasureDialogText(label_text, 0, &text_width, &text_height);
  ASSERT_GT(text_width, label.width) << "the label fits its control: nothing to show";
  const ScreenRect tab = TabOf(sheet_at, {"モード変更", "入力", "音声", "システムボイス", "メッセージ"}, "メッセージ");
  ASSERT_TRUE(desk->MoveTo(tab.x + tab.width / 2, tab.y + tab.height / 2));
  ASSERT_TRUE(desk->Click());
  ASSERT_TRUE(desk->MoveTo(sheet_at.x + 2, sheet_at.y + sheet_at.height - 2));
  // The label and the rows below it, down to the next control.
  const ScreenRect around{label.x, label.y, label.width, label.height + 12};
  // Until the click is handled the first page shows, whose list of the
  // system's information covers the label's place with rows of text: what
  // is read there counts only once the message page shows, known by its
  // sliders' knobs where its template puts them (the first page has no blue
  // there), and has stayed the same from one look to the next.
  auto message_page_shows = [&] {
    for (const ScreenRect& slider : sliders) {
      RgbPicture knob;
      if (!desk->ReadRect(slider, knob) || std::count_if(knob.pixels.begin(), knob.pixels.end(), KnobBlue) == 0)
        return false;
    }
    return true;
  };
  RgbPicture shown, previous;
  const bool settled = desk->WaitFor(
      [&] {
        previous = shown;
        if (!message_page_shows() || !desk->ReadRect(around, shown)) {
          shown = RgbPicture{};
          return false;
        }
        return !previous.pixels.empty() && shown.pixels == previous.pixels;
      },
      kAnswerLimit, milliseconds(200));
  ASSERT_TRUE(settled) << "the message page never showed, or never stood still\n" << desk->QvrLog();
  auto ink = [](uint32_t rgb) {
    return qvrtest::Channel(rgb, 0) + qvrtest::Channel(rgb, 1) + qvrtest::Channel(rgb, 2) < 300;
  };
  int inside = 0, below = 0, rightmost = -1;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (!ink(shown.At(x, y))) continue;
      if (y < label.height) {
        ++inside;
        rightmost = std::max(rightmost, x);
      } else {
        ++below;
      }
    }
  }
  ASSERT_GT(inside, 40) << "the message page's label does not show\n" << desk->QvrLog();
  EXPECT_EQ(below, 0) << "the label runs below its control";
  // The whole text on its line: it reaches across most of the control.
  EXPECT_GT(rightmost, label.width * 3 / 4);
}

// Once it hears the mouse, writes ready.txt into the game's folder; at the
// player's first click on the game then (a press of the game's button
// reaches it as event -65535 into the record at 16, code at 20), asks for a
// name starting from "Nanashi" and quits, without asking, only when the
// dialog said OK with "Mio".
const std::string kNameEntryScript = R"(
  .globals 256
  .string 32 "Nanashi"
  .string 64 "Mio"
  .string 96 "................................................................"
  .string 176 "ready.txt"
  .string 192 "ready"
  native 68 0
  popto G8
  push G8
  push 0        ; priority
  push 0        ; the whole screen
  push 2        ; the mouse
  native 144 16
  push 176
  push 192
  native 567 8
click:
  push 16
  native 71 4
  jz @click
  eq G20 -65535
  jz @click
  push 32
  native 151 4
wait:
  native 65 0
  native 152 0
  popto G0
  eq G0 1
  jz @wait
  push 96
  native 153 4
  push 96
  push 64
  native 19 8
  popto G4
  eq G4 0
  jz @wait
)" + std::string(qvrtest::kQuitWithoutAsking);

struct NameEntryCase {
  const char* name;
  bool full_screen;
  bool window_manager;
  int depth;
};

class DesktopNameEntry : public ::testing::TestWithParam<NameEntryCase> {};

// The player clicks into the field, replaces the name and presses Enter; in
// the window, and over full screen (switched to by Alt+Enter), where the
// input method is closed but the keys still type.
TEST_P(DesktopNameEntry, ANameTypedIntoTheDialogReachesTheScript) {
  const NameEntryCase& c = GetParam();
  SKIP_WITHOUT_DESKTOP(c.window_manager);
  qvrtest::TempDir dir;
  // The left button is the game's first button, which the script hears.
  WriteDialogGame(dir, kNameEntryScript, {{"CONFIG/type", "0"}},
                  {{"KEYCUSTOMIZE/key00/name", "decide"}, {"KEYCUSTOMIZE/key00/mouse1", "1"}});
  DesktopOptions options;
  options.window_manager = c.window_manager;
  options.depth = c.depth;
  std::string game;
  auto desk = StartGame(dir, options, {}, &game);
  ASSERT_NE(desk, nullptr) << qvrtest::NotedEnvironmentFailures();
  ScreenRect game_at;
  ASSERT_TRUE(desk->WindowGeometry(game, game_at));
  if (c.full_screen) {
    ASSERT_TRUE(desk->GiveKeys(game)) << "the game's window never had the keys\n" << desk->Describe();
    ASSERT_TRUE(desk->Key("alt+Return"));
    ASSERT_TRUE(desk->WaitFor(
        [&] {
          return desk->WindowGeometry(game, game_at) && game_at.x == 0 && game_at.y == 0 &&
                 game_at.width == options.width && game_at.height == options.height;
        },
        kAnswerLimit))
        << "the game does not fill the screen\n"
        << desk->QvrLog();
  }
  ASSERT_TRUE(
      desk->WaitFor([&] { return !qvrtest::TempDir::ReadFile(dir.Join("game/ready.txt")).empty(); }, kStartLimit))
      << "the script never listened to the mouse\n"
      << desk->QvrLog();
  ASSERT_TRUE(desk->MoveTo(game_at.x + game_at.width / 2, game_at.y + game_at.height / 2));
  ASSERT_TRUE(desk->Click());
  const std::string dialog = desk->WaitForWindow("名前を入力してください", kStartLimit);
  ASSERT_FALSE(dialog.empty()) << desk->QvrLog();
  // The dialog takes the keys as it appears, but the focus reaches it a
  // moment after the window shows: keys typed before then go to the game.
  ASSERT_TRUE(desk->WaitForKeys(dialog)) << "the dialog never had the keys\n" << desk->Describe();
  ScreenRect at;
  ASSERT_TRUE(desk->WindowGeometry(dialog, at));
  const pf::DialogTemplate* t = pf::FindDialogTemplate(203);
  ASSERT_NE(t, nullptr);
  pf::RECT field{};
  for (const pf::ControlTemplate& control : t->controls)
    if (control.id == 1140) field = pf::DialogUnitsToPixels(control.dlu);
  ASSERT_TRUE(desk->MoveTo(at.x + (field.left + field.right) / 2, at.y + (field.top + field.bottom) / 2));
  ASSERT_TRUE(desk->Click());
  // The start text goes, a key at a time.
  ASSERT_TRUE(desk->Key("End"));
  ASSERT_TRUE(desk->Xdotool({"key", "--repeat", "7", "BackSpace"}));
  ASSERT_TRUE(desk->Type("Mio"));
  ASSERT_TRUE(desk->Key("Return"));
  // The script quits only once the dialog said OK with that name.
  desk->WaitFor([&] { return !desk->QvrRunning(); }, kAnswerLimit);
  EXPECT_FALSE(desk->QvrRunning()) << desk->QvrLog();
  EXPECT_NE(desk->QvrLog().find("dialog 203 \"名前を入力してください\" -> 1"), std::string::npos) << desk->QvrLog();
}

INSTANTIATE_TEST_SUITE_P(Screens, DesktopNameEntry,
                         ::testing::Values(NameEntryCase{"window", false, false, 24},
                                           NameEntryCase{"full_screen", true, false, 24},
                                           NameEntryCase{"full_screen_window_manager_16", true, true, 16}),
                         [](const ::testing::TestParamInfo<NameEntryCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
