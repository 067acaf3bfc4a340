// Pictures read back to compare what a player sees with what the engine
// drew: the frames the window server dumps and dumps of an X screen. Both
// come out as 0xRRGGBB pixels, row by row from the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvrtest {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  // Bits each of red, green and blue had where the picture came from (a
  // 16-bit screen keeps 5, 6 and 5).
  int channel_bits[3] = {8, 8, 8};
  // Where a window's picture lies on the screen.
  int left = 0;
  int top = 0;

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// Channel k of a 0xRRGGBB pixel: 0 blue, 1 green, 2 red.
inline int Channel(uint32_t rgb, int k) { return static_cast<int>(rgb >> (8 * k) & 0xFF); }

// How far a window's picture on the screen stands from the BGRA picture the
// engine drew of it offscreen (width x height): the pixels that differ by
// more than edge smoothing can explain (the desktop's renderer blends the
// glyphs' and frames' edges its own way, within 96 of the engine's; a
// 16-bit screen adds its steps), and the engine's ink (dark text) pixels,
// with how many of them are not ink on the screen.
struct PictureDistance {
  int far = 0;
  int ink_moved = 0;
  int ink = 0;
};
PictureDistance DistanceFromEngine(const RgbPicture& shown, const std::vector<uint8_t>& bgra, int width, int height);

// Whether no channel of the two 0xRRGGBB pixels differs by more than
// `tolerance` levels.
inline bool ChannelsWithin(uint32_t rgb, uint32_t want, int tolerance) {
  for (int k = 0; k < 3; ++k) {
    const int difference = Channel(rgb, k) - Channel(want, k);
    if (difference > tolerance || difference < -tolerance) return false;
  }
  return true;
}

// The centre of the first band of pixels that `match` takes: searching from
// row `top` down, the band ends `band_rows` rows below the first row with
// such a pixel (a control's mark, say, with more of its colour further
// down). False when no pixel below `top` matches.
bool CentreOfFirstBand(const RgbPicture& picture, int top, int band_rows, bool (*match)(uint32_t rgb), int* x, int* y);

// A 24-bit bottom-up BMP as the window server writes its frames; false when
// the bytes are not one.
bool ReadFrameBmp(const std::string& bytes, RgbPicture& out);

// The mean 0xRRGGBB of the middle `side` x `side` pixels of the frame dump
// at `path`; -1 when the file is not one or is smaller than that.
int64_t FrameCentreMean(const std::string& path, int side);

// The 0xRRGGBB pixel at (x, y) of the frame dump at `path`; -1 when the file
// is not one or the point lies outside it.
int64_t FramePixel(const std::string& path, int x, int y);

// An X window dump (as xwd writes it) of a true-colour or direct-colour
// window, 16, 24 or 32 bits a pixel in either byte order; false with the
// reason otherwise. Pixels are taken as the masks say, without the window's
// colour map: what the screen shows while no colour map is installed.
bool ReadXwd(const std::string& bytes, RgbPicture& out, std::string* error);

// `value` (0-255) as a channel of `bits` bits keeps it, widened back the way
// ReadXwd widens it: what a screen of that depth shows for it.
int QuantiseChannel(int value, int bits);
// The same for each channel of a 0xRRGGBB pixel.
uint32_t QuantisePixel(uint32_t rgb, const int channel_bits[3]);

}  // namespace qvrtest
