// The screen front end on the software device: the frame dump, capture sizes,
// the window hook, coordinate mapping, the forwarders without a render
// context, and one picture taken from a file all the way to the back buffer.
#include "graphics/screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "core/input_devices.h"
#include "core/settings.h"
#include "graphics/image_handle.h"
#include "platform/ui/message_box.h"
#include "tests/graphics/fake_adapter.h"
#include "tests/graphics/image_cache_fixture.h"
#include "tests/graphics/tile_grid_settings.h"
#include "tests/support/looping_thread.h"
#include "tests/support/temp_dir.h"

namespace {

class ScreenTest : public qvrtest::WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    screen.reset();
    WrapperTest::TearDown();
    std::filesystem::current_path(previous_);
  }
  // Logical lw x lh shown in a window of ww x wh.
  void Build(int lw, int lh, int ww, int wh, int imgcache_mb = 16) {
    InstallAdapter(pf::Fmt::X8R8G8B8);
    window = std::make_unique<pf::MemoryWindow>(ww, wh);
    qvrtest::ApplyTileGridSettings(settings, lw, lh, ww, wh);
    settings.app_imgcache = imgcache_mb;
    screen = std::make_unique<qnScreen>(0, 1, 0, &settings, &input, window.get());
    ASSERT_EQ(screen->GetPlaneManager(nullptr), 1);
  }
  void Frames(int n = 8) {
    for (int i = 0; i < n; ++i) screen->RenderFrame();
  }
  qnPlaneManager* planes() {
    qnPlaneManager* p = nullptr;
    screen->GetPlaneManager(&p);
    return p;
  }
  pf::LRESULT Hook(pf::WindowMessage message, pf::WPARAM w = 0, pf::LPARAM l = 0) {
    return qnScreen::WindowHook(screen.get(), 0, message, w, l);
  }
  // A 32 x 32 picture the device takes as its cursor, as one loaded from
  // the game's files would be.
  void GiveTheDeviceACursorPicture() {
    qnD3DRenderer* renderer = nullptr;
    ASSERT_EQ(screen->GetRenderer(&renderer), 1);
    std::vector<uint8_t> pixels(32 * 32 * 4, 0xFF);
    ASSERT_EQ(renderer->Device()->SetCursorImage(pixels.data(), 32, 32, 4, 32 * 4, 1, 2), 1);
  }

  qvrtest::TempDir dir_;
  std::filesystem::path previous_;
  qnFileManager files_;
  qnSettings settings;
  qnInputDevices input{0};
  std::unique_ptr<qnScreen> screen;
};

TEST_F(ScreenTest, FrameDumpNamesJoinFolderAndPrefixWithASlash) {
  Build(320, 240, 320, 240);
  std::string name;
  screen->SetFrameCapture(0, 0, "cap");
  ASSERT_TRUE(screen->FrameDumpName(0, &name));
  EXPECT_EQ(name, "cap/cap_0000000000.bmp");
  ASSERT_TRUE(screen->FrameDumpName(123456789, &name));
  EXPECT_EQ(name, "cap/cap_0123456789.bmp");
  screen->SetFrameCapture(0, 0, std::string(3000, 'd').c_str());
  EXPECT_FALSE(screen->FrameDumpName(0, &name));
}

// The capture folder comes from a script: it never names a place outside
// the game folder, and a frame that cannot go there keeps its number.
TEST_F(ScreenTest, TheCaptureFolderStaysInsideTheGameFolder) {
  Build(320, 240, 320, 240);
  std::filesystem::create_directories(dir_.Join("game"));
  std::filesystem::create_directories(dir_.Join("outside"));
  std::filesystem::current_path(dir_.Join("game"));
  std::filesystem::create_directory("cap");
  const std::string absolute = dir_.Join("outside");
  std::filesystem::create_directory_symlink(absolute, "out");
  struct Case {
    std::string folder;
    bool allowed;
  } cases[] = {
      {"..\\outside", false}, {"../outside", false}, {absolute, false},
      {"C:\\outside", false}, {"out", false},        {"cap", true},
  };
  for (const Case& c : cases) {
    std::string name;
    screen->SetFrameCapture(1, 7, c.folder.c_str());
    EXPECT_EQ(screen->FrameDumpName(7, &name), c.allowed) << c.folder;
    screen->RenderFrame();
    EXPECT_EQ(screen->NextFrameNumber(), c.allowed ? 8 : 7) << c.folder;
  }
  EXPECT_TRUE(std::filesystem::is_empty(absolute));
  EXPECT_TRUE(std::filesystem::is_regular_file("cap/cap_0000000007.bmp"));
}

