// The demo game as a player on a real desktop starts it: a copy of the game
// the build made, under an instance name of its own (copies running side by
// side must not find each other) and with its data folder, and so its save
// folder and the player's settings, inside the test's folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/desktop_session.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace qvrtest {

// The demo's window title, by which its window is found.
inline constexpr char kDemoTitle[] = "qvr demo";

struct DemoGameCopy {
  std::string game;       // the folder to start qvr in
  std::string save;       // its save folder, where setup.xml goes
  std::string data_home;  // the run's $XDG_DATA_HOME, which holds the save folder
};

// Copies the demo into dir/game with its save folder below qvr's root of
// save folders in the data folder dir/data (StartDemoOnDesktop gives qvr
// that data folder). With
// `player_settings` the player's setup.xml holds them (say
// {"WINDOW/fullscreen", "0"}, {"WINDOW/setmode", "1"} to start in a window
// without the first start's question); without, the run is a first start.
// Fails the test (a fatal failure) when the demo is not what it expects.
DemoGameCopy CopyDemoGame(const TempDir& dir, const XmlKeys& player_settings = {});

// The environment a run of the copy is started with: its data folder, then
// `more`.
std::vector<std::pair<std::string, std::string>> DemoRunEnv(
    const DemoGameCopy& game, const std::vector<std::pair<std::string, std::string>>& more = {});

// The player's settings that start the demo in a window, without asking.
XmlKeys WindowedDemoSettings();

// Whether the window shows the engine's own full screen now: it fills the
// session's screen, and its picture is the 800 x 600 demo scaled to the
// screen's height between black bars, with nothing else. A window manager's
// full screen alone shows the same size while the window still holds its
// smaller picture, and an engine that has not yet taken the switch in may
// still take keys as a window's.
bool ShowsDemoInFullScreen(DesktopSession& session, const std::string& window);

// Starts qvr in `game` on the session's display and waits for the demo's
// window and, when it starts in a window, for its menu bar's titles. The
// window's X id; "" with a test failure when it never came.
std::string StartDemoOnDesktop(DesktopSession& session, const DemoGameCopy& game, bool windowed,
                               const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace qvrtest
