// The image plane task driven as scripts drive it: messages from a script
// task to a plane task in a tree whose screen runs on the software device, with
// a recording input task answering the button side.
#include "task/simple_plane_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/model_2d_div.h"
#include "graphics/model_base.h"
#include "task/input_task.h"
#include "tests/support/kx2_writer.h"
#include "tests/task/plane_task_fixture.h"

namespace {

using qvrtest::RecordingTask;
using qvrtest::TaskEvent;

// Drives plane tasks with numbered messages and judges the outcome from three sides: the task's
// own reads and accessors, the plane manager's entry kept under the task id, and the screen's
// state or pixels. A task first gets its plane from a create message and is then moved, attached,
// shown or made a button; tests on bare tasks check that reads and settings leave them without
// one. Traffic to the input task is read from a journal, which some tests clear just before the
// step they judge. The tooltip test at the end swaps in an input task with a rectangle of its
// choosing.
class SimplePlaneTaskTest : public planetest::PlaneTaskFixture {};

TEST_F(SimplePlaneTaskTest, CreatesRectanglesOnceAndReportsTheirSize) {
  const int32_t id = ImagePlane(10, 20, 64, 32);
  ASSERT_NE(Plane(id), nullptr);
  EXPECT_EQ(Plane(id)->kind(), qnTaskSimplePlane::kImage);
  float w = 0, h = 0;
  Msg(id, 67, TaskParam(&w), TaskParam(&h));
  EXPECT_FLOAT_EQ(w, 64);
  EXPECT_FLOAT_EQ(h, 32);
  // Starting at -1 tells a written 0 from an output nobody touched. The corners are measured in
  // the plane's own space, so the 10, 20 given to the helper does not show in them.
  float a[3] = {-1, -1, -1}, b[3] = {-1, -1, -1};
  Msg(id, 68, TaskParam(a), TaskParam(b));
  EXPECT_FLOAT_EQ(a[0], 0);
  EXPECT_FLOAT_EQ(a[1], 0);
  EXPECT_FLOAT_EQ(b[0], 64);
  EXPECT_FLOAT_EQ(b[1], 32);

  // A second creation fails in the plane manager and changes nothing.
  qnPlaneGeometry solid{0, 0, 0, 8, 8, 0, 0, 0xFF00FF00u};
  Msg(id, 37, 0, &solid);
  EXPECT_EQ(Plane(id)->kind(), qnTaskSimplePlane::kImage);
  Msg(id, 67, TaskParam(&w), TaskParam(&h));
  EXPECT_FLOAT_EQ(w, 64);

  // Removal keeps the task; the plane can be made again.
  Msg(id, 60);
  Msg(id, 67, TaskParam(&w), TaskParam(&h));
  EXPECT_FLOAT_EQ(w, 0);
  Msg(id, 37, 0, &solid);
  EXPECT_EQ(Plane(id)->kind(), qnTaskSimplePlane::kSolid);
  int enable = 0;
  uint32_t argb = 0;
  ASSERT_EQ(screen_->GetPlaneFlatColor(&enable, &argb, static_cast<uint32_t>(id)), 1);

  // Null blocks and unknown files leave the task as it was.
  const int32_t empty = NewPlane();
  Msg(empty, 36, 0, 0);
  Msg(empty, 61, 0, "no such mesh.kx2");
  EXPECT_EQ(Plane(empty)->kind(), qnTaskSimplePlane::kNone);
  Msg(empty, 63, 7, "kept name");
  EXPECT_EQ(Plane(empty)->kind(), qnTaskSimplePlane::kRecorded);
  Msg(empty, 67, TaskParam(&w), TaskParam(&h));
  EXPECT_FLOAT_EQ(w, 0);
}

TEST_F(SimplePlaneTaskTest, PositionsThroughTheSelectorAndReadsBack) {
  const int32_t id = ImagePlane(0, 0, 100, 50);
  // 42 sets the point of the plane that lies at the place set by 44, so on the screen the left
  // edge is 44 minus 42: here 100 - 5 = 95.
  Vec(id, 42, 5, 6, 7);
  Vec(id, 44, 100, 200, 3);
  EXPECT_EQ(Read(id, 54), (std::vector<float>{5, 6, 7}));
  EXPECT_EQ(Read(id, 55), (std::vector<float>{100, 200, 3}));
  Vec(id, 58, 2, 2, 1);
  pf::Vector4 scale{};
  ASSERT_EQ(planes_->GetPlaneScale(0, static_cast<uint32_t>(id), &scale), 1);
  EXPECT_FLOAT_EQ(scale.x, 2);
  // A turn about z, after the scale of 2: the plane's model carries both.
  Vec(id, 48, 0, 0, 1.5f);
  const qnPlaneEntry* entry = planes_->FindEntry(static_cast<uint32_t>(id));
  ASSERT_NE(entry, nullptr);
  const qnModelBase* model = qnPlaneManager::GetEntryModel(*entry, 0);
  ASSERT_NE(model, nullptr);
  pf::Vector4 angles{};
  model->GetRotation(&angles);
  EXPECT_EQ(std::vector<float>({angles.x, angles.y, angles.z}), (std::vector<float>{0, 0, 1.5f}));
  const pf::Matrix& turned = model->ModelMatrix();
  // Vectors multiply from the left, so the turn's sine is positive in the first row and negative
  // in the second. With the scale of 2 the entries are about 0.141 and 1.995, while z keeps its
  // scale of 1.
  const float c = 2 * std::cos(1.5f), s = 2 * std::sin(1.5f);
  EXPECT_NEAR(turned.m[0][0], c, 1e-5);
  EXPECT_NEAR(turned.m[0][1], s, 1e-5);
  EXPECT_NEAR(turned.m[1][0], -s, 1e-5);
  EXPECT_NEAR(turned.m[1][1], c, 1e-5);
  EXPECT_NEAR(turned.m[2][2], 1, 1e-5);
  pf::Matrix m{};
  pf::Matrix custom{};
  custom.m[0][0] = custom.m[1][1] = custom.m[2][2] = custom.m[3][3] = 1;
  custom.m[3][0] = 9;
  Msg(id, 50, 0, &custom);
  ASSERT_EQ(planes_->GetPlaneMatrix(0, static_cast<uint32_t>(id), &m), 1);
  EXPECT_FLOAT_EQ(m.m[3][0], 9);

  // Reads of a task without a plane leave the caller's values alone.
  const int32_t bare = NewPlane();
  EXPECT_EQ(Read(bare, 54), (std::vector<float>{-99, -99, -99}));
}

TEST_F(SimplePlaneTaskTest, ShowsAndHidesWithTheParentAndKeepsItsOwnRequest) {
  const int32_t parent = ImagePlane(0, 0, 100, 100);
  const int32_t child = ImagePlane(0, 0, 10, 10, parent);
  const float offset[3] = {4, 5, 0};
  // Being the parent's child in the tree is not enough to follow it: 46 makes the link and stores
  // the offset, and 47 undoes it.
  Msg(child, 46, 0, offset);
  Msg(parent, 40, 0, 1);
  EXPECT_EQ(Visible(parent), 1);
  EXPECT_EQ(Visible(child), 1);
  Msg(parent, 40, 0, 0);
  EXPECT_EQ(Visible(child), 0);
  EXPECT_TRUE(Plane(child)->hidden());
  // Nothing visible changes here, because the parent already hides the child. The request is
  // remembered and decides what happens when the parent is shown again.
  Msg(child, 40, 0, 0);
  Msg(parent, 40, 0, 1);
  EXPECT_EQ(Visible(parent), 1);
  EXPECT_EQ(Visible(child), 0) << "a child whose own request is 0 stays hidden";
  Msg(child, 40, 0, 1);
  EXPECT_EQ(Visible(child), 1);
}

TEST_F(SimplePlaneTaskTest, AttachedChildrenFollowTheParentThroughEveryGeneration) {
  const int32_t parent = ImagePlane(0, 0, 100, 100);
  Vec(parent, 42, 50, 50, 2);
  const int32_t child = ImagePlane(0, 0, 10, 10, parent);
  const int32_t grandchild = ImagePlane(0, 0, 5, 5, child);
  Vec(child, 46, 10, 20, 1);
  Vec(grandchild, 46, 1, 2, 1);
  Vec(parent, 44, 300, 100, 0);
  EXPECT_EQ(Read(child, 55), (std::vector<float>{300, 100, 0}));
  // The offset is subtracted in x and y but added in z: 50 - 10, 50 - 20 and 2 + 1. The grandchild
  // starts from its own parent's result: 40 - 1, 30 - 2 and 3 + 1. Because the place from 44 is
  // passed down unchanged, the smaller x puts the child 10 pixels to the right of the parent.
  EXPECT_EQ(Read(child, 54), (std::vector<float>{40, 30, 3}));
  EXPECT_EQ(Read(grandchild, 55), (std::vector<float>{300, 100, 0}));
  EXPECT_EQ(Read(grandchild, 54), (std::vector<float>{39, 28, 4}));
  // Rotation and scale reach attached descendants only.
  Vec(parent, 58, 3, 3, 1);
  pf::Vector4 scale{};
  planes_->GetPlaneScale(0, static_cast<uint32_t>(grandchild), &scale);
  EXPECT_FLOAT_EQ(scale.x, 3);
  Msg(child, 47);
  Vec(parent, 58, 4, 4, 1);
  planes_->GetPlaneScale(0, static_cast<uint32_t>(child), &scale);
  EXPECT_FLOAT_EQ(scale.x, 3) << "a detached child keeps its scale";
  // A destroyed descendant leaves a cleared route that forwarding skips.
  Msg(grandchild, kTaskMsgDelete);
  tree_->manager->RunFrame(1);
  Vec(parent, 44, 1, 1, 0);
  EXPECT_EQ(Read(parent, 55), (std::vector<float>{1, 1, 0}));
}

TEST_F(SimplePlaneTaskTest, AlphaKeepsTheColourAndBlendPresetsAreBounded) {
  const int32_t id = NewPlane();
  qnPlaneGeometry solid{0, 0, 0, 8, 8, 0, 0, 0xFF102030u};
  Msg(id, 37, 0, &solid);
  Msg(id, 52, 1, 0xFF102030);
  // 128 is 0x80 and replaces the top byte alone, so 0xFF102030 becomes 0x80102030.
  Msg(id, 56, 0, 128);
  int enable = 0;
  uint32_t argb = 0;
  screen_->GetPlaneFlatColor(&enable, &argb, static_cast<uint32_t>(id));
  EXPECT_EQ(enable, 1);
  EXPECT_EQ(argb, 0x80102030u);
  Msg(id, 52, 0, 0xFF000000);
  screen_->GetPlaneFlatColor(&enable, &argb, static_cast<uint32_t>(id));
  EXPECT_EQ(enable, 0);

  struct Case {
    intptr_t preset;
    int32_t kept;
  } cases[] = {{3, 3}, {5, 5}, {6, 0}, {-1, 0}, {0, 0}, {1, 1}};
  // The order of the cases matters: 6 comes right after 5, so reading 0 shows that a preset out of
  // range resets the blend and does not keep the previous one. The task and the plane entry each
  // hold the number and must agree.
  for (const Case& c : cases) {
    Msg(id, 73, 0, c.preset);
    EXPECT_EQ(Plane(id)->blend_preset(), c.kept) << c.preset;
    qnPlaneEntry entry{};
    ASSERT_EQ(planes_->GetEntry(static_cast<uint32_t>(id), &entry), 1);
    EXPECT_EQ(entry.blend, static_cast<uint32_t>(c.kept));
  }
}

TEST_F(SimplePlaneTaskTest, PiecesNeedAPositiveBoundedCount) {
  qnTexturedPiece pieces[2] = {};
  for (qnTexturedPiece& p : pieces) p.tile_index = -1;
  pieces[0].v[1].x = 16;
  pieces[0].v[2].y = 16;
  // The block holds two pieces, so a larger count, if accepted, would read past it. The 1 is
  // widened before the shift because a 32-bit int cannot be shifted by 40.
  for (intptr_t count : {intptr_t{0}, intptr_t{-1}, intptr_t{1} << 40}) {
    const int32_t id = NewPlane();
    Msg(id, 75, count, pieces);
    qnPlaneEntry entry{};
    EXPECT_EQ(planes_->GetEntry(static_cast<uint32_t>(id), &entry), 0) << count;
  }
  const int32_t id = NewPlane();
  Msg(id, 75, 1, pieces);
  qnPlaneEntry entry{};
  EXPECT_EQ(planes_->GetEntry(static_cast<uint32_t>(id), &entry), 1);
  // Pieces make a plane in the manager without giving the task a kind, so kNone does not prove
  // that a task has no plane. Ask the manager for the entry.
  EXPECT_EQ(Plane(id)->kind(), qnTaskSimplePlane::kNone);
}

TEST_F(SimplePlaneTaskTest, PatternGridMakesOneFollowingChildPerCellWithinTheCap) {
  const int32_t grid = NewPlane();
  qnPlanePattern pattern{{100, 50, 1, 32, 16, 0, 0, 0}, 3, 2};
  Msg(grid, 39, 0, &pattern);
  EXPECT_EQ(Plane(grid)->kind(), qnTaskSimplePlane::kPattern);
  std::vector<int32_t> cells;
  Plane(grid)->ForEachChild([&](qnTaskBase* c) { cells.push_back(c->id()); });
  ASSERT_EQ(cells.size(), 6u);
  const float depth = Read(grid, 54)[2] + 1;  // the grid's depth plus the block's z
  // Cells come row by row, so cell 4 is column 1, row 1 and reads -(100 + 32) = -132 and -(50 +
  // 16) = -66. The sign is negative because this point is subtracted from the place: with the grid
  // at 7, that cell's left edge is 7 + 132 = 139.
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_STREQ(tree_->Find(cells[i])->name(), "ptn plane");
    const float c = static_cast<float>(i % 3), r = static_cast<float>(i / 3);
    EXPECT_EQ(Read(cells[i], 54), (std::vector<float>{-(100 + c * 32), -(50 + r * 16), depth})) << i;
  }
  Vec(grid, 44, 7, 8, 0);
  for (int32_t c : cells) EXPECT_EQ(Read(c, 55), (std::vector<float>{7, 8, 0}));