TEST_F(ScreenTest, FrameDumpWritesNumberedPicturesAndSkipsFramesItCannotSave) {
  Build(320, 240, 320, 240);
  std::filesystem::create_directory("cap");
  screen->SetFrameCapture(1, 0, "cap");
  screen->RenderFrame();
  screen->RenderFrame();
  EXPECT_EQ(screen->NextFrameNumber(), 2);
  std::string bmp = qvrtest::TempDir::ReadFile(dir_.Join("cap/cap_0000000000.bmp"));
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 24);  // flattened on white to 24 bits
  EXPECT_EQ(bmp.size(), 54u + 320u * 3 * 240);
  EXPECT_TRUE(std::filesystem::exists("cap/cap_0000000001.bmp"));

  // A missing folder or a name too long: the number stays for the next try.
  screen->SetFrameCapture(1, 7, "missing");
  screen->RenderFrame();
  EXPECT_EQ(screen->NextFrameNumber(), 7);
  screen->SetFrameCapture(1, 7, std::string(5000, 'x').c_str());
  screen->RenderFrame();
  EXPECT_EQ(screen->NextFrameNumber(), 7);
  std::filesystem::create_directory("missing");
  screen->SetFrameCapture(1, 7, "missing");
  screen->RenderFrame();
  EXPECT_EQ(screen->NextFrameNumber(), 8);
  EXPECT_TRUE(std::filesystem::exists("missing/missing_0000000007.bmp"));
}

TEST_F(ScreenTest, CaptureHasTheWindowSizeOrWithDesktopCaptureTheLogicalSize) {
  Build(800, 600, 1600, 1200);
  ASSERT_EQ(screen->AddColorPlane(0x80FF0000u, 1, 0, 0, 800, 600, 0), 1);
  ASSERT_EQ(screen->SetPlaneVisible(1, 1), 1);
  struct Case {
    int gdi;
    uint32_t w, h;
  } cases[] = {{0, 1600, 1200}, {1, 800, 600}};
  for (const Case& c : cases) {
    screen->SetGdiCapture(c.gdi);
    qnImageHandle* shot = screen->CaptureImage();
    ASSERT_NE(shot, nullptr);
    uint32_t w = 0, h = 0;
    shot->GetSize(&w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    const uint8_t* p = shot->GetPixelAddress(static_cast<int32_t>(w) - 1, static_cast<int32_t>(h) - 1);
    EXPECT_EQ(p[3], 255) << "made opaque";
    EXPECT_GT(p[2], 0x40) << "the plane is in the picture";
    qnImageHandle::Release(shot);
  }
  screen->SetActive(0);
  EXPECT_EQ(screen->CaptureImage(), nullptr);
}

TEST_F(ScreenTest, NullDirtyRectangleMarksTheLogicalAreaOnly) {
  Build(800, 600, 1600, 1200);
  Frames();
  ASSERT_EQ(screen->AddDirtyRect(nullptr), 1);
  pf::RECT r = planes()->PendingDirtyRect();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.bottom, 600);
}

