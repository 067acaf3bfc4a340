// The real qvr program run headless on tiny games made here: a settings file
// and an archive of compiled scripts. Some games only wait, or have no start
// script that runs; the window server asks to close them after a number of
// game frames, and the close is answered "yes". The others end themselves
// through the quit native, and only on the path where what they waited for
// has arrived with the expected values: every question is answered "no"
// there, so nothing but the script's own quit, which does not ask, leaves
// with 0 (the timeout's stop signal ends the run with the timeout's status).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "authoring/archive_writer.h"
#include "authoring/wav_writer.h"
#include "tests/app/headless_game.h"
#include "tests/support/bmp_psd_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/qns_assemble_checked.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

using RunResult = qvrtest::HeadlessRun;
using qvrtest::kQuitWithoutAsking;
using qvrtest::RawFiles;

// Writes the game folder (startup.xml with `extra_keys` after the small
// game's settings, script.int with the scripts by entry name and the raw
// files) and the folders the run writes into.
void WriteGame(const qvrtest::TempDir& dir, const std::map<std::string, std::string>& scripts,
               const qvrtest::XmlKeys& extra_keys, const RawFiles& raw = {}) {
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("run test", extra_keys), scripts, raw);
}

RunResult Collect(const qvrtest::TempDir& dir, int status) { return qvrtest::CollectRun(dir, status); }

// Writes the game, runs qvr in it with the environment `env` and keeps what
// came out; a run that does not end itself is stopped after 30 s.
RunResult RunGame(const qvrtest::TempDir& dir, const std::map<std::string, std::string>& scripts,
                  const qvrtest::XmlKeys& extra_keys, const std::string& env, const RawFiles& raw = {}) {
  WriteGame(dir, scripts, extra_keys, raw);
  return qvrtest::RunHeadlessQvr(dir, env, 30);
}

void ExpectCleanExit(const RunResult& run) { EXPECT_TRUE(qvrtest::ExitedCleanly(run)); }

// A run that ended through the script's quit: clean, and the player was
// never asked (a close request would have been answered "no" and logged).
void ExpectEndedByTheScript(const RunResult& run) {
  ExpectCleanExit(run);
  EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
}

constexpr const char* kSelfQuitEnv = "QVR_MSGBOX_ANSWER=no";

constexpr const char* kIdleStartScript = R"(
  .string 32 "CHILD"
  push 0        ; a plain task
  push 0        ; under the root
  push 32       ; named CHILD
  native 66 12
  popto G4
top:
  native 65 0
  jmp @top
)";

TEST(QvrRun, HeadlessGamePresentsFramesAndQuitsCleanly) {
  qvrtest::TempDir dir;
  const RunResult run =
      RunGame(dir, {{"START.QNS", kIdleStartScript}}, {}, "QVR_QUIT_AFTER_FRAMES=2 QVR_FRAME_EVERY=1");
  ExpectCleanExit(run);
  // The window server's end is a close request, answered "yes" headless.
  EXPECT_NE(run.log.find("message box"), std::string::npos) << run.log;
  EXPECT_GE(int(run.frames.size()), 2);
}

// Started where no display can be opened, and not asked to run headless,
// the game runs without one and says so, rather than going on unseen. (The
// player's settings spare it the first start's question, which nobody would
// answer.)
TEST(QvrRun, WithoutADisplayTheGameSaysItRunsWithoutOne) {
  qvrtest::TempDir dir;
  dir.WriteFile(std::string(qvrtest::kHeadlessSaveFolder) + "/setup.xml",
                qvrtest::SettingsXml({{"WINDOW/fullscreen", "0"}, {"WINDOW/setmode", "1"}}));
  const RunResult run =
      RunGame(dir, {{"START.QNS", kQuitWithoutAsking}}, {{"FOLDER/save", qvrtest::kSmallGameSaveFolder}},
              std::string(kSelfQuitEnv) + " QVR_HEADLESS= SDL_VIDEODRIVER= WAYLAND_DISPLAY= DISPLAY=:65000");
  EXPECT_NE(run.log.find("qvr: no display"), std::string::npos) << run.log;
  // It ends by the script's quit, not by the run's time limit. (Its exit
  // status is not the verdict: with the desktop's sound and bus libraries
  // loaded, a sanitizer build reports their own leftovers at exit.)
  const int code = (run.status >> 8) & 0xFF;
  EXPECT_TRUE(run.status != -1 && (run.status & 0x7F) == 0 && code != 124 && code != 137) << run.log;
  EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
}

// A player's menu choices, through the real window server: full screen from
// the View menu (and, in the second run, back to the window), then Quit from
// the System menu, whose close question is answered "yes". Each run ends by
// that quit alone (nothing else closes it), and the player's settings keep
// the display the player chose last.
TEST(QvrRun, MenuCommandsSwitchTheDisplayAndQuit) {
  struct Case {
    const char* picks;
    const char* kept;
  };
  const Case cases[] = {
      {"1:40008,2:40002", "<fullscreen>1</fullscreen>"},
      {"1:40008,2:40009,3:40002", "<fullscreen>0</fullscreen>"},
  };
  for (const Case& c : cases) {
    qvrtest::TempDir dir;
    const RunResult run = RunGame(dir, {{"START.QNS", kIdleStartScript}}, {},
                                  std::string("QVR_MENU_PICK=") + c.picks + " QVR_MSGBOX_ANSWER=yes");
    ExpectCleanExit(run);
    EXPECT_NE(run.log.find("を終了してよろしいですか？ -> yes"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("is not in the menu"), std::string::npos) << run.log;
    std::string setup;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Join("home"))) {
      if (entry.path().filename() == "setup.xml") setup = qvrtest::TempDir::ReadFile(entry.path().string());
    }
    ASSERT_FALSE(setup.empty()) << run.log;
    EXPECT_NE(setup.find(c.kept), std::string::npos) << c.picks << "\n" << setup;
  }
}