  // These sizes get past simpler checks: -3 x -3 has the positive product 9, 65536 x 65536 wraps
  // to 0 in 32 bits, and 4097 x 1 has valid signs and a small product but is still refused.
  for (qnPlanePattern bad :
       {qnPlanePattern{{0, 0, 0, 4, 4, 0, 0, 0}, 0, 5}, qnPlanePattern{{0, 0, 0, 4, 4, 0, 0, 0}, -3, -3},
        qnPlanePattern{{0, 0, 0, 4, 4, 0, 0, 0}, 65536, 65536}, qnPlanePattern{{0, 0, 0, 4, 4, 0, 0, 0}, 4097, 1}}) {
    const int32_t id = NewPlane();
    Msg(id, 39, 0, &bad);
    int children = 0;
    Plane(id)->ForEachChild([&](qnTaskBase*) { ++children; });
    EXPECT_EQ(children, 0) << bad.columns << " x " << bad.rows;
  }
}

TEST_F(SimplePlaneTaskTest, RegistersAsAButtonWithItsPlaceAsTheHitRectangle) {
  const int32_t id = ImagePlane(0, 0, 100, 40);
  Vec(id, 42, 10, 10, 5);
  Vec(id, 44, 200, 300, 0);
  Msg(id, 76, 0, 9);
  const auto reg = ToInput(110);
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg[0].first, 5) << "priority is the depth";
  EXPECT_TRUE(Plane(id)->button_registered());
  EXPECT_EQ(Plane(id)->notify_target(), script_);
  EXPECT_EQ(Plane(id)->user_value(), 9);
  // Every later move sends the new rectangle.
  Vec(id, 44, 250, 300, 0);
  // Left and top are the place minus the origin, 250 - 10 and 300 - 10. Adding the plane's 100 by
  // 40 gives 340 and 330.
  EXPECT_EQ(LastRect(), (std::vector<int32_t>{240, 290, 340, 330}));
  // Removal takes the button off the input task.
  Msg(id, 60);
  ASSERT_EQ(ToInput(111).size(), 1u);
  EXPECT_FALSE(Plane(id)->button_registered());
}

