// Reading a drop-down back from two pictures of a window, as the real-desktop
// menu tests do, on small pictures made here: what opening a menu changed
// and its rows of letters, and nothing where only the game's dark picture
// changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/app/desktop_menu_reading.h"

namespace desktop_menu_reading_test {

constexpr int kWidth = 60, kHeight = 40, kBarRows = 6;
constexpr uint32_t kGame = 0x060A18, kGround = 0xF0F0F0, kBorder = 0xAFAFAF, kInk = 0x101010;

struct Box {
  int x, y, width, height;
  uint32_t rgb;
};

// The game's dark picture under a light bar, at (100, 200) on the screen,
// with the boxes drawn over it in turn.
qvrtest::RgbPicture Window(const std::vector<Box>& boxes) {
  qvrtest::RgbPicture p;
  p.width = kWidth;
  p.height = kHeight;
  p.left = 100;
  p.top = 200;
  p.pixels.assign(static_cast<size_t>(kWidth) * kHeight, kGame);
  std::vector<Box> all = {{0, 0, kWidth, kBarRows, kGround}};
  all.insert(all.end(), boxes.begin(), boxes.end());
  for (const Box& b : all) {
    for (int y = b.y; y < b.y + b.height; ++y) {
      for (int x = b.x; x < b.x + b.width; ++x) p.pixels[static_cast<size_t>(y) * kWidth + x] = b.rgb;
    }
  }
  return p;
}

// Over full screen the bar is scaled: it reaches a row past `kBarRows`.
const Box kBarsLastRow = {0, kBarRows, kWidth, 1, kGround};
// A drop-down at columns 10-39, rows 7-29 (its border, its ground) with a
// line of letters at rows 10-12 and one at rows 20-23.
const std::vector<Box> kDropDown = {
    kBarsLastRow, {10, 7, 30, 23, kBorder}, {11, 8, 28, 21, kGround}, {15, 10, 12, 3, kInk}, {15, 20, 20, 4, kInk}};

struct ReadingCase {
  const char* name;
  std::vector<Box> after;  // drawn over the same window as before
  qvrtest::ScreenRect rect;
  std::vector<int> item_rows;  // on the screen
};

TEST(DesktopMenuReading, FindsTheDropDownAndItsRowsOfLettersAndNothingInTheGamesPicture) {
  const ReadingCase cases[] = {
      {"a drop-down", kDropDown, {110, 207, 30, 23}, {211, 221}},
      {"nothing changed", {kBarsLastRow}, {}, {}},
      // A bar that went away leaves its last row to the game's dark
      // picture: no drop-down, though every row of the change is dark.
      {"the bar went away", {}, {}, {}},
      {"the game's picture changed", {kBarsLastRow, {5, 15, 50, 20, 0x203040}}, {}, {}},
  };
  const qvrtest::RgbPicture before = Window({kBarsLastRow});
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const qvrtest::DropDown found = qvrtest::FindDropDown(before, Window(c.after), kBarRows);
    EXPECT_EQ(found.item_rows, c.item_rows);
    EXPECT_EQ(found.rect.x, c.rect.x);
    EXPECT_EQ(found.rect.y, c.rect.y);
    EXPECT_EQ(found.rect.width, c.rect.width);
    EXPECT_EQ(found.rect.height, c.rect.height);
  }
}

}  // namespace desktop_menu_reading_test