// The settings sheet from the Settings menu: the player turns to the sound
// page, types a music volume and presses OK; the player's settings hold it.
TEST(QvrRun, TheSettingsSheetSavesTheVolumeThePlayerTyped) {
  qvrtest::TempDir dir;
  const RunResult run = RunGame(dir, {{"START.QNS", kIdleStartScript}}, {},
                                "QVR_MENU_PICK=1:40027,2:40002 QVR_MSGBOX_ANSWER=yes "
                                "QVR_DIALOG_ANSWER=1053:12320#1,1078=40,1");
  ExpectCleanExit(run);
  EXPECT_NE(run.log.find("dialog 1053"), std::string::npos) << run.log;
  std::string setup;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Join("home"))) {
    if (entry.path().filename() == "setup.xml") setup = qvrtest::TempDir::ReadFile(entry.path().string());
  }
  ASSERT_FALSE(setup.empty()) << run.log;
  EXPECT_NE(setup.find("<vol_bgm>40</vol_bgm>"), std::string::npos) << setup;
}

// The version dialog's banner opens the game's home page: headless, the
// request is printed and nothing is started; a home page of another scheme
// than the web's and mail's is refused, and a box says why.
TEST(QvrRun, TheVersionDialogsBannerOpensTheWebPage) {
  const struct {
    const char* url;
    std::string told;
  } cases[] = {
      {"https://example.org/maker", "qvr: open \"https://example.org/maker\"\n"},
      {"file:///etc/passwd", "qvr: the home page is not opened: only http, https and mailto addresses are opened\n"},
  };
  for (const auto& c : cases) {
    qvrtest::TempDir dir;
    const std::vector<uint8_t> bmp = qvrtest::WriteBmp(std::vector<uint8_t>(30 * 10 * 3, 0x40), 30, 10, 24);
    dir.WriteFile("game/banner.bmp", std::string(bmp.begin(), bmp.end()));
    const std::string opener =
        dir.WriteFile("bin/xdg-open", "#!/bin/sh\necho \"$*\" >> '" + dir.Join("opened.log") + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const RunResult run =
        RunGame(dir, {{"START.QNS", kIdleStartScript}}, {{"APP/banner", "banner.bmp"}, {"WEB/url", c.url}},
                "QVR_MENU_PICK=1:40041,2:40002 QVR_MSGBOX_ANSWER=yes QVR_DIALOG_ANSWER=9:1004 PATH='" +
                    dir.Join("bin") + ":/usr/bin:/bin'");
    ExpectCleanExit(run);
    EXPECT_NE(run.log.find("dialog 9 \"バージョン情報\" -> 1\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find(c.told), std::string::npos) << run.log;
    EXPECT_FALSE(std::filesystem::exists(dir.Join("opened.log"))) << c.url;
  }
}

// A greyed command cannot be chosen: the save-folder setting of the debug
// menu is not in the normal menu at all, and the run goes on to the quit.
TEST(QvrRun, ACommandOutsideTheMenuIsNotCarriedOut) {
  qvrtest::TempDir dir;
  const RunResult run =
      RunGame(dir, {{"START.QNS", kIdleStartScript}}, {}, "QVR_MENU_PICK=1:40043,2:40002 QVR_MSGBOX_ANSWER=yes");
  ExpectCleanExit(run);
  EXPECT_NE(run.log.find("menu command 40043 is not in the menu or is greyed"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("dialog 139"), std::string::npos) << run.log;
}

// The start script puts a number in the shared variable block, creates a
// script task below itself, loads "child" into it (the qns category turns
// that into CHILD.QNS of the archive) and waits. The child answers with a
// queued event to its parent: code 77, its own id and the number plus one.
// Only that event, from that task, with those words, reaches the quit.
// Event record at G64: sender, code, p1, p2.
const std::string kEventStartScript = std::string(R"(
  .globals 128
  .string 32 "WORKER"
  .string 48 "child"
  set H0 1234   ; the variable block the child shares
  drop
  native 68 0   ; this task
  popto G8
  push 12       ; a script task
  push G8       ; below this one
  push 32
  native 66 12
  popto G4
  push G4
  push 48       ; runs "child"
  push 0        ; from its next update
  native 143 12
wait:
  push 64
  native 71 4
  jz @wait
  eq G64 G4     ; from the child
  jz @wait
  eq G68 77
  jz @wait
  eq G72 G4     ; the id the child knows itself by
  jz @wait
  eq G76 1235   ; what it read from the shared block, plus one
  jz @wait
)") + kQuitWithoutAsking;

constexpr const char* kEventChildScript = R"(
  native 68 0   ; this task
  popto G4
  add H0 1
  popto G8
  native 76 0   ; the parent
  popto G0
  push G0
  push 77
  push G4
  push G8
  native 70 16
  drop
idle:
  native 65 0
  jmp @idle
)";

TEST(QvrRun, StartScriptQuitsOnTheEventOfTheScriptTaskItCreated) {
  qvrtest::TempDir dir;
  const RunResult run = RunGame(dir, {{"START.QNS", kEventStartScript}, {"CHILD.QNS", kEventChildScript}},
                                {{"ETC/heap", "64"}}, kSelfQuitEnv);
  ExpectEndedByTheScript(run);
}

// The start script makes a 20 x 20 button task at the centre of the 320 x 240
// logical screen, reporting to itself. The window server clicks the centre
// of the window at the first presented frame; virtual button 0 is the left
// mouse button by the key settings. Only the button's press of button 0 and
// then its release, both from that button, reach the quit.
const std::string kClickStartScript = std::string(R"(
  .globals 128
  .string 32 "DECIDE"
  native 68 0   ; this task
  popto G8
  push 6        ; a button task
  push G8       ; below this one, which it reports to
  push 32
  native 66 12
  popto G4
  push G4
  push 150      ; x
  push 110      ; y
  push 20       ; width
  push 20       ; height
  push 0        ; priority
  push 0        ; user value
  native 104 28
press:
  push 64
  native 71 4
  jz @press
  eq G68.s s:-65533  ; pressed
  jz @press
  eq G72 G4          ; by this button
  jz @press
  eq G76 0           ; virtual button 0
  jz @press
release:
  push 64
  native 71 4
  jz @release
  eq G68.s s:-65532  ; released
  jz @release
  eq G72 G4
  jz @release
  eq G76 0
  jz @release
)") + kQuitWithoutAsking;

TEST(QvrRun, SyntheticClickReachesAButtonTaskWhoseScriptQuits) {
  qvrtest::TempDir dir;
  const qvrtest::XmlKeys left_button = {{"KEYCUSTOMIZE/key00/name", "decide"}, {"KEYCUSTOMIZE/key00/mouse1", "1"}};
  const RunResult run =
      RunGame(dir, {{"START.QNS", kClickStartScript}}, left_button, std::string(kSelfQuitEnv) + " QVR_CLICK_EVERY=1");
  ExpectEndedByTheScript(run);
}

// The start script formats a line with the run-time library natives (grouped
// digits, appending, an expansion of its own variables, a dictionary and a
// rounding), writes it to a file in the game folder and quits; a file name
// that climbs out of the game folder is refused on the way.
const std::string kLibraryStartScript = std::string(R"(
  .globals 1024
  .string 100 "report.txt"
  .string 140 "w"
  .string 160 "..\\escape.txt"
  .string 200 " items"
  .string 240 "|k=%d[G28]|r=%d[G32]"
  .string 300 "k"
  push 400
  push 1234567
  push 1
  native 37 12    ; +1,234,567
  push 400
  push 200
  native 15 8
  drop
  native 515 0    ; a dictionary
  popto G24
  push G24
  push 300
  push 9
  native 517 12
  push G24
  push 300
  native 518 8
  popto G28
  push f:2.5
  native 319 4    ; rounds to 3
  popto G32
  push 400
  push 240
  native 16 8
  drop
  push 400
  native 17 4
  popto G12
  push 160        ; refused: outside the game folder
  push 140
  native 29 8
  popto G36
  push 100
  push 140
  native 29 8
  popto G20
  push 400
  push 1
  push G12
  push G20
  native 31 16
  popto G40
  push G20
  native 32 4
  eq G36 0
  jz @stay
  eq G40 G12
  jz @stay
)") + kQuitWithoutAsking + R"(
stay:
  native 65 0
  jmp @stay
)";

TEST(QvrRun, ScriptFormatsTextsAndWritesThemToAFileInTheGameFolder) {
  qvrtest::TempDir dir;
  const RunResult run = RunGame(dir, {{"START.QNS", kLibraryStartScript}}, {}, kSelfQuitEnv);
  ExpectEndedByTheScript(run);
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("game/report.txt")), "+1,234,567 items|k=9|r=3");
  EXPECT_FALSE(std::filesystem::exists(dir.Join("escape.txt")));
  EXPECT_NE(run.log.find("refused"), std::string::npos) << run.log;
}

// A start script that loads a grouped table from the game folder, reads a
// member's three values and writes them to a file; it quits only when the
// member was found.
const std::string kTableStartScript = std::string(R"(
  .globals 1024
  .string 100 "data\\groups.txt"
  .string 140 "BigTree"
  .string 160 "values.bin"
  .string 180 "w"
  push 100
  native 594 4
  popto G4
  push G4
  push 140
  push 200
  push 204
  push 208
  native 597 20
  popto G8
  push 160
  push 180
  native 29 8
  popto G12
  push 200
  push 4
  push 3
  push G12
  native 31 16
  popto G16
  push G12
  native 32 4
  eq G8 1
  jz @stay
  eq G16 12
  jz @stay
)") + kQuitWithoutAsking + R"(
stay:
  native 65 0
  jmp @stay
)";

TEST(QvrRun, ScriptReadsAGroupedTableAndWritesTheValuesItFound) {
  qvrtest::TempDir dir;
  dir.WriteFile("game/data/groups.txt", "// backgrounds\nsky\n#Forest(80, 0x5A, -1)\n big tree \n");
  const RunResult run = RunGame(dir, {{"START.QNS", kTableStartScript}}, {}, kSelfQuitEnv);
  ExpectEndedByTheScript(run);
  const std::string values = qvrtest::TempDir::ReadFile(dir.Join("game/values.bin"));
  ASSERT_EQ(values.size(), 12u);
  int32_t v[3];
  std::memcpy(v, values.data(), sizeof v);
  EXPECT_EQ(v[0], 80);
  EXPECT_EQ(v[1], 90);
  EXPECT_EQ(v[2], -1);
}

// A close answered "yes" ends the program, whatever became of the start
// script: one that is missing, refused or stopped by a fault leaves the
// window empty, and the author reads on standard error which file it was and
// why; one that could not be loaded is told in the player's box as well. The
// close comes after a number of game frames: a still screen presents
// nothing, and the count goes on all the same.
TEST(QvrRun, ConfirmedCloseEndsEveryGameAndAStartScriptThatCannotRunIsTold) {
  qvrauthor::QnsBuilder bad_sizes;
  bad_sizes.Assemble("eos");
  bad_sizes.OverrideHeaderWord(48, 0xFFFFFFFFu);  // the unpacked size
  struct Case {
    const char* name;
    std::map<std::string, std::string> scripts;
    RawFiles raw;
    std::string told;  // the line on standard error, "" for none
  };
  const Case cases[] = {
      {"a start script that waits", {{"START.QNS", kIdleStartScript}}, {}, ""},
      {"no start script",
       {{"OTHER.QNS", kIdleStartScript}},
       {},
       "qvr: script task \"START SCRIPT\": script \"script.int/start.qns\" not loaded: "
       "script file not found or empty\n"},
      {"a file that is no compiled script",
       {},
       {{"START.QNS", std::vector<uint8_t>(64, 'X')}},
       "qvr: script task \"START SCRIPT\": script \"script.int/start.qns\" not loaded: "
       "not a compiled script (wrong magic)\n"},
      {"sizes out of range",
       {},
       {{"START.QNS", bad_sizes.File()}},
       "qvr: script task \"START SCRIPT\": script \"script.int/start.qns\" not loaded: "
       "script header sizes out of range\n"},
      {"a fault",
       {{"START.QNS", "eos\neos\nop 255"}},
       {},
       "qvr: script task \"START SCRIPT\": script \"start.qns\" stopped at code offset 2 (0x2): "
       "an opcode that does not exist\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvrtest::TempDir dir;
    const RunResult run = RunGame(dir, c.scripts, {}, "QVR_QUIT_AFTER_FRAMES=60 QVR_MSGBOX_ANSWER=yes", c.raw);
    ExpectCleanExit(run);
    EXPECT_NE(run.log.find("を終了してよろしいですか？ -> yes"), std::string::npos) << run.log;
    if (c.told.empty()) {
      EXPECT_EQ(run.log.find("script task"), std::string::npos) << run.log;
    } else {
      EXPECT_NE(run.log.find(c.told), std::string::npos) << run.log;
    }
    // The box repeats the line's words; a script that ran and then stopped
    // has shown its own doing.
    const bool not_loaded = c.told.find(" not loaded: ") != std::string::npos;
    const std::string box =
        "qvr: message box \"起動エラー\": " + (c.told.empty() ? "" : c.told.substr(5, c.told.size() - 6)) + " -> ok";
    EXPECT_EQ(run.log.find(box) != std::string::npos, not_loaded) << run.log;
    EXPECT_EQ(run.log.find("起動エラー") != std::string::npos, not_loaded) << run.log;
  }
}

// The polite ends of a Linux program (kill, Ctrl+C, a logout's SIGHUP) end a
// running game as a confirmed close does, without the question: every
// question would be answered "no" here.
TEST(QvrRun, TerminationSignalEndsTheRunCleanlyWithoutAsking) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    qvrtest::TempDir dir;
    WriteGame(dir, {{"START.QNS", kIdleStartScript}}, {});
    qvrtest::ChildProcess qvr;
    std::string error;
    ASSERT_TRUE(qvr.Start(qvrtest::HeadlessChildOptions(dir, "no"), &error)) << error;
    // The game runs once its first frame is out.
    const std::filesystem::path first = dir.Join("frames") + "/frame_000001.bmp";
    for (int i = 0; i < 3000 && !std::filesystem::exists(first) && qvr.Running(); ++i) usleep(10000);
    EXPECT_TRUE(std::filesystem::exists(first));
    // A generous bound: the end takes a few frames' time. A run still going
    // then is killed, which the status shows.
    qvr.Stop(signal_number, 10000);
    int status = -1;
    qvr.Running(&status);
    const RunResult run = Collect(dir, status);
    ExpectCleanExit(run);
    EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
  }
}