TEST_F(SimplePlaneTaskTest, StateImagesLockAndDisabledState) {
  const int32_t id = ImagePlane(0, 0, 100, 40);
  // The table is indexed by state: entry 0 serves kNormal and entry 1 kOver. Sending it applies
  // the current state at once, so x is 10 before any pointer message arrives.
  qnPlaneStateImage table[4] = {{1, 10, 10}, {1, 20, 20}, {1, 30, 30}, {1, 40, 40}};
  Msg(id, 64, TaskParam(table), 0);
  EXPECT_EQ(Read(id, 55, 1)[0], 10);
  Msg(id, 6);
  EXPECT_EQ(Plane(id)->state(), qnTaskSimplePlane::kOver);
  EXPECT_EQ(Read(id, 55, 1)[0], 20);
  Msg(id, 7);
  EXPECT_EQ(Plane(id)->state(), qnTaskSimplePlane::kNormal);

  // Pressed and locked: pointer messages leave the state alone.
  Msg(id, 65, 0, static_cast<intptr_t>(0x80000002u));
  intptr_t out = 0;
  // One number carries both parts: the top bit is the lock and the rest the state, here 2 for
  // pressed. The answer is compared as 32 bits, so it does not matter whether it was widened with
  // its sign.
  Msg(id, 66, 0, 0, &out);
  EXPECT_EQ(static_cast<uint32_t>(out), 0x80000002u);
  Msg(id, 7);
  EXPECT_EQ(Plane(id)->state(), qnTaskSimplePlane::kPressed);

  // Disabled swallows presses: the owner hears nothing.
  Msg(id, 65, 0, 3);
  // 65 replaces both parts, so the 3 without a top bit also ends the lock. Below, the state holds
  // against message 6 because it is disabled, not because it is locked.
  Msg(id, 66, 0, 0, &out);
  EXPECT_EQ(out, 3);
  tree_->journal.clear();
  Msg(id, 4, 0, 1);
  Msg(id, 6);
  EXPECT_EQ(Plane(id)->state(), qnTaskSimplePlane::kDisabled);
  EXPECT_TRUE(tree_->Seen('m', kTaskMsgButtonPressed).empty());

  // Enabled again, a press with the pointer bits applies state 2 and tells the owner.
  Msg(id, 65, 0, 0);
  // The answers must be in place before the press and the release are sent, because the task asks
  // the input task while it handles them: the answer to 119 matters for the press, the one to 117
  // for the release.
  input_->answers[119] = 2;
  Msg(id, 4, 0, 1);
  EXPECT_EQ(Plane(id)->state(), qnTaskSimplePlane::kPressed);
  EXPECT_EQ(tree_->Seen('m', kTaskMsgButtonPressed), (std::vector<int32_t>{script_}));
  input_->answers[117] = 1;
  Msg(id, 4, 0, 0);
  EXPECT_EQ(Plane(id)->state(), qnTaskSimplePlane::kOver);
  Msg(id, 77);
  EXPECT_EQ(ToInput(111).size(), 1u);
}

