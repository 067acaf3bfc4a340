// The dirty rectangle of a frame: moved, hidden and shown planes, uploads
// into tiles, callback planes and rectangles added from other threads.
#include <gtest/gtest.h>

#include <thread>

#include "tests/graphics/plane_manager_test_util.h"

namespace qvrtest {
namespace {

TEST_F(PlaneManagerTest, MovedPlaneDirtiesItsOldAndNewArea) {
  Build();
  ASSERT_EQ(manager->AddImagePlane(7, 0, 0, 0, 100, 50), 1);
  manager->SetPlaneVisible(7, 1);
  // The half-pixel shift puts the first column at -0.5, truncated to 0.
  pf::RECT first = Collect();
  EXPECT_TRUE(SameRect(first, pf::RECT{0, 0, 100, 50})) << first;
  manager->FinishFrame();
  // A frame's rectangle also takes in what the frame before it dirtied, so a single change is
  // reported for two frames and the third collection returns 0.
  EXPECT_TRUE(SameRect(Collect(), first)) << "the previous frame's area is presented once more";
  manager->FinishFrame();
  EXPECT_EQ(manager->CollectDirtyRect(nullptr), 0) << "nothing changed";
  manager->FinishFrame();

  // The old area (0, 0)-(100, 50) is united with the new one, (200, 100)-(300, 150). Without the
  // old part, the picture at the former place would stay on screen.
  ASSERT_EQ(manager->SetPlaneTranslation(0, 7, 200, 100, 0), 1);
  pf::RECT moved = Collect();
  EXPECT_TRUE(SameRect(moved, pf::RECT{0, 0, 300, 150})) << moved;
}

TEST_F(PlaneManagerTest, UploadIntoOneTileDirtiesOnlyTheVisiblePiecesOnIt) {
  Build();
  ASSERT_EQ(manager->AddImagePlane(1, 10, 10, 0, 50, 50), 1);    // tile 0
  ASSERT_EQ(manager->AddImagePlane(2, 600, 10, 0, 50, 50), 1);   // tile 2
  ASSERT_EQ(manager->AddImagePlane(3, 520, 100, 0, 20, 20), 1);  // tile 2, hidden
  manager->SetPlaneVisible(1, 1);
  manager->SetPlaneVisible(2, 1);
  // Showing the planes dirtied their areas. Those must drain first, or they would hide which
  // planes the tile mark alone affects.
  SettleFrames();
  // Plane 1 lies on tile 0 and plane 3 is hidden, so plane 2 is the one expected to answer.
  manager->Tiles()->MarkTileDirty(2);
  pf::RECT r = Collect();
  qnPlaneEntry second;
  manager->GetEntry(2, &second);
  EXPECT_TRUE(SameRect(r, second.tile_mesh->GetPreviousRect())) << r;
  // The half-pixel shift puts the plane at 599.5 to 649.5. Truncation gives 599 and 649, and the
  // one-pixel rectangle at the last corner makes the right edge 650.
  EXPECT_TRUE(SameRect(r, pf::RECT{599, 9, 650, 60})) << r;
}

TEST_F(PlaneManagerTest, HidingDirtiesAtOnceShowingAtTheNextCollection) {
  Build();
  ASSERT_EQ(manager->AddImagePlane(1, 100, 100, 0, 40, 30), 1);
  manager->SetPlaneVisible(1, 1);
  SettleFrames();
  EXPECT_EQ(manager->SetPlaneVisible(1, 1), 1) << "unchanged: nothing happens";
  EXPECT_TRUE(manager->PendingDirtyRect().empty());
  ASSERT_EQ(manager->SetPlaneVisible(1, 0), 1);
  // Corners at 99.5, 139.5 and 129.5 truncate to 99, 139 and 129; the far edges then gain one
  // pixel.
  EXPECT_TRUE(SameRect(manager->PendingDirtyRect(), pf::RECT{99, 99, 140, 130})) << manager->PendingDirtyRect();
  int visible = 1;
  manager->GetPlaneVisible(1, &visible);
  EXPECT_EQ(visible, 0);
  SettleFrames();

  // Moved while hidden: the new place is 399 to 440 across. The old area was already collected
  // after hiding, yet it comes back in the union when the plane is shown.
  manager->SetPlaneTranslation(0, 1, 300, 0, 0);
  ASSERT_EQ(manager->SetPlaneVisible(1, 1), 1);
  EXPECT_TRUE(manager->PendingDirtyRect().empty()) << "collected while still hidden";
  // The new area, united with the area last drawn before hiding.
  pf::RECT shown = Collect();
  EXPECT_TRUE(SameRect(shown, pf::RECT{99, 99, 440, 130})) << shown;
}

int g_mode_zero_answer = 0;
// Mode 0 is the question asked while collecting; a nonzero answer requests a full redraw. The
// other modes get 0.
int AnswerModeZero(qnTaskBase*, int mode) { return mode == 0 ? g_mode_zero_answer : 0; }

TEST_F(PlaneManagerTest, CallbackPlaneAnsweringModeZeroRedrawsEverything) {
  Build(800, 600);
  ASSERT_EQ(manager->AddCallbackPlane(4), 1);
  manager->SetPlaneVertexCallback(nullptr, nullptr, AnswerModeZero, 4);
  manager->SetPlaneVisible(4, 1);
  g_mode_zero_answer = 1;
  // Three frames are more than the two for which a single change stays dirty, so the answer must
  // be taken anew in each frame.
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_TRUE(SameRect(Collect(), pf::RECT{0, 0, 800, 600})) << frame;
    manager->FinishFrame();
  }
  g_mode_zero_answer = 0;
  SettleFrames();
  EXPECT_EQ(manager->CollectDirtyRect(nullptr), 0);
}

TEST_F(PlaneManagerTest, RectanglesFromOtherThreadsAreClippedToTheBackBuffer) {
  Build(800, 600);
  SettleFrames();
  std::thread other([this] {
    pf::RECT r{-10, -20, 30, 40};
    manager->AddDirtyRect(&r);
  });
  // Joining before the collection makes the outcome independent of thread timing.
  other.join();
  EXPECT_TRUE(SameRect(Collect(), pf::RECT{0, 0, 30, 40}));
  manager->FinishFrame();
  manager->FinishFrame();
  // Null stands for the whole back buffer.
  manager->AddDirtyRect(nullptr);
  EXPECT_TRUE(SameRect(Collect(), pf::RECT{0, 0, 800, 600}));
}

}  // namespace
}  // namespace qvrtest
