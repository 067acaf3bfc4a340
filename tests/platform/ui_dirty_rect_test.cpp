// A server that keeps no picture of a window (a headless run without frame
// dumps) takes and refuses exactly the presents one that keeps it does.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ui/fake_window_server.h"

namespace {

using pf::FrameView;
using pf::RECT;

// Both functions face the same expected value in each case, so a change to the rules of one that
// the other doesn't follow fails here. A rectangle reaching over the edge still counts by its
// overlap: {-5, 40, 70, 60} leaves columns 0 to 63 of rows 40 to 47. Right and bottom are
// exclusive, so {-9, 0, 0, 48} leaves nothing.
TEST(UiDirtyRect, UsableExactlyWhenACopyWouldBeMade) {
  std::vector<uint8_t> pixels(64 * 48 * 4, 7);
  struct Case {
    const char* name;
    FrameView frame;
    RECT dirty;
    bool usable;
  } cases[] = {
      {"whole frame", {pixels.data(), 64, 48, 64 * 4}, {0, 0, 64, 48}, true},
      {"inside", {pixels.data(), 64, 48, 64 * 4}, {3, 4, 10, 9}, true},
      {"partly outside", {pixels.data(), 64, 48, 64 * 4}, {-5, 40, 70, 60}, true},
      {"left of the frame", {pixels.data(), 64, 48, 64 * 4}, {-9, 0, 0, 48}, false},
      {"below the frame", {pixels.data(), 64, 48, 64 * 4}, {0, 48, 64, 50}, false},
      {"empty", {pixels.data(), 64, 48, 64 * 4}, {5, 5, 5, 9}, false},
      {"no pixels", {nullptr, 64, 48, 64 * 4}, {0, 0, 64, 48}, false},
      {"no width", {pixels.data(), 0, 48, 64 * 4}, {0, 0, 64, 48}, false},
      {"pitch too short", {pixels.data(), 64, 48, 63 * 4}, {0, 0, 64, 48}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so no copy starts from the size or picture an earlier one left.
    int width = 0, height = 0;
    std::vector<uint8_t> picture;
    const bool copied = pf::CopyDirtyRect(c.frame, c.dirty, width, height, picture);
    EXPECT_EQ(copied, c.usable);
    EXPECT_EQ(pf::DirtyRectUsable(c.frame, c.dirty), c.usable);
  }
}

}  // namespace