TEST_F(SimplePlaneTaskTest, MeshAndShapePlanesFromKx2FilesTakeTheirBounds) {
  // The two triangles share the diagonal of a rectangle 64 wide and 32 high. Since it starts at
  // -8, 4 and not at 0, a size taken from the far corner alone would come out as 56 by 36.
  const qvrtest::Kx2Triangle a = {{{-8, 4, 0, 0xFFFFFFFFu}, {56, 4, 0, 0xFF00FF00u}, {56, 36, 0, 0xFF0000FFu}}};
  const qvrtest::Kx2Triangle b = {{{-8, 4, 0, 0xFFFFFFFFu}, {-8, 36, 0, 0xFF00FF00u}, {56, 36, 0, 0xFF0000FFu}}};
  WriteGameFile("mesh.kx2", qvrtest::WriteKx2({a, b}, -8, 4, 56, 36));
  WriteGameFile("short.kx2", qvrtest::WriteKx2({a}, -8, 4, 56, 36, 2));
  struct Case {
    int32_t message;
    int32_t kind;
    bool textured;
  } cases[] = {{61, qnTaskSimplePlane::kMesh, true}, {62, qnTaskSimplePlane::kShape, false}};
  for (const Case& c : cases) {
    const int32_t id = NewPlane();
    Msg(id, c.message, 0, "mesh.kx2");
    EXPECT_EQ(Plane(id)->kind(), c.kind);
    float w = 0, h = 0;
    Msg(id, 67, TaskParam(&w), TaskParam(&h));
    EXPECT_FLOAT_EQ(w, 64);
    EXPECT_FLOAT_EQ(h, 32);
    float corner[3] = {}, far[3] = {};
    Msg(id, 68, TaskParam(corner), TaskParam(far));
    EXPECT_EQ(std::vector<float>(corner, corner + 3), (std::vector<float>{-8, 4, 0})) << "the smaller bounding corner";
    EXPECT_EQ(std::vector<float>(far, far + 3), (std::vector<float>{56, 36, 0}));
    qnPlaneEntry entry{};
    ASSERT_EQ(planes_->GetEntry(static_cast<uint32_t>(id), &entry), 1);
    // Both messages read the same file, but only 61 keeps its triangles as a tile mesh. A shape
    // therefore counts 0 triangles although its bounds are the same.
    EXPECT_EQ(entry.tile_mesh != nullptr, c.textured);
    EXPECT_EQ(planes_->GetPlaneTriangleCount(static_cast<uint32_t>(id)), c.textured ? 2u : 0u);

    // A file that promises more triangles than it holds makes nothing.
    const int32_t bad = NewPlane();
    Msg(bad, c.message, 0, "short.kx2");
    EXPECT_EQ(Plane(bad)->kind(), qnTaskSimplePlane::kNone);
    EXPECT_EQ(planes_->FindEntry(static_cast<uint32_t>(bad)), nullptr);
  }
}