TEST_F(ScreenTest, WindowHookFollowsMenuLoopsCursorAndDisplayChanges) {
  Build(320, 240, 320, 240);
  qnD3DRenderer* renderer = nullptr;
  ASSERT_EQ(screen->GetRenderer(&renderer), 1);

  EXPECT_EQ(Hook(pf::WM_ACTIVATE, 1), 0);
  EXPECT_TRUE(screen->WindowActive());

  // Custom cursor off and shape 0: the system cursor shows for the menu only.
  ASSERT_EQ(screen->SetCursor(0), 1);
  EXPECT_EQ(input.wanted_cursor_visibility(), 0);
  EXPECT_EQ(Hook(pf::WM_ENTERMENULOOP), 0);
  EXPECT_EQ(input.wanted_cursor_visibility(), 1);
  EXPECT_EQ(Hook(pf::WM_EXITMENULOOP), 0);
  EXPECT_EQ(input.wanted_cursor_visibility(), 0);

  // A display change without the custom cursor asks for no reset.
  EXPECT_EQ(Hook(pf::WM_DISPLAYCHANGE), 0);
  EXPECT_FALSE(renderer->ResetRequested());

  // The custom cursor without a picture is the system cursor: left to the window.
  screen->EnableCustomCursor(1);
  EXPECT_EQ(Hook(pf::WM_SETCURSOR), 0);
  GiveTheDeviceACursorPicture();
  EXPECT_EQ(Hook(pf::WM_SETCURSOR), 1);
  EXPECT_EQ(Hook(pf::WM_ENTERMENULOOP), 0);
  EXPECT_EQ(Hook(pf::WM_SETCURSOR), 0) << "left to the window inside a menu";
  EXPECT_EQ(Hook(pf::WM_EXITMENULOOP), 0);
  EXPECT_EQ(Hook(pf::WM_DISPLAYCHANGE), 0);
  EXPECT_TRUE(renderer->ResetRequested());

  // The posted shape request applies the shape on the window thread: the
  // shape set last, whatever the request was posted with.
  EXPECT_EQ(Hook(kMsgApplyCursorShape, 0, 1), 0);
  EXPECT_EQ(screen->GetCursor(), 0);

  EXPECT_EQ(Hook(pf::WM_ACTIVATE, 0), 0);
  EXPECT_EQ(Hook(pf::WM_SETCURSOR), 0) << "inactive window";
  screen->Suspend();
  EXPECT_EQ(screen->GetCursor(), 0);
}

// The custom cursor shows the device's picture, which hides and shows
// apart from the system cursor; without a picture (none named, or one that
// did not load) hiding goes to the system cursor, so it still hides.
TEST_F(ScreenTest, TheCustomCursorHidesWithOrWithoutItsPicture) {
  Build(320, 240, 320, 240);
  screen->EnableCustomCursor(1);
  ASSERT_EQ(screen->SetCursor(0), 1);
  EXPECT_EQ(input.wanted_cursor_visibility(), 0) << "no picture: the system cursor hides";
  ASSERT_EQ(screen->SetCursor(1), 1);
  EXPECT_EQ(input.wanted_cursor_visibility(), 1);

  GiveTheDeviceACursorPicture();
  EXPECT_TRUE(window->CursorVisible());
  ASSERT_EQ(screen->SetCursor(0), 1);
  EXPECT_FALSE(window->CursorVisible());
  EXPECT_EQ(input.wanted_cursor_visibility(), 1) << "the system cursor is left alone";
  ASSERT_EQ(screen->SetCursor(1), 1);
  EXPECT_TRUE(window->CursorVisible());

  // Back to the system cursor: its hides go there again.
  screen->EnableCustomCursor(0);
  ASSERT_EQ(screen->SetCursor(0), 1);
  EXPECT_EQ(input.wanted_cursor_visibility(), 0);
  EXPECT_TRUE(window->CursorVisible());
}

