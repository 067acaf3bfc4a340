// The demo game's pictures, drawn by code: top-down rows of 32-bit B, G, R, A
// pixels (alpha not premultiplied), ready for the HG-3 writer.
#pragma once

#include <cstdint>
#include <vector>

namespace demo {

struct Picture {
  uint32_t width = 0, height = 0;
  // Where the pixels lie on the canvas; the canvas is the whole screen.
  uint32_t offset_x = 0, offset_y = 0;
  uint32_t canvas_width = 0, canvas_height = 0;
  std::vector<uint8_t> bgra;
};

// An evening sky over hills, with a low sun: fills the whole screen.
Picture DrawBackground(uint32_t screen_width, uint32_t screen_height);
// A girl in a school uniform, standing a little right of the centre, on a
// transparent ground; only the rectangle around her is stored.
Picture DrawCharacter(uint32_t screen_width, uint32_t screen_height);
// The same hills at night, for the scene the game opens on.
Picture DrawNight(uint32_t screen_width, uint32_t screen_height);
// A rule picture for a wipe: grey levels falling from the top-left corner
// (255, changes first) to the bottom-right (0).
Picture DrawDiagonalRule(uint32_t screen_width, uint32_t screen_height);

}  // namespace demo
