// The device on a window of the window server (the fake server of tests).
#include <gtest/gtest.h>

#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/hwnd_present_window.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tests/support/ui_windows.h"

namespace {

// Presents a full frame and then a small rectangle through a windowed Direct3D 8 device, and reads
// back the server's picture of the window to see that nothing outside the rectangle changed. The
// same device then gives an image surface to the window as its cursor. The server is declared
// first, so it outlives the window and the device that work on it.
TEST(WindowPresent, PresentChangesOnlyItsRectangleOfTheWindowPicture) {
  pf::FakeWindowServer server;
  server.SetScreen(1280, 1024, 32);
  pf::HWND hwnd = qvrtest::MakeTestWindow("GfxPresentClass", qvrtest::PlainWindowProc, pf::RECT{0, 0, 64, 48});
  ASSERT_NE(hwnd, 0u);
  pf::HwndPresentWindow window(hwnd);
  pf::RECT client = window.ClientRect();
  ASSERT_GT(client.right, 0);

  pf::Direct3D8* d3d = pf::Direct3DCreate8(pf::kSdkVersion);
  pf::DisplayMode mode{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), pf::Hr::Ok);
  EXPECT_EQ(mode.Width, 1280u);
  EXPECT_EQ(mode.Height, 1024u);
  pf::PresentParameters pp{};
  pp.BackBufferFormat = mode.Format;
  pp.SwapEffect = pf::SwapEffect::Copy;
  pp.Windowed = 1;
  pf::Device8* dev = nullptr;
  // pp leaves the back buffer's size at zero, so CreateDevice has to take it from the window's
  // client area and write it back, which the next line checks.
  ASSERT_EQ(d3d->CreateDevice(0, pf::DeviceType::Hal, &window, 0x44, &pp, &dev), pf::Hr::Ok);
  EXPECT_EQ(pp.BackBufferWidth, static_cast<uint32_t>(client.right));

  dev->Clear(0, nullptr, pf::Clear::Target, 0xFF112233, 1.0f, 0);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), pf::Hr::Ok);
  dev->Clear(0, nullptr, pf::Clear::Target, 0xFFAABBCC, 1.0f, 0);
  // Right and bottom are exclusive: columns 5 to 19 and rows 6 to 8 change, 15 by 3 pixels.
  pf::RECT r{5, 6, 20, 9};
  ASSERT_EQ(dev->Present(&r, &r, nullptr, nullptr), pf::Hr::Ok);
  int w = 0, h = 0;
  std::vector<uint8_t> picture = server.Picture(hwnd, &w, &h);
  ASSERT_EQ(w, client.right);
  ASSERT_EQ(h, client.bottom);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool inside = x >= 5 && x < 20 && y >= 6 && y < 9;
      const uint8_t* p = &picture[(static_cast<size_t>(y) * w + x) * 4];
      // Blue lies in the lowest byte: 0xCC of 0xFFAABBCC inside, 0x33 of 0xFF112233 outside.
      ASSERT_EQ(p[0], inside ? 0xCC : 0x33) << x << "," << y;
      ASSERT_EQ(p[2], inside ? 0xAA : 0x11) << x << "," << y;
    }
  // The device's cursor picture becomes the window's colour cursor, which
  // the device shows and hides apart from the system cursor.
  pf::Surface8* cursor = nullptr;
  ASSERT_EQ(dev->CreateImageSurface(32, 32, pf::Fmt::A8R8G8B8, &cursor), pf::Hr::Ok);
  pf::LockedRect locked{};
  ASSERT_EQ(cursor->LockRect(&locked, nullptr, 0), pf::Hr::Ok);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.Bits) + y * locked.Pitch)[x] =
          0xFF000000u | uint32_t(x) << 16 | uint32_t(y);
  cursor->UnlockRect();
  ASSERT_EQ(dev->SetCursorProperties(3, 5, cursor), pf::Hr::Ok);
  // The test drops its reference before it looks at the window's cursor, so the picture has to
  // last without it.
  cursor->Release();
  pf::FakeWindowServer::WindowCursor held = server.window_cursor(hwnd);
  ASSERT_EQ(held.pixels.size(), 32u * 32u);
  // At x 9 and y 7 the loop wrote 0xFF000000 | 9 << 16 | 7, so swapped axes or channels would
  // show.
  EXPECT_EQ(held.pixels[7 * 32 + 9], 0xFF090007u);
  EXPECT_EQ(held.hot_x, 3);
  EXPECT_EQ(held.hot_y, 5);
  dev->ShowCursor(0);
  EXPECT_FALSE(server.window_cursor(hwnd).shown);
  EXPECT_TRUE(server.cursor_visible()) << "the system cursor is not the device's";
  dev->ShowCursor(1);
  EXPECT_TRUE(server.window_cursor(hwnd).shown);
  dev->Release();
  d3d->Release();
  pf::DestroyWindow(hwnd);
}

}  // namespace