// A start script that loops without ever yielding holds the engine for as
// long as its slice runs. It asks to close the window first (native 9 with 1
// posts the close, which asks), and the close answered "yes" still ends the
// program: the quit stops the slice before it waits for the engine. The
// author is told which script was stopped.
//
// The script never yields, so a run that ends by itself with that stop has
// not waited for a yield: that is what the player's "it ends at once" rests
// on, and the machine's tests hold how soon a raised stop ends a slice. The
// wall clock is no measure here: the same end takes a frame or two on a quiet
// machine and many seconds of start-up, teardown and leak check in the
// sanitizer build on busy cores. Its bound is the headless runs' own and
// only says that a run that never ends fails.
TEST(QvrRun, ConfirmedCloseEndsAStartScriptThatNeverYields) {
  qvrtest::TempDir dir;
  constexpr const char* kRunaway = R"(
  push 1
  native 9 4
  drop
top:
  addset G0 1
  jmp @top
)";
  WriteGame(dir, {{"START.QNS", kRunaway}}, {});
  qvrtest::ChildProcess qvr;
  std::string error;
  ASSERT_TRUE(qvr.Start(qvrtest::HeadlessChildOptions(dir, "yes", false), &error)) << error;
  constexpr int kRunLimitSteps = 60 * 100;  // 60 s in steps of 10 ms
  for (int i = 0; i < kRunLimitSteps && qvr.Running(); ++i) usleep(10000);
  // A run still going after the bound is killed, which the status shows.
  qvr.Stop(SIGKILL);
  int status = -1;
  qvr.Running(&status);
  const RunResult run = Collect(dir, status);
  ExpectCleanExit(run);
  EXPECT_NE(run.log.find("を終了してよろしいですか？ -> yes"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("qvr: script task \"START SCRIPT\": script \"start.qns\" stopped at code offset"),
            std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("the program closed while the script ran without yielding"), std::string::npos) << run.log;
}

