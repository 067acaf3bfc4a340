// A game picture for a desktop of 16 bits a pixel. The desktop keeps 5 or 6
// bits of each channel; cutting the rest off turns a dark gradient into
// broad bands of shifting hue and makes a faint translucent layer vanish
// where it and the ground below fall into one step. An ordered dither keeps
// each region's colour on average, as the eye takes it in.
#pragma once

#include <cstdint>
#include <vector>

namespace pf {

// Where a 16-bit pixel keeps red, green and blue: the lowest bit of each
// channel and its number of bits (1 to 8).
struct Packed16Layout {
  int shift[3] = {11, 5, 0};  // red, green, blue
  int bits[3] = {5, 6, 5};
};

// The picture (B, G, R, X bytes a pixel, rows `pitch` bytes apart) as 16-bit
// pixels of the layout, `width` a row, dithered by the pixel's place on the
// screen. A channel at 0 or 255 stays at its lowest or highest step. No
// pixels for no picture.
void DitherToPacked16(const uint8_t* bgrx, int32_t width, int32_t height, int32_t pitch, const Packed16Layout& layout,
                      std::vector<uint16_t>& out);

// The 8-bit level to give a renderer for `value` in a channel of `bits`
// bits (1 to 8): the level the nearest step shows as. A renderer keeps a
// level's top bits, which drops a light grey's green a step below its red
// and blue (240, 240, 240 shows lavender); given this level, a renderer
// that keeps the top bits, rounds or cuts down lands on that nearest step.
uint8_t NearestStepLevel(uint8_t value, int bits);

// An R, G, B colour for a flat fill or a vertex: each channel at its
// NearestStepLevel in the layout, so a neutral grey stays neutral.
void ToNearestSteps(uint8_t rgb[3], const Packed16Layout& layout);

}  // namespace pf
