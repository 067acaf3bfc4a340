// The QVR_ variables of headless runs, read once from the environment. They
// are platform tooling for tests and for playing without a display: the engine
// itself reads no environment variable.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pf {

struct HeadlessOptions {
  bool headless = false;           // QVR_HEADLESS=1: dummy video and audio drivers
  uint64_t quit_after_frames = 0;  // QVR_QUIT_AFTER_FRAMES: a close after this many game frames, 0 = never
  std::string msgbox_answer;       // QVR_MSGBOX_ANSWER: yes, no, ok, cancel or empty
  uint64_t click_every = 0;        // QVR_CLICK_EVERY, 0 = never; clicks stay 100 ms apart
  std::string frame_dir;           // QVR_FRAME_DIR, empty = no frame dump
  uint64_t frame_every = 1;        // QVR_FRAME_EVERY, at least 1
  std::string dialog_answer;       // QVR_DIALOG_ANSWER: how modal dialogs are answered (dialog.h)
  // QVR_MENU_PICK: "N:command,N:command": at presented frame N the command
  // is chosen in the main window's menu, as a player's click would.
  std::vector<std::pair<uint64_t, uint16_t>> menu_picks;
  // QVR_CLICK_AT: "N:x,y;N:x,y": after game frame N a left click at (x, y)
  // of the main window's client area (under its menu bar, when it has one).
  struct PlacedClick {
    uint64_t frame = 0;
    int x = 0;
    int y = 0;
  };
  std::vector<PlacedClick> placed_clicks;
};

// Parses the variables; a malformed number counts as unset.
HeadlessOptions ParseHeadlessOptions(const char* (*get)(const char* name));
// The options of this process (parsed on first use).
const HeadlessOptions& ProcessHeadlessOptions();

}  // namespace pf