// A start script that loads the music, sets its volume from the settings
// and reads back what the channel holds, asks whether the heroine's voice
// may play and at what volume, and writes the five answers to a file.
const std::string kSoundSettingsStartScript = std::string(R"(
  .globals 1024
  .string 100 "bgm01"
  .string 120 "v_001"
  .string 160 "values.bin"
  .string 180 "w"
  push 0
  push 0
  push 100
  push 1
  native 155 16
  popto G200
  push 100
  native 605 4
  popto G204
  push 0
  push G204
  native 161 8
  push 0
  native 162 4
  popto G208
  push 120
  native 606 4
  popto G212
  push 120
  native 605 4
  popto G216
  push 160
  push 180
  native 29 8
  popto G12
  push 200
  push 4
  push 5
  push G12
  native 31 16
  popto G16
  push G12
  native 32 4
)") + kQuitWithoutAsking;

struct SoundSettingsRun {
  RunResult run;
  std::vector<int32_t> values;  // the five answers, empty when not written
};

// The game of kSoundSettingsStartScript, with the player's setup.xml giving
// master 50, music 60, voices 80 and the heroine's voice switched off.
SoundSettingsRun RunSoundSettingsGame(const std::string& env) {
  qvrtest::TempDir dir;
  dir.WriteFile(
      std::string(qvrtest::kHeadlessSaveFolder) + "/setup.xml",
      qvrtest::SettingsXml(
          {{"VOICE/vol_master", "50"}, {"VOICE/vol_bgm", "60"}, {"VOICE/vol_voice", "80"}, {"VOICE/play01", "0"}}));
  qvrauthor::WavLayout layout;
  layout.channels = 1;
  layout.rate = 22050;
  qvrauthor::ArchiveWriter sounds;
  sounds.Add("BGM01.WAV", qvrauthor::WriteWav(layout, qvrauthor::IndexPcm16(22050, 1)));
  std::filesystem::create_directories(dir.Join("game"));
  sounds.WriteTo(dir.Join("game/sound.int"));
  SoundSettingsRun result;
  result.run = RunGame(dir, {{"START.QNS", kSoundSettingsStartScript}},
                       {{"FOLDER/save", qvrtest::kSmallGameSaveFolder},
                        {"INT/int01/int", "sound.int"},
                        {"INT/int01/ext", "wav"},
                        {"INT/int01/name", "sound"},
                        {"SOUNDGROUP/group00/type", "bgm"},
                        {"SOUNDGROUP/group00/id", "0"},
                        {"SOUNDGROUP/group00/min", "0"},
                        {"SOUNDGROUP/group00/max", "1"},
                        {"SOUNDGROUP/group01/type", "voice"},
                        {"SOUNDGROUP/group01/id", "1"},
                        {"SOUNDGROUP/group01/min", "1"},
                        {"SOUNDGROUP/group01/max", "2"},
                        {"VOICE/v00/voice", "music"},
                        {"VOICE/v00/head", "bgm"},
                        {"VOICE/v00/group", "0"},
                        {"VOICE/v00/int", "sound"},
                        {"VOICE/v01/voice", "heroine"},
                        {"VOICE/v01/head", "v_"},
                        {"VOICE/v01/group", "1"},
                        {"VOICE/v01/int", "sound"}},
                       std::string(kSelfQuitEnv) + " " + env);
  const std::string values = qvrtest::TempDir::ReadFile(dir.Join("game/values.bin"));
  if (values.size() == 5 * sizeof(int32_t)) {
    result.values.resize(5);
    std::memcpy(result.values.data(), values.data(), values.size());
  }
  return result;
}

