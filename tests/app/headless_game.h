// Small games written into a temporary folder and played by the real qvr,
// headless: a settings file, archives of compiled scripts (and whatever else
// a test puts beside them), and one run whose status, output and frame dumps
// the test then reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace qvrtest {

// An instance name of its own for every run: runs of parallel test shards
// must not find each other's instance.
std::string UniqueInstanceName(const std::string& prefix);

// The settings every small game starts from: a 320 x 240 window the size of
// its logical screen (a first run with no player's setup.xml takes the
// logical size), compiled scripts in script.int mounted as "qns", and the
// start script "start". `extra` follows, so a later key can add to these.
XmlKeys SmallGameKeys(const std::string& title, const XmlKeys& extra = {});

// The save folder a small game names for itself ({"FOLDER/save",
// kSmallGameSaveFolder}): a folder below qvr's root of save folders, which
// lies in the data folder ($XDG_DATA_HOME) of the run.
inline constexpr char kSmallGameSaveFolder[] = "%USERPROFILE%\\save";
// Where that folder lies below the test's folder: for a headless run here
// (HOME dir/home, no $XDG_DATA_HOME), and for a desktop run given
// XDG_DATA_HOME dir/data (DesktopDataHome).
inline constexpr char kHeadlessSaveFolder[] = "home/.local/share/qvr/saves/save";
inline constexpr char kDesktopSaveFolder[] = "data/qvr/saves/save";
inline std::pair<std::string, std::string> DesktopDataHome(const TempDir& dir) {
  return {"XDG_DATA_HOME", dir.Join("data")};
}

// Two 256-pixel tiles cover the 320 x 240 screen, and the clock moves one
// frame's time per frame, so every stage of an effect shows whatever the
// machine's load.
XmlKeys TiledScreenKeys();

// The end of a self-ending start script: quit at once (native 9 with 0 does
// not ask), then idle while the quit travels to the window.
inline constexpr const char* kQuitWithoutAsking = R"(
  push 0
  native 9 4
idle:
  native 65 0
  jmp @idle
)";

// Archive entries taken as they are, not assembled.
using RawFiles = std::map<std::string, std::vector<uint8_t>>;

// Assembles each script (by entry name), adds the raw entries, and writes the
// archive to `path`. A script that does not assemble fails the test.
void WriteScriptArchive(const std::string& path, const std::map<std::string, std::string>& scripts,
                        const RawFiles& raw = {});

// Writes dir/game/startup.xml from `keys` and dir/game/script.int from the
// scripts and raw entries, and makes the folders a run writes into
// (dir/home, dir/frames).
void WriteSmallGame(const TempDir& dir, const XmlKeys& keys, const std::map<std::string, std::string>& scripts,
                    const RawFiles& raw = {});

struct HeadlessRun {
  int status = -1;                  // a wait status
  std::string log;                  // stdout and stderr
  std::vector<std::string> frames;  // the dumped frames' paths, in order
};

// The run's output and dumped frames, with the wait status `status`.
HeadlessRun CollectRun(const TempDir& dir, int status);

// Runs qvr (the build's own, or the program at `binary`, say a copy away
// from the build tree) in dir/game with HOME dir/home (and its default
// configuration and data folders below it), the environment words
// `env`, every frame dumped to dir/frames when `dump_frames`, and its output
// going to dir/log.txt. A run that does not end itself is asked to stop
// after `timeout_seconds` (the timeout then exits with its own status, 124)
// and killed 5 s later.
HeadlessRun RunHeadlessQvr(const TempDir& dir, const std::string& env, int timeout_seconds = 60,
                           bool dump_frames = true, const std::string& binary = "");

// The same start of the build's qvr, as a child that the test steers itself
// (a signal, a wait for a line of its log): none of the test's own QVR_ and
// XDG_ settings, every message box answered `msgbox_answer`, and every frame
// dumped to dir/frames when `dump_frames`. CollectRun reads what it left.
ChildOptions HeadlessChildOptions(const TempDir& dir, const std::string& msgbox_answer, bool dump_frames = true);

// Whether the run ended by a normal exit with status 0: the low seven bits
// of a wait status are the signal, the next byte the exit code.
::testing::AssertionResult ExitedCleanly(const HeadlessRun& run);

// A start script that appends a line to a file outside the game folder
// every frame, which is refused and told on the console: a line of the log
// per frame shows that the game plays.
inline constexpr const char* kTalkativeStartScript = R"(
  .globals 256
  .string 32 "../outside.txt"
  .string 64 "a line"
top:
  push 32
  push 64
  native 567 8
  native 65 0
  jmp @top
)";
inline constexpr char kTalkativeFrameLine[] = "qvr: script file \"../outside.txt\" refused";

}  // namespace qvrtest