// Switching the custom cursor on posts a request that the window thread
// apply the shape of that moment. When the game thread sets another shape
// before the request arrives (a script that hides the cursor as the game
// starts, on a busy machine), the late request must not bring the old one
// back: the shape set last stays, hidden or shown.
TEST_F(ScreenTest, ALateShapeRequestKeepsTheShapeSetSinceItWasPosted) {
  Build(320, 240, 320, 240);
  GiveTheDeviceACursorPicture();
  EXPECT_EQ(Hook(pf::WM_ACTIVATE, 1), 0);
  for (const int posted : {1, 0}) {
    SCOPED_TRACE(posted);
    const int since = 1 - posted;
    ASSERT_EQ(screen->SetCursor(posted), 1);
    screen->EnableCustomCursor(1);  // the request carries `posted`
    ASSERT_EQ(screen->SetCursor(since), 1);
    EXPECT_EQ(Hook(kMsgApplyCursorShape, 0, posted), 0);
    EXPECT_EQ(screen->GetCursor(), since);
    EXPECT_EQ(window->CursorVisible(), since == 1);
  }
}

// The game thread shows and hides the cursor under the engine lock while the
// window thread's hook re-applies it without that lock: the shared flags
// must be safe to use from both (the thread sanitizer checks this run).
TEST_F(ScreenTest, TheCursorHookAndTheGameThreadShareTheCursorSafely) {
  Build(320, 240, 320, 240);
  GiveTheDeviceACursorPicture();
  screen->EnableCustomCursor(1);
  EXPECT_EQ(Hook(pf::WM_ACTIVATE, 1), 0);
  // The game thread goes on until the hook has run many times meanwhile.
  qvrtest::LoopingThread window_thread([this] { Hook(pf::WM_SETCURSOR); });
  qvrtest::RaceGoal goal;
  goal.own_steps = 200;
  goal.shares = {window_thread.Share("hook calls", 200)};
  goal.other_side_trouble = [&] { return window_thread.trouble(); };
  int64_t shown = 0;
  const qvrtest::RaceResult race = qvrtest::RaceUntil(goal, [&] { screen->SetCursor(shown++ % 2); });
  window_thread.Stop();
  EXPECT_TRUE(race.reached) << race;
  screen->SetCursor(0);
  EXPECT_EQ(Hook(pf::WM_SETCURSOR), 1);
  EXPECT_FALSE(window->CursorVisible()) << "the hook applies the shape last set";
}

TEST_F(ScreenTest, CursorNamesAreCutTo31Characters) {
  Build(320, 240, 320, 240);
  std::string long_name(40, 'c');
  screen->SetCursorImage(long_name.c_str(), 3, 4);
  EXPECT_EQ(std::string(screen->CursorImageName()), long_name.substr(0, 31));
  screen->SetCursorImage(nullptr, 0, 0);
  EXPECT_EQ(std::string(screen->CursorImageName()), "");
}