TEST(QvrRun, ThePlayersVolumesAndVoiceSwitchesReachTheChannels) {
  const SoundSettingsRun r = RunSoundSettingsGame("");
  ExpectEndedByTheScript(r.run);
  // Loaded; music 60 of master 50 is 30, which the channel holds; the
  // heroine is silenced; voices 80 of master 50 is 40.
  EXPECT_EQ(r.values, (std::vector<int32_t>{1, 30, 30, 0, 40})) << r.run.log;
}

TEST(QvrRun, WithoutASoundDeviceTheGameRunsSilent) {
  const SoundSettingsRun r = RunSoundSettingsGame("QVR_AUDIO=none");
  ExpectEndedByTheScript(r.run);
  // Nothing loads and the channel holds nothing; the settings still answer.
  EXPECT_EQ(r.values, (std::vector<int32_t>{0, 30, 0, 0, 40})) << r.run.log;
}

// A start script that plays a two-player game of mahjong through the
// natives: it polls, rolls the dice, discards for every seat what the
// computer player's choice says, takes player 0's wins, and at the game's
// end (20060) writes both players' points, the deposits left on the table
// and the polls it made to a file. It quits only after the file is written.
const std::string kMahjongStartScript = std::string(R"(
  .globals 1024
  .string 100 "mahjong.bin"
  .string 140 "w"
  native 470 0
  popto G4
  push 2
  popto G300
  push G4
  push 2          ; players
  push 1          ; round limit
  push 0          ; first dealer
  push 1          ; red fives
  push 2
  push 1
  push 300        ; character type of player 1
  push 320        ; starting points: none given
  native 472 36
loop:
  add G20 1
  popto G20
  gt G20 400000
  jnz @stay
  push G4
  native 473 4
  popto G8
  eq G8 20060
  jnz @over
  eq G8 10004
  jz @not_dice
  push G4
  push 3
  push 4
  native 483 12
  jmp @loop
not_dice:
  eq G8 20043
  jz @not_discard
  push G4
  push G4
  native 476 4
  native 493 8
  popto G12
  push G4
  push G12
  native 474 8
  jmp @loop
not_discard:
  eq G8 20020
  jz @not_own_turn
  push G4
  native 476 4
  popto G12
  ne G12 0
  jnz @loop
  push G4
  push 0x20000000
  native 485 8
  popto G12
  eq G12 0
  jnz @loop
  push G4
  push 0
  native 488 8
  jmp @loop
not_own_turn:
  eq G8 20021
  jz @loop
  push G4
  push 0x10000000
  native 485 8
  popto G12
  eq G12 0
  jnz @loop
  push G4
  push 0
  native 488 8
  jmp @loop
over:
  push G4
  push 0
  native 495 8
  popto G200
  push G4
  push 1
  native 495 8
  popto G204
  push G4
  native 500 4
  popto G208
  push G20
  popto G212
  push 100
  push 140
  native 29 8
  popto G24
  push 200
  push 4
  push 4
  push G24
  native 31 16
  popto G28
  push G24
  native 32 4
  push G4
  native 471 4
  eq G28 16
  jz @stay
)") + kQuitWithoutAsking + R"(
stay:
  native 65 0
  jmp @stay
)";

