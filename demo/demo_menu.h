// The demo's title menu and load screen as the builder draws them and the
// end-to-end test clicks them: where each control lies on the 640 x 480
// screen, the exit codes the title menu ends with, and the small pixel font
// of the save slot's digits and letters.
#pragma once

#include <cstdint>

namespace demo::menu {

struct Rect {
  int32_t x, y, w, h;
  int32_t CentreX() const { return x + w / 2; }
  int32_t CentreY() const { return y + h / 2; }
};

// The title menu: three buttons down the middle and the music volume slider
// at the bottom left. Start covers the middle of the screen, so the click
// that steps through the story (a headless play clicks there) starts it.
inline constexpr Rect kStartButton{240, 216, 160, 48};
inline constexpr Rect kLoadButton{240, 280, 160, 48};
inline constexpr Rect kQuitButton{240, 344, 160, 48};
inline constexpr Rect kVolumeTrack{48, 432, 240, 24};
inline constexpr int32_t kVolumeKnobWidth = 16;

// The load screen: one save slot and a button back to the title; the
// middle of the screen is free.
inline constexpr Rect kSaveSlot{40, 112, 360, 96};
inline constexpr Rect kBackButton{440, 368, 160, 48};
// Inside the slot: the story's message number as one digit (a cell of the
// digits picture), and the name of the scene, in letters of a glyph sheet.
inline constexpr int32_t kSlotDigitX = 64, kSlotDigitY = 136;
inline constexpr int32_t kSlotTextX = 120, kSlotTextY = 148;
inline constexpr int32_t kSlotTextSize = 24;

// How the title menu ends (the UI script's exit code).
inline constexpr int32_t kExitStart = 1;
inline constexpr int32_t kExitLoad = 2;
inline constexpr int32_t kExitQuit = 3;

// Colours (0xRRGGBB) the test looks for.
inline constexpr uint32_t kDigitInk = 0xFFE070;
inline constexpr uint32_t kLetterInk = 0xF0F4FF;

// Digits: frames 0 to 9 of the digits picture, each kDigitCell wide and high,
// a 5 x 7 glyph drawn kDigitScale times over.
inline constexpr int32_t kDigitScale = 4;
inline constexpr int32_t kDigitCellW = 24, kDigitCellH = 32;
// Letters: square cells of the glyph sheet, kLetterCell a side, the glyph in
// the left half of the cell (a half-width character fills the advance of
// half the text size).
inline constexpr int32_t kLetterCell = 12;
inline constexpr int32_t kGlyphTop = 2;  // the glyph's first row in its cell
// The slot's text size takes a letter cell at twice its size.
inline constexpr int32_t kTextSizeScale = kSlotTextSize / kLetterCell;
static_assert(kTextSizeScale * kLetterCell == kSlotTextSize);

// A 5 x 7 glyph: rows top-down, bit 4 the left column.
struct Glyph {
  char c;
  uint8_t rows[7];
};
inline constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}}, {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}}, {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'g', {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}}, {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}},
    {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}}, {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}}, {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}},
};
// The letters of the glyph sheet, in its cell order (left to right).
inline constexpr char kSheetLetters[] = "adefgilnoprw";

// The glyph of a character, or null.
inline const Glyph* FindGlyph(char c) {
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;
}

}  // namespace demo::menu
