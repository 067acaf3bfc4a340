// The pictures of the demo's title menu and load screen, drawn by code in
// the layout of demo_menu.h. Each lies at its place on a canvas of the whole
// screen, so the UI scripts place them at 0, 0.
#pragma once

#include <cstdint>
#include <vector>

#include "demo/demo_pictures.h"

namespace demo::menu {

enum class ButtonIcon { kStart, kLoad, kQuit, kBack };

// A rounded button with its icon (a triangle, an arrow out of a tray, a
// cross, an arrow back) at the button's place.
Picture DrawButton(ButtonIcon icon, uint32_t screen_width, uint32_t screen_height);
// The title's band behind the buttons, and the volume slider's track: a
// wedge that widens to the right, louder that way.
Picture DrawTitlePanel(uint32_t screen_width, uint32_t screen_height);
Picture DrawVolumeTrack(uint32_t screen_width, uint32_t screen_height);
// The slider's knob in the states the slider shows: frames 0 (at rest),
// 2 (pointed at) and 3 (held), as one picture each, on a canvas of its own size.
std::vector<Picture> DrawVolumeKnob();
// The load screen's shade over the whole title, and the save slot's layout:
// cell 0 the slot's frame, cells 1 and 2 mark where the message number and
// the scene's name go.
Picture DrawLoadShade(uint32_t screen_width, uint32_t screen_height);
std::vector<Picture> DrawSlotLayout(uint32_t screen_width, uint32_t screen_height);
// Frames 0 to 9: the digits, each on a canvas of its own size.
std::vector<Picture> DrawDigits();
// The letters of kSheetLetters side by side, one square cell each.
Picture DrawLetterSheet();

}  // namespace demo::menu