TEST(QvrRun, ScriptPlaysATwoPlayerMahjongGameToItsEndAndWritesTheScore) {
  qvrtest::TempDir dir;
  const RunResult run = RunGame(dir, {{"START.QNS", kMahjongStartScript}}, {}, kSelfQuitEnv);
  ExpectEndedByTheScript(run);
  const std::string written = qvrtest::TempDir::ReadFile(dir.Join("game/mahjong.bin"));
  ASSERT_EQ(written.size(), 16u) << run.log;
  int32_t v[4];
  std::memcpy(v, written.data(), sizeof v);
  const int32_t points0 = v[0], points1 = v[1], deposits = v[2], polls = v[3];
  // Nothing is made or lost: points and deposits add up to the start.
  EXPECT_EQ(int64_t{points0} + points1 + int64_t{deposits} * 1000, 50000) << points0 << " " << points1;
  // Two players play on until one of them has less than 1 point.
  EXPECT_LT(std::min(points0, points1), 1);
  EXPECT_GT(polls, 100);
}

// A start script that asks the wallpaper task (type 43) to save a copy of a
// game picture and offer it as the wallpaper (native 600), waits a frame at a
// time until the worker is done (native 601), and quits only then.
const std::string kWallpaperStartScript = std::string(R"(
  .globals 256
  .string 32 "WALLPAPER"
  .string 100 "wall\\pic01.bmp"
  push 43
  push 0
  push 32
  native 66 12
  popto G4
  eq G4 0
  jnz @stay
  push G4
  push 100
  native 600 8
wait:
  native 65 0
  push G4
  native 601 4
  popto G8
  eq G8 1
  jz @wait
)") + kQuitWithoutAsking + R"(
stay:
  native 65 0
  jmp @stay
)";

// The desktop's settings tool stands in the run's PATH and logs what it was
// told; the player's answers to the save dialog and dialog 212 come from
// QVR_DIALOG_ANSWER, where "@" stands for the test's folder.
struct WallpaperRun {
  qvrtest::TempDir dir;
  std::string picture;
  RunResult run;

