// A movie's pictures reach the window server as the video overlay of the
// owner window, scaled to its client size, and end with the movie.
#include "platform/movie/movie_window_sink.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/fake_window_server.h"
#include "platform/ui/window.h"
#include "tests/support/ui_windows.h"

namespace qvrtest {
namespace {

TEST(MovieWindowSinkTest, PicturesShowOverTheOwnerAtItsClientSizeUntilHidden) {
  pf::FakeWindowServer server;
  const pf::HWND owner = MakeTestWindow("MovieSinkOwner", pf::DefWindowProc, pf::RECT{0, 0, 40, 30});
  pf::WindowVideoSink sink(owner);
  int32_t width = 0, height = 0;
  sink.TargetSize(&width, &height);
  pf::RECT client{};
  ASSERT_TRUE(pf::GetClientRect(owner, client));
  EXPECT_EQ(width, client.right - client.left);
  EXPECT_EQ(height, client.bottom - client.top);

  std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 4, 0x40);
  sink.ShowFrame(picture.data(), width, height, width * 4, 0);
  sink.ShowFrame(picture.data(), width, height, width * 4, 40000);
  EXPECT_EQ(server.OverlayFrames(), 2u);
  EXPECT_EQ(server.PresentedFrames(), 2u);
  int shown_width = 0, shown_height = 0;
  EXPECT_EQ(server.Overlay(owner, &shown_width, &shown_height), picture);
  EXPECT_EQ(shown_width, width);

  sink.Hide();
  EXPECT_TRUE(server.Overlay(owner, &shown_width, &shown_height).empty());
  int ends = 0;
  for (const auto& command : server.Commands()) ends += command.what == "overlay end";
  EXPECT_EQ(ends, 1);
  sink.Hide();  // once hidden, nothing more
  ends = 0;
  for (const auto& command : server.Commands()) ends += command.what == "overlay end";
  EXPECT_EQ(ends, 1);
  pf::DestroyWindow(owner);
}

}  // namespace
}  // namespace qvrtest