// The rows lit in each lit column of a window area, as the deviation of the
// column's middle row from `centre_y`: the largest one.
float LargestColumnShift(pf::MemoryWindow& window, int x0, int x1, float centre_y) {
  // Stays -1 when no pixel is lit. A real deviation is at least 0, so callers check for that
  // before they trust the number.
  float largest = -1;
  for (int x = x0; x < x1; ++x) {
    int top = -1, bottom = -1;
    for (int y = 0; y < 480; ++y) {
      if ((window.PixelAt(x, y) & 0xFFFFFFu) == 0) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    // The + 1 measures to the lower edge of the last row: rows 190 to 289 give (190 + 289 + 1) / 2
    // = 240, a shift of 0 for a centre of 240.
    if (top >= 0) largest = std::max(largest, std::fabs((static_cast<float>(top + bottom) + 1) / 2 - centre_y));
  }
  return largest;
}

TEST_F(SimplePlaneTaskTest, CoordinateModePicksTheProjectionCentre) {
  // Two white planes leaning back about their vertical middle: one keeps its
  // own translation as the centre of projection (0), the other the screen's
  // top-left corner (2), which pulls its near side away from that corner.
  int32_t ids[2];
  const int32_t modes[2] = {0, 2};
  const float centres[2] = {160, 480};
  for (int n = 0; n < 2; ++n) {
    ids[n] = NewPlane();
    qnPlaneGeometry g{0, 0, 0, 200, 100, 0, 0, 0xFFFFFFFFu};
    Msg(ids[n], 37, 0, &g);
    // 100, 50 is the middle of the plane, so it turns about its own centre. Unturned, the planes
    // would cover columns 60 to 260 and 380 to 580, each in its own half of the window, and the
    // halves can be measured separately.
    Vec(ids[n], 42, 100, 50, 0);
    Vec(ids[n], 44, centres[n], 240, 0);
    Vec(ids[n], 48, 0, 1.0f, 0);
    Msg(ids[n], 74, 0, modes[n]);
    Msg(ids[n], 40, 0, 1);
    qnPlaneEntry entry{};
    ASSERT_EQ(planes_->GetEntry(static_cast<uint32_t>(ids[n]), &entry), 1);
    EXPECT_EQ(entry.coord_mode, modes[n]);
  }
  Msg(ids[0], 74, 0, 1);
  qnPlaneEntry entry{};
  planes_->GetEntry(static_cast<uint32_t>(ids[0]), &entry);
  EXPECT_EQ(entry.coord_mode, 1);
  // Mode 0 must be back before the frame is drawn, since this plane is measured as the one
  // projected about its own translation.
  Msg(ids[0], 74, 0, 0);
  const int32_t bare = NewPlane();
  Msg(bare, 74, 0, 1);
  EXPECT_EQ(planes_->FindEntry(static_cast<uint32_t>(bare)), nullptr);

  screen_->RenderFrame();
  const float own = LargestColumnShift(*window_, 0, 320, 240);
  const float corner = LargestColumnShift(*window_, 320, 640, 240);
  ASSERT_GE(own, 0) << "the first plane is drawn";
  ASSERT_GE(corner, 0) << "the second plane is drawn";
  EXPECT_LE(own, 1.5f) << "about its own translation the plane stays centred on it";
  EXPECT_GE(corner, 10.0f) << "about the corner it does not";
}

TEST_F(SimplePlaneTaskTest, AttachedButtonsTellTheInputTaskWhenTheyAreShownOrHidden) {
  const int32_t parent = ImagePlane(0, 0, 100, 100);
  Msg(parent, 40, 0, 1);
  const int32_t child = ImagePlane(0, 0, 10, 10, parent);
  const int32_t quiet = ImagePlane(0, 0, 10, 10, parent);  // attached, never a button
  const float offset[3] = {0, 0, 0};
  Msg(child, 46, 0, offset);
  Msg(quiet, 46, 0, offset);
  Msg(child, 76, 0, 1);
  const int32_t loose = ImagePlane(0, 0, 10, 10);
  Msg(loose, 76, 0, 2);
  using Sent = std::vector<std::pair<intptr_t, intptr_t>>;
  // The steps build on each other: the fifth needs the child's own request from the fourth to be 0
  // still. Each pair is a button's id and a value. Hiding sends 0 with both 118 and 116, showing
  // sends 1 with 118 alone, and the quiet child appears nowhere because it is not a button.
  struct Step {
    int32_t target;
    intptr_t visible;
    Sent enable, hover;
  } steps[] = {
      {loose, 0, {}, {}},                       // not attached: the plane alone
      {parent, 0, {{child, 0}}, {{child, 0}}},  // the parent hides: disabled and not under the pointer
      {parent, 1, {{child, 1}}, {}},
      {child, 0, {{child, 0}}, {{child, 0}}},   // its own request, under a shown parent
      {parent, 1, {{child, 0}}, {{child, 0}}},  // the request keeps it hidden
      {child, 1, {{child, 1}}, {}},
  };
  for (const Step& s : steps) {
    tree_->journal.clear();
    Msg(s.target, 40, 0, s.visible);
    EXPECT_EQ(ToInput(118), s.enable) << s.target << " " << s.visible;
    EXPECT_EQ(ToInput(116), s.hover) << s.target << " " << s.visible;
  }
}

// An input task that answers the hit-rectangle query (114) with a rectangle
// the test chooses, as the real one answers with the registered rectangle.
int32_t g_hit_rect[4];
// Lives at namespace scope because the factory lambda below captures nothing, and whatever it
// hands to the task must outlive the tree.
std::vector<TaskEvent> g_input_journal;

class HitRectInput : public RecordingTask {
 public:
  using RecordingTask::RecordingTask;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override {
    // Answered here without reaching the base class, so these queries are not recorded. With a
    // null pointer nothing is written.
    if (type == 114) {
      if (auto* r = TaskParamPtr<int32_t>(p2)) std::copy(g_hit_rect, g_hit_rect + 4, r);
      return 0;
    }
    return RecordingTask::HandleMessage(sender, type, p1, p2, p3, out);
  }
};

class TooltipTest : public SimplePlaneTaskTest {
 protected:
  FactoryHook Customise() override {
    return [](qnTaskFactory& f) {
      f.Register(kTaskTypeInput, [](const qnTaskCreateArgs& a) -> qnTaskBase* {
        return new HitRectInput(a.frame_rate, a.id, a.name, &g_input_journal);
      });
    };
  }
};

TEST_F(TooltipTest, TooltipIsCentredAndKeptOnTheScreen) {
  struct Case {
    int32_t left, top, right, bottom;
    float x, y;
  } cases[] = {
      {200, 100, 300, 140, 230, 80},  // centred above the button
      {600, 100, 640, 140, 600, 80},  // pushed left so that it ends at the edge
      {10, 5, 110, 45, 40, 45},       // below when above would leave the screen
  };
  // The tip is 40 by 20. For the first button the middle is 250, so the tip starts at 250 - 20 =
  // 230 and 100 - 20 = 80. In the third case 5 - 20 is negative, so the tip takes the button's
  // bottom, 45. The button plane's own 10 by 10 plays no part.
  for (const Case& c : cases) {
    const int32_t button = ImagePlane(0, 0, 10, 10);
    const int32_t tip = ImagePlane(0, 0, 40, 20);
    Msg(tip, 40, 0, 1);
    qnPlaneStateImage table[4] = {{1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    Msg(button, 64, TaskParam(table), 0);
    Msg(button, 69, 0, tip);
    EXPECT_EQ(Visible(tip), 0) << "linking hides the tooltip";
    Msg(button, 70, 0, 1);
    // Copies four fields as one run, so they must stay adjacent and in this order in Case. Message
    // 6 places the tip, so the rectangle has to be set before it.
    std::copy(&c.left, &c.left + 4, g_hit_rect);
    Msg(button, 6);
    EXPECT_EQ(Visible(tip), 1);
    EXPECT_EQ(Read(tip, 55), (std::vector<float>{c.x, c.y, 0})) << c.left;
    Msg(button, 7);
    EXPECT_EQ(Visible(tip), 0);
  }
}

}  // namespace