  explicit WallpaperRun(std::string dialog_answers) {
    const std::vector<uint8_t> bmp = qvrtest::WriteBmp(std::vector<uint8_t>(4 * 6 * 2, 0x5A), 6, 2, 24);
    picture.assign(bmp.begin(), bmp.end());
    dir.WriteFile("game/wall/pic01.bmp", picture);
    std::filesystem::create_directories(dir.Join("chosen"));
    const std::string tool =
        dir.WriteFile("bin/gsettings", "#!/bin/sh\necho \"$*\" >> '" + dir.Join("tools.log") + "'\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    for (size_t at = dialog_answers.find('@'); at != std::string::npos; at = dialog_answers.find('@', at)) {
      dialog_answers.replace(at, 1, dir.path());
    }
    run = RunGame(dir, {{"START.QNS", kWallpaperStartScript}}, {},
                  std::string(kSelfQuitEnv) + " XDG_CURRENT_DESKTOP=GNOME PATH='" + dir.Join("bin") +
                      ":/usr/bin:/bin' QVR_DIALOG_ANSWER='" + dialog_answers + "'");
  }
  std::string ToolsLog() const {
    return std::filesystem::exists(dir.Join("tools.log")) ? qvrtest::TempDir::ReadFile(dir.Join("tools.log")) : "";
  }
  std::string PlayersSettings() const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Join("home"))) {
      if (entry.path().filename() == "setup.xml") return qvrtest::TempDir::ReadFile(entry.path().string());
    }
    return "";
  }
};

// The player names a file and chooses "並べて表示する": the file holds the
// game picture's bytes, the desktop shows it tiled, and the player's
// settings remember the folder for the next time.
TEST(QvrRun, WallpaperIsSavedWhereThePlayerChoseAndSetTiled) {
  WallpaperRun w("30002:102=@/chosen/wall.bmp,1;212:1171,1");
  ExpectEndedByTheScript(w.run);
  EXPECT_EQ(qvrtest::TempDir::ReadFile(w.dir.Join("chosen/wall.bmp")), w.picture);
  EXPECT_NE(w.run.log.find("dialog 212 \"壁紙の変更\" -> 1"), std::string::npos) << w.run.log;
  const std::string log = w.ToolsLog();
  EXPECT_NE(log.find("set org.gnome.desktop.background picture-options wallpaper"), std::string::npos) << log;
  EXPECT_NE(log.find("set org.gnome.desktop.background picture-uri file://" + w.dir.Join("chosen/wall.bmp")),
            std::string::npos)
      << log;
  const std::string setup = w.PlayersSettings();
  EXPECT_NE(setup.find("<picture>" + w.dir.Join("chosen") + "</picture>"), std::string::npos) << setup;
}

// Cancelling the save dialog writes nothing and offers no wallpaper; the
// script still hears that the work is done.
TEST(QvrRun, CancelledWallpaperSaveWritesNothing) {
  WallpaperRun w("30002:102=@/chosen/wall.bmp,escape");
  ExpectEndedByTheScript(w.run);
  EXPECT_TRUE(std::filesystem::is_empty(w.dir.Join("chosen")));
  EXPECT_EQ(w.run.log.find("dialog 212"), std::string::npos) << w.run.log;
  EXPECT_EQ(w.ToolsLog(), "");
}

}  // namespace

namespace {

// Words of a file a run wrote (empty when it is missing or of another size).
std::vector<int32_t> ReadWords(const std::string& path, size_t count) {
  const std::string bytes = qvrtest::TempDir::ReadFile(path);
  if (bytes.size() != count * sizeof(int32_t)) return {};
  std::vector<int32_t> words(count);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

// A start script that reaches the desktop and the program: a number passed
// through native 6 numbers two lines appended to a file, the desktop's
// opener gets a web page (and refuses a program), a message box tells the
// player, and the version, the logical size, the local time and the tick
// counter after five frames are written to a file.
const std::string kDesktopStartScript = std::string(R"(
  .globals 1024
  .string 100 "report.txt"
  .string 140 "line %d[G20]"
  .string 180 "https://example.org/news"
  .string 220 "--flag"
  .string 240 ""
  .string 260 "cmd.exe"
  .string 300 "saved as line %d[G20]"
  .string 340 "values.bin"
  .string 360 "w"
  push 41
  native 6 4
  popto G20
  push 100
  push 140
  native 567 8
  add G20 1
  popto G20
  push 100
  push 140
  native 567 8
  push 180
  push 220
  push 240
  native 629 12
  push 260
  push 220
  push 240
  native 629 12
  push 300
  native 445 4
  push 400
  push 404
  push 408
  push 412
  native 444 16
  push 416
  push 420
  native 8 8
  push 424
  push 428
  push 432
  push 436
  push 440
  push 444
  push 448
  native 11 28
  native 442 0
wait:
  add G24 1
  popto G24
  native 65 0
  lt G24 5
  jnz @wait
  native 443 0
  popto G452
  push 340
  push 360
  native 29 8
  popto G28
  push 400
  push 4
  push 14
  push G28
  native 31 16
  drop
  push G28
  native 32 4
)") + kQuitWithoutAsking;

TEST(QvrRun, ScriptReachesTheDesktopAndReadsTheProgramAndTheClock) {
  qvrtest::TempDir dir;
  dir.WriteFile("game/cmd.exe", "a program's name\n");
  const RunResult run = RunGame(dir, {{"START.QNS", kDesktopStartScript}}, {}, kSelfQuitEnv);
  ExpectCleanExit(run);
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("game/report.txt")), "line 41\r\nline 42\r\n");
  EXPECT_NE(run.log.find("qvr: open \"https://example.org/news\"\n"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("\"cmd.exe\": refused"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("qvr: open \"cmd.exe\""), std::string::npos) << run.log;
  EXPECT_NE(
      run.log.find("qvr: message box \"エラー\": スクリプトから求められたファイルまたはアドレスを開きませんでした。\\n"
                   "プログラムは起動しません。 ->"),
      std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("qvr: message box \"system error\": saved as line 42 ->"), std::string::npos) << run.log;
  const std::vector<int32_t> v = ReadWords(dir.Join("game/values.bin"), 14);
  ASSERT_EQ(v.size(), 14u) << run.log;
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 6), (std::vector<int32_t>{0, 1, 0, 0, 320, 240}));
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  EXPECT_LE(std::abs(v[6] - (local.tm_year + 1900)), 1);  // year
  EXPECT_GE(v[7], 1);                                     // month
  EXPECT_LE(v[7], 12);
  EXPECT_LE(v[10], 23);  // hour
  EXPECT_GE(v[13], 5);   // at least 1 for each of the five frames
}