TEST_F(ScreenTest, WindowAndLogicalCoordinatesMapBothWays) {
  Build(800, 600, 1600, 1200);
  struct Case {
    int32_t x, y;
    int inside;
    int32_t lx, ly;
  } to_logical[] = {
      {1599, 1199, 1, 799, 599}, {0, 0, 1, 0, 0}, {1600, 1200, 0, 800, 600}, {-1, 0, 0, 0, 0}, {0, -1, 0, 0, 0},
  };
  for (const Case& c : to_logical) {
    int32_t x = c.x, y = c.y;
    EXPECT_EQ(screen->WindowToLogical(&x, &y), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(x, c.lx);
    EXPECT_EQ(y, c.ly);
  }
  int32_t x = 799, y = 599;
  EXPECT_EQ(screen->LogicalToWindow(&x, &y), 1);
  EXPECT_EQ(x, 1598);
  EXPECT_EQ(y, 1198);
  x = 800, y = 10;
  EXPECT_EQ(screen->LogicalToWindow(&x, &y), 0);
  EXPECT_EQ(x, 1600);
  // A window larger than the screen enlarges: the extremes stay at their end.
  x = INT32_MIN, y = INT32_MAX;
  EXPECT_EQ(screen->LogicalToWindow(&x, &y), 0);
  EXPECT_EQ(x, INT32_MIN);
  EXPECT_EQ(y, INT32_MAX);
}

// A logical screen larger than the window doubles window coordinates: the
// pointer's far-away value (INT32_MIN) and other extremes must stay at their
// end of the range, outside the screen, and never wrap.
TEST_F(ScreenTest, FarAwayPointsStayFarAwayWhenTheScaleEnlarges) {
  Build(1600, 1200, 800, 600);
  struct Case {
    int32_t x, y;
    int32_t lx, ly;
  } to_logical[] = {
      {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MIN, 10, INT32_MIN, 20},
      {-1073741825, 1073741824, INT32_MIN, INT32_MAX},
  };
  for (const Case& c : to_logical) {
    int32_t x = c.x, y = c.y;
    EXPECT_EQ(screen->WindowToLogical(&x, &y), 0) << c.x << "," << c.y;
    EXPECT_EQ(x, c.lx) << c.x;
    EXPECT_EQ(y, c.ly) << c.y;
  }
  int32_t x = 400, y = 300;
  EXPECT_EQ(screen->WindowToLogical(&x, &y), 1);
  EXPECT_EQ(x, 800);
  EXPECT_EQ(y, 600);
}

TEST_F(ScreenTest, WithoutARenderContextEveryPlaneOperationAnswersZero) {
  InstallAdapter(pf::Fmt::X8R8G8B8);
  state->all_fail = true;
  pf::SetMessageBoxAnswerer([](const pf::MessageBoxRequest&) { return pf::IDOK; });
  window = std::make_unique<pf::MemoryWindow>(320, 240);
  qn::ApplyDefaultSettings(settings);
  screen = std::make_unique<qnScreen>(0, 1, 0, &settings, &input, window.get());
  pf::SetMessageBoxAnswerer(nullptr);
  EXPECT_EQ(screen->GetPlaneManager(nullptr), 0);
  EXPECT_EQ(screen->GetRenderer(nullptr), 0);
  EXPECT_EQ(screen->AddImagePlane(1, 0, 0, 10, 10, 0, 0, 0), 0);
  EXPECT_EQ(screen->SetPlaneVisible(1, 1), 0);
  EXPECT_EQ(screen->AddDirtyRect(nullptr), 0);
  EXPECT_EQ(screen->ClearTileRect(0, 0, 4, 4), 0);
  EXPECT_EQ(screen->SetCursor(1), 0);
  EXPECT_EQ(screen->CaptureImage(), nullptr);
  EXPECT_EQ(screen->RenderFrame(), 0);
}

// A picture file through the cache, uploaded to the tiles, shown as a plane
// and presented: the window shows it pixel for pixel.
TEST_F(ScreenTest, PictureFromFileReachesTheBackBufferPixelForPixel) {
  Build(640, 480, 640, 480);
  const uint32_t w = 300, h = 200;  // across tile borders at 256
  dir_.WriteFile("pic.hg3", cache_test::Hg3Picture(w, h, 0xFF336699u, {}, true));
  qnImageHandle* picture = screen->LoadImageCached("pic.hg3");
  ASSERT_NE(picture, nullptr);
  const int32_t x = 100, y = 150;
  ASSERT_EQ(screen->UploadImageToTiles(picture, 0, 0, w, h, x, y), 1);
  ASSERT_EQ(screen->AddImagePlane(7, float(x), float(y), float(w), float(h), 0, 0, 0), 1);
  ASSERT_EQ(screen->SetPlaneVisible(7, 1), 1);
  screen->RenderFrame();
  int mismatches = 0;
  for (uint32_t j = 0; j < h; ++j) {
    for (uint32_t i = 0; i < w; ++i) {
      uint32_t want = cache_test::PixelAt(*picture->image, i, j) & 0xFFFFFFu;
      uint32_t got = window->PixelAt(x + int32_t(i), y + int32_t(j)) & 0xFFFFFFu;
      if (want != got && ++mismatches <= 5) ADD_FAILURE() << "at " << i << "," << j << ": " << got << " != " << want;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(window->PixelAt(x - 1, y) & 0xFFFFFFu, 0u) << "nothing outside the plane";
  qnImageHandle::Release(picture);
}

}  // namespace