// The registry across two runs of the game: the first keeps a number and a
// text under the game's key, the second reads them back and writes what it
// read (the number, the text's size and its bytes) to a file.
const std::string kRegistryWriteScript = std::string(R"(
  .globals 1024
  .string 100 "qvr run test"
  .string 140 "count"
  .string 160 "title"
  .string 180 "hello"
  push 100
  push 140
  push 7
  native 194 12
  popto G20
  push 100
  push 160
  push 180
  native 195 12
  popto G24
  eq G20 1
  jz @stay
  eq G24 1
  jz @stay
)") + kQuitWithoutAsking + R"(
stay:
  native 65 0
  jmp @stay
)";

const std::string kRegistryReadScript = std::string(R"(
  .globals 1024
  .string 100 "qvr run test"
  .string 140 "count"
  .string 160 "title"
  .string 340 "values.bin"
  .string 360 "w"
  push 100
  push 140
  native 192 8
  popto G200
  push 100
  push 160
  push 208
  push 8
  native 193 16
  popto G204
  push 340
  push 360
  native 29 8
  popto G28
  push 200
  push 4
  push 4
  push G28
  native 31 16
  drop
  push G28
  native 32 4
)") + kQuitWithoutAsking;

TEST(QvrRun, RegistryValuesOfAGameSurviveARestart) {
  qvrtest::TempDir dir;
  ExpectEndedByTheScript(RunGame(dir, {{"START.QNS", kRegistryWriteScript}}, {}, kSelfQuitEnv));
  const std::string stored = qvrtest::TempDir::ReadFile(dir.Join("home/.config/qvr/registry.xml"));
  EXPECT_NE(stored.find("Software\\qvr run test"), std::string::npos) << stored;
  const RunResult run = RunGame(dir, {{"START.QNS", kRegistryReadScript}}, {}, kSelfQuitEnv);
  ExpectEndedByTheScript(run);
  const std::string values = qvrtest::TempDir::ReadFile(dir.Join("game/values.bin"));
  ASSERT_EQ(values.size(), 16u) << run.log;
  int32_t words[2];
  std::memcpy(words, values.data(), sizeof words);
  EXPECT_EQ(words[0], 7);
  EXPECT_EQ(words[1], 5);
  EXPECT_EQ(values.substr(8, 5), "hello");
}

// An option screen written as a script: it copies the sound block out,
// turns master and music down, copies it back, applies and saves the
// settings, and writes the music's effective volume as the voice look-up
// now gives it.
const std::string kOptionScreenScript = std::string(R"(
  .globals 4096
  .string 40 "bgm01"
  .string 60 "values.bin"
  .string 80 "w"
  push 1000
  push 0
  push 0
  push 0
  native 359 16
  set G3836 40
  drop
  set G3840 50
  drop
  push 1000
  push 0
  push 0
  native 360 12
  native 533 0
  native 361 0
  push 40
  native 605 4
  popto G200
  push 60
  push 80
  native 29 8
  popto G28
  push 200
  push 4
  push 1
  push G28
  native 31 16
  drop
  push G28
  native 32 4
)") + kQuitWithoutAsking;

TEST(QvrRun, AnOptionScreenScriptChangesAndSavesTheVolumes) {
  qvrtest::TempDir dir;
  const std::string save = dir.Join(qvrtest::kHeadlessSaveFolder);
  const RunResult run = RunGame(dir, {{"START.QNS", kOptionScreenScript}},
                                {{"FOLDER/save", qvrtest::kSmallGameSaveFolder},
                                 {"SOUNDGROUP/group00/type", "bgm"},
                                 {"SOUNDGROUP/group00/id", "0"},
                                 {"SOUNDGROUP/group00/min", "0"},
                                 {"SOUNDGROUP/group00/max", "1"},
                                 {"VOICE/v00/voice", "music"},
                                 {"VOICE/v00/head", "bgm"},
                                 {"VOICE/v00/group", "0"}},
                                kSelfQuitEnv);
  ExpectEndedByTheScript(run);
  // Music 50 of master 40.
  EXPECT_EQ(ReadWords(dir.Join("game/values.bin"), 1), std::vector<int32_t>{20}) << run.log;
  const std::string setup = qvrtest::TempDir::ReadFile(save + "/setup.xml");
  EXPECT_NE(setup.find("<vol_master>40</vol_master>"), std::string::npos) << setup;
  EXPECT_NE(setup.find("<vol_bgm>50</vol_bgm>"), std::string::npos) << setup;
}

}  // namespace
