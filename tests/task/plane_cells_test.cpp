// Cells of an image plane driven as scripts drive them (messages 71, 72, 73
// and the plane's own protocol), followed frame by frame on the real plane
// manager: afterimages, streaks and ribbons, and the blocks that make none.
#include "task/plane_cells.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/shared_buffer.h"
#include "tests/support/kx2_writer.h"
#include "tests/task/plane_task_fixture.h"

namespace {

// Builds a block of n cells with k steps each that changes nothing by itself: the scale factors
// are 1, the offset and depth step stay zero, and an end alpha of 255 leaves an opaque plane's
// cells opaque. Tests alter single fields of the result to bring in one effect at a time.
qnPlaneCellBlock Block(int32_t n, int32_t k, int32_t mode, uint32_t end_alpha = 255) {
  qnPlaneCellBlock b{};
  b.count = n;
  b.steps = k;
  b.end_alpha = end_alpha;
  b.scale[0] = b.scale[1] = b.scale[2] = 1;
  b.mode = mode;
  return b;
}

// Helpers that drive a plane through messages and read its cells back from the plane manager by
// key. Record 0 of the history is the newest state of the plane itself; records 1 and up belong to
// the cells, and a higher number is older.
class PlaneCellsTest : public planetest::PlaneTaskFixture {
 protected:
  // A shown 32 x 20 image plane at translation (x, y).
  int32_t MovingPlane(float x, float y, float w = 32, float h = 20) {
    // Message 40 with 1 shows the plane and with 0 hides it; message 44 sets the translation that
    // message 55 reads back.
    const int32_t id = ImagePlane(0, 0, w, h);
    Msg(id, 40, 0, 1);
    Vec(id, 44, x, y, 0);
    return id;
  }
  // The 1 switches the cells on with the given block; message 71 with 0 takes them off again.
  void Cells(int32_t id, const qnPlaneCellBlock& block) { Msg(id, 71, 1, &block); }
  // The key holds the plane's id in its upper 16 bits and the record number below, which is why a
  // history cannot go past record 65535.
  static uint32_t Key(int32_t id, int32_t i) { return qnPlaneCells::Key(static_cast<uint32_t>(id), i); }
  bool HasEntry(uint32_t key) { return planes_->FindEntry(key) != nullptr; }
  pf::Vector4 Translation(uint32_t key) {
    // Starting from -1 makes a read that writes nothing stand out from the positions, origins and
    // scales the tests expect; the readers below do the same.
    pf::Vector4 v{-1, -1, -1, -1};
    planes_->GetPlaneTranslation(0, key, &v);
    return v;
  }
  pf::Vector4 Origin(uint32_t key) {
    pf::Vector4 v{-1, -1, -1, -1};
    planes_->GetPlaneOrigin(0, key, &v);
    return v;
  }
  pf::Vector4 Scale(uint32_t key) {
    pf::Vector4 v{-1, -1, -1, -1};
    planes_->GetPlaneScale(0, key, &v);
    return v;
  }
  pf::Matrix Matrix(uint32_t key) {
    pf::Matrix m{};
    planes_->GetPlaneMatrix(0, key, &m);
    return m;
  }
  uint32_t Colour(uint32_t key, int* enable = nullptr) {
    uint32_t argb = 0;
    int on = 0;
    planes_->GetPlaneFlatColor(&on, &argb, key);
    if (enable) *enable = on;
    return argb;
  }
  // The cell planes an owner has in the plane list.
  int CellEntries(int32_t id) {
    // Counts by the upper half of the key. The plane's own entry is stored under the bare id, so
    // it is not counted with its cells.
    int n = 0;
    for (const qnPlaneEntry& e : planes_->Entries())
      if (e.owner >> 16 == static_cast<uint32_t>(id)) ++n;
    return n;
  }
  // Moves the plane by (dx, dy) and runs a frame, `frames` times.
  void Move(int32_t id, float dx, float dy, int frames) {
    // Each round reads the position back, adds the step and runs one frame, so every step becomes
    // one record of the history. With dx and dy zero it simply lets frames pass on a still plane.
    for (int f = 0; f < frames; ++f) {
      const std::vector<float> t = Read(id, 55);
      Vec(id, 44, t[0] + dx, t[1] + dy, t[2]);
      Frame();
    }
  }
};

TEST_F(PlaneCellsTest, AfterimagesTrailTheMovingPlaneByTheirHistory) {
  const int32_t id = MovingPlane(100, 50);
  // Three cells of two steps need six records, and cell i is shown from record 2 * i.
  Cells(id, Block(3, 2, qnPlaneCells::kAfterimages));
  ASSERT_TRUE(Plane(id)->cells().active());
  // Every second record shows a copy; the others have no plane and no key.
  for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(HasEntry(Key(id, i)), i % 2 == 0) << i;
  EXPECT_EQ(Plane(id)->cells().records()[1].key, 0u);
  EXPECT_EQ(Visible(Key(id, 2)), 0) << "cells start hidden";

  // Ten frames are more than the six records, so nothing of the history laid down at creation is
  // left. The plane ends at 100 + 10 * 5 = 150, and record 2 lies 2 * 5 behind it at 140.
  Move(id, 5, 0, 10);
  EXPECT_FLOAT_EQ(Read(id, 55)[0], 150);
  EXPECT_FLOAT_EQ(Translation(Key(id, 2)).x, 140) << "cell 1 is two frames behind";
  EXPECT_FLOAT_EQ(Translation(Key(id, 4)).x, 130);
  EXPECT_FLOAT_EQ(Translation(Key(id, 6)).x, 120) << "cell 3 is six frames behind";
  EXPECT_FLOAT_EQ(Translation(Key(id, 6)).y, 50);
  for (int32_t i : {2, 4, 6}) EXPECT_EQ(Visible(Key(id, i)), 1) << i;
}

TEST_F(PlaneCellsTest, CellsFadeAndShrinkTowardsTheLastAndStepInDepth) {
  const int32_t id = MovingPlane(10, 10);
  Vec(id, 42, 0, 0, 100);
  qnPlaneCellBlock block = Block(4, 1, qnPlaneCells::kAfterimages, 0);
  block.scale[0] = 0.5f;
  block.scale[1] = 0.5f;
  block.depth_step = 3;
  Cells(id, block);
  Frame();
  // Cell i of 4 goes i/4 of the way to the end values. Alpha runs from 255 to 0 and drops the
  // fraction: 255 * 3/4 = 191.25 gives 191. Scale runs from 1 to 0.5: 1 - 0.5 * 1/4 = 0.875.
  struct Case {
    int32_t record;
    uint32_t alpha;
    float scale;
  } cases[] = {{1, 191, 0.875f}, {2, 127, 0.75f}, {3, 63, 0.625f}, {4, 0, 0.5f}};
  for (const Case& c : cases) {
    int enable = 0;
    EXPECT_EQ(Colour(Key(id, c.record), &enable), c.alpha << 24 | 0xFFFFFFu) << c.record;
    EXPECT_EQ(enable, 1);
    EXPECT_FLOAT_EQ(Scale(Key(id, c.record)).x, c.scale) << c.record;
    EXPECT_FLOAT_EQ(Scale(Key(id, c.record)).z, 1);
    // The depth step is added to the origin the plane got from message 42, once per cell: 103 for
    // the first and 112 for the fourth.
    EXPECT_FLOAT_EQ(Origin(Key(id, c.record)).z, 100.0f + 3.0f * static_cast<float>(c.record));
  }

  // An end alpha past 255 brightens towards opaque and never spills into the colour.
  Msg(id, 56, 0, 0x40);
  Cells(id, Block(2, 1, qnPlaneCells::kAfterimages, 1000));
  Frame();
  EXPECT_EQ(Colour(Key(id, 1)) & 0xFFFFFFu, 0xFFFFFFu);
  // The last cell reaches the end alpha in full, so 1000 has to be held at 255. Shifted up
  // unchecked, 1000 (0x3E8) would leave 0xE8 as the alpha.
  EXPECT_EQ(Colour(Key(id, 2)), 0xFFFFFFFFu);
}

TEST_F(PlaneCellsTest, StreaksStretchBetweenTheirNeighboursAlongTheMotion) {
  const float width = 32;
  for (int32_t mode : {qnPlaneCells::kShortStreaks, qnPlaneCells::kLongStreaks}) {
    const int32_t id = MovingPlane(100, 100, width);
    // Seven steps are asked for on purpose: these modes ignore the number, so the depth stays at 3
    // rather than 21.
    Cells(id, Block(3, 7, mode));
    EXPECT_EQ(Plane(id)->cells().depth(), 3) << "streaks keep one step per cell";
    Move(id, 0, 0, 5);
    for (int32_t i = 1; i <= 2; ++i) EXPECT_EQ(Scale(Key(id, i)).x, 1.0f) << "a still plane streaks by exactly 1";

    Move(id, 5, 0, 5);
    // A record's two neighbours are two frames apart, 2 * 5 = 10. Long streaks cover that whole
    // distance and short ones half of it, giving scales of 42/32 and 37/32 for a width of 32.
    const float reach = mode == qnPlaneCells::kShortStreaks ? 10.0f / 2 : 10.0f;
    for (int32_t i = 1; i <= 2; ++i) {
      EXPECT_FLOAT_EQ(Scale(Key(id, i)).x, (reach + width) / width) << mode << " " << i;
      // The neighbours lie left and right of the cell: the streak is turned by pi.
      EXPECT_NEAR(Matrix(Key(id, i)).m[0][0], -1, 1e-6) << mode;
      EXPECT_EQ(Visible(Key(id, i)), 1);
    }
    // A streak needs a newer and an older neighbour, and the last record has no older one.
    EXPECT_EQ(Visible(Key(id, 3)), 0) << "the oldest record is not placed";
    // Hiding and showing the plane leaves that one hidden.
    Msg(id, 40, 0, 0);
    Msg(id, 40, 0, 1);
    EXPECT_EQ(Visible(Key(id, 1)), 1);
    EXPECT_EQ(Visible(Key(id, 3)), 0);
  }
}

TEST_F(PlaneCellsTest, JoinedStreaksLinkTheAfterimages) {
  const float width = 32;
  const int32_t id = MovingPlane(0, 200, width);
  // The nine steps are ignored here too. Odd records hold the joining streaks and even records the
  // copies, so two cells use four records.
  Cells(id, Block(2, 9, qnPlaneCells::kJoinedStreaks));
  EXPECT_EQ(Plane(id)->cells().depth(), 4) << "two steps per cell";
  for (int32_t i = 1; i <= 4; ++i) EXPECT_TRUE(HasEntry(Key(id, i))) << i;
  Move(id, 0, 4, 6);  // downwards: the older neighbour is above
  for (int32_t i : {1, 3}) {
    // The neighbours of a streak are two frames of 4 apart, so it is stretched to (8 + 32) / 32 =
    // 1.25, while the copies between keep their scale.
    EXPECT_FLOAT_EQ(Scale(Key(id, i)).x, (8 + width) / width) << i;
    EXPECT_NEAR(Matrix(Key(id, i)).m[0][1], -1, 1e-6) << "turned by -pi/2";
  }
  for (int32_t i : {2, 4}) {
    EXPECT_FLOAT_EQ(Scale(Key(id, i)).x, 1) << i;
    EXPECT_FLOAT_EQ(Translation(Key(id, i)).y, Read(id, 55)[1] - 4.0f * static_cast<float>(i));
  }
  // Hiding the plane hides the joining streaks with the copies, and the
  // history stands still until it is shown again.
  Msg(id, 40, 0, 0);
  for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(Visible(Key(id, i)), 0) << i;
  // The plane is still moved while hidden below; an unchanged record shows that those frames add
  // nothing to the history.
  const float before = Plane(id)->cells().records()[1].translation.y;
  Move(id, 0, 4, 3);
  EXPECT_EQ(Plane(id)->cells().records()[1].translation.y, before);
  Msg(id, 40, 0, 1);
  EXPECT_EQ(Visible(Key(id, 2)), 1);
  EXPECT_EQ(Visible(Key(id, 1)), 0) << "streaks come back with the next frame";
  Frame();
  EXPECT_EQ(Visible(Key(id, 1)), 1);
}

TEST_F(PlaneCellsTest, AnOffsetLaysTheTrailBelowAndDriftsItUp) {
  const int32_t id = MovingPlane(300, 100);
  qnPlaneCellBlock block = Block(4, 1, qnPlaneCells::kAfterimages);
  // The offset acts in two ways: the first history is laid out against it, record i at 100 + 2 *
  // i, and each frame then adds it to every record that is shifted.
  block.offset[1] = -2;
  Cells(id, block);
  const qnPlaneCellRecord* r = Plane(id)->cells().records();
  for (int32_t i = 0; i <= 4; ++i) EXPECT_FLOAT_EQ(r[i].translation.y, 100.0f + 2.0f * static_cast<float>(i)) << i;
  Frame();
  r = Plane(id)->cells().records();
  // Record i now holds what record i - 1 held, moved by -2: 100 + 2 * (i - 1) - 2. Record 1 is
  // therefore at 98.
  for (int32_t i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(r[i].translation.y, 100.0f + 2.0f * static_cast<float>(i) - 4) << i;
  // With these four frames, five have passed, so all four records started as the plane's state at
  // 100 and have drifted by -2 for each frame of their age.
  Move(id, 0, 0, 4);
  for (int32_t i = 1; i <= 4; ++i) {
    EXPECT_FLOAT_EQ(Translation(Key(id, i)).y, 100.0f - 2.0f * static_cast<float>(i)) << i;
    EXPECT_FLOAT_EQ(Translation(Key(id, i)).x, 300) << i;
  }
}

TEST_F(PlaneCellsTest, RibbonsCutThePlaneIntoStripsAndTurnWithTheMotion) {
  // In these rows the strip is the middle one or two units of the whole-number size, and the cut
  // is what lies before it: 10 = 4 + 2 + 4, and 11.5 counts as 11 = 5 + 1 + 5.
  struct Case {
    int32_t mode;
    float w, h;
    float cut, strip;  // f and r of the strip layout
  } cases[] = {
      {qnPlaneCells::kRibbonDown, 32, 10, 4, 2},     // even height: strips of 2 after 4
      {qnPlaneCells::kRibbonDown, 32, 11.5f, 5, 1},  // odd: strips of 1 after 5
      {qnPlaneCells::kRibbonAcross, 7, 20, 3, 1},
      {qnPlaneCells::kRibbonAcross, 8, 20, 3, 2},
  };
  for (const Case& c : cases) {
    const int32_t id = MovingPlane(100, 100, c.w, c.h);
    Cells(id, Block(3, 1, c.mode));
    ASSERT_TRUE(Plane(id)->cells().active()) << c.mode;
    EXPECT_FLOAT_EQ(Plane(id)->cells().strip_length(), c.strip);
    const bool down = c.mode == qnPlaneCells::kRibbonDown;
    const float size = down ? c.h : c.w;
    // For height 10 the plane is scaled to (10 - (4 - 2)) / 10 = 0.8 and each strip to 2 / 10 =
    // 0.2.
    const float along_plane = (size - (c.cut - c.strip)) / size;
    const float along_cell = c.strip / size;
    const pf::Vector4 s = Scale(static_cast<uint32_t>(id));
    EXPECT_FLOAT_EQ(down ? s.y : s.x, along_plane) << c.mode << " " << size;
    EXPECT_FLOAT_EQ(down ? s.x : s.y, 1);
    for (int32_t i = 1; i <= 2; ++i) {
      const pf::Vector4 t = Translation(Key(id, i)), cs = Scale(Key(id, i));
      EXPECT_FLOAT_EQ(down ? t.y : t.x, 100 + c.cut) << i;
      EXPECT_FLOAT_EQ(down ? cs.y : cs.x, along_cell) << i;
    }
    // The last strip starts one strip length past the others, for height 10 at 100 + 4 + 2 = 106.
    EXPECT_FLOAT_EQ(down ? Translation(Key(id, 3)).y : Translation(Key(id, 3)).x, 100 + c.cut + c.strip);
  }

  // Moving left, the ribbon trails to the right: the plane turns by -pi/2
  // once (not once more each frame), the strips stretch over the distance
  // between their neighbours and sit half a strip down.
  const int32_t id = MovingPlane(400, 300, 32, 10);
  Cells(id, Block(3, 1, qnPlaneCells::kRibbonDown));
  Move(id, -5, 0, 6);
  const pf::Matrix m = Matrix(static_cast<uint32_t>(id));
  EXPECT_NEAR(m.m[0][0], 0, 1e-6);
  EXPECT_NEAR(m.m[0][1], -1, 1e-6);
  EXPECT_NEAR(m.m[1][0], 1, 1e-6);
  for (int32_t i = 1; i <= 2; ++i) {
    // Height 10 gives strips of 2, and the neighbours are two frames of 5 apart, hence a scale of
    // (10 + 2) / 2 = 6.
    EXPECT_FLOAT_EQ(Scale(Key(id, i)).y, (10 + 2) / 2.0f) << i;
    EXPECT_FLOAT_EQ(Origin(Key(id, i)).y, 1) << i;
    EXPECT_NEAR(Matrix(Key(id, i)).m[0][1], -1, 1e-6) << i;
  }
  EXPECT_FLOAT_EQ(Origin(Key(id, 3)).y, 0);
  EXPECT_FLOAT_EQ(Translation(Key(id, 3)).x, 385) << "three frames behind";
  // A matrix the script sets afterwards is the one the ribbon turns.
  pf::Matrix custom{};
  custom.m[0][0] = custom.m[1][1] = custom.m[2][2] = custom.m[3][3] = 2;
  Msg(id, 50, 0, &custom);
  Move(id, -5, 0, 2);
  // Both frames turn the script's matrix afresh, so its 2 ends up as -2 in m[0][1]. Turning the
  // already turned matrix again would add up to pi and put -2 into m[0][0] instead.
  EXPECT_NEAR(Matrix(static_cast<uint32_t>(id)).m[0][1], -2, 1e-5);
  EXPECT_NEAR(Matrix(static_cast<uint32_t>(id)).m[0][0], 0, 1e-5);
}

TEST_F(PlaneCellsTest, BlocksThatCannotMakeCellsMakeNone) {
  // Besides zero, negative and unknown-mode values, these exceed 65535 records: 256 * 256 is
  // 65536, and 40000 cells in mode 1 take 80000. The last product would wrap to 1 in 32 bits, so a
  // check on the wrapped value would accept it.
  const qnPlaneCellBlock bad[] = {
      Block(0, 1, 0),     Block(-1, 1, 0),    Block(1, 0, 0),      Block(3, -1, 0),
      Block(1, 1, 6),     Block(1, 1, -1),    Block(65536, 1, 0),  Block(256, 256, 0),
      Block(40000, 1, 1), Block(65536, 0, 2), Block(1, -65536, 0), Block(0x7FFFFFFF, 0x7FFFFFFF, 0),
  };
  const int32_t id = MovingPlane(0, 0);
  for (const qnPlaneCellBlock& b : bad) {
    Cells(id, b);
    EXPECT_FALSE(Plane(id)->cells().active()) << b.count << " x " << b.steps << " mode " << b.mode;
    EXPECT_EQ(Plane(id)->cells().records(), nullptr);
    EXPECT_EQ(CellEntries(id), 0);
  }
  Msg(id, 71, 1, 0);
  EXPECT_FALSE(Plane(id)->cells().active()) << "no block";

  // The largest history a key can number is taken; one more is not.
  EXPECT_TRUE(qnPlaneCells::BlockUsable(Block(65535, 1, 0), 1, 1));
  // 257 * 255 is exactly 65535. In mode 1 below, 32768 cells need 65536 records and are refused,
  // while 32767 need 65534 and fit.
  EXPECT_TRUE(qnPlaneCells::BlockUsable(Block(257, 255, 0), 1, 1));
  EXPECT_FALSE(qnPlaneCells::BlockUsable(Block(32768, 9, 1), 1, 1));
  EXPECT_TRUE(qnPlaneCells::BlockUsable(Block(32767, 0, 1), 1, 1)) << "mode 1 takes two steps whatever K says";
  // Streaks and ribbons divide by the plane's size.
  for (int32_t mode = 1; mode <= 5; ++mode) {
    EXPECT_FALSE(qnPlaneCells::BlockUsable(Block(2, 1, mode), 0, 10)) << mode;
    EXPECT_FALSE(qnPlaneCells::BlockUsable(Block(2, 1, mode), 10, 0)) << mode;
    // NAN compares false with everything, so a test of the form "size <= 0" would let it through.
    EXPECT_FALSE(qnPlaneCells::BlockUsable(Block(2, 1, mode), NAN, 10)) << mode;
  }
  EXPECT_TRUE(qnPlaneCells::BlockUsable(Block(2, 1, 0), 0, 0)) << "afterimages do not";
  const int32_t flat = MovingPlane(0, 0, 0, 16);
  Cells(flat, Block(2, 1, qnPlaneCells::kShortStreaks));
  EXPECT_FALSE(Plane(flat)->cells().active());
}

TEST_F(PlaneCellsTest, PlanesWhoseStateCannotBeReadMakeNoCells) {
  const int32_t none = NewPlane();
  Cells(none, Block(2, 1, 0));
  EXPECT_FALSE(Plane(none)->cells().active()) << "no plane";

  const int32_t callback = NewPlane();
  Msg(callback, 38);
  Cells(callback, Block(2, 1, 0));
  EXPECT_FALSE(Plane(callback)->cells().active()) << "a callback plane has no flat colour";

  const int32_t recorded = NewPlane();
  Msg(recorded, 63, 1, "kept");
  Cells(recorded, Block(2, 1, 0));
  EXPECT_FALSE(Plane(recorded)->cells().active());

  // Out of memory: nothing, and the next try works.
  const int32_t id = MovingPlane(0, 0);
  // The failure switch is not tied to one plane, so it is turned off straight after the one call
  // it is meant for.
  qn::SetSharedBufferAllocFailure(true);
  Cells(id, Block(2, 1, 0));
  qn::SetSharedBufferAllocFailure(false);
  EXPECT_FALSE(Plane(id)->cells().active());
  EXPECT_EQ(CellEntries(id), 0);
  Cells(id, Block(2, 1, 0));
  EXPECT_TRUE(Plane(id)->cells().active());
  EXPECT_EQ(CellEntries(id), 2);

  // A plane only recorded after it was made has its state, but nothing a
  // cell could copy: cells without planes.
  const int32_t kept = MovingPlane(0, 0);
  Msg(kept, 63, 0, "kept");
  Cells(kept, Block(2, 1, 0));
  EXPECT_TRUE(Plane(kept)->cells().active());
  EXPECT_EQ(CellEntries(kept), 0);
  // The frame has to cope with cells that are active but have no plane entries to update.
  Frame();
}

TEST_F(PlaneCellsTest, CellsGoWithMessage71OffANewBlockOrTheDeleteRequestButNotWithMessage60) {
  const int32_t id = MovingPlane(0, 0);
  Cells(id, Block(2, 2, qnPlaneCells::kJoinedStreaks));
  // Two streaks and two copies.
  EXPECT_EQ(CellEntries(id), 4);
  Msg(id, 71, 0, 0);
  EXPECT_EQ(CellEntries(id), 0) << "the joining streaks go too";
  EXPECT_FALSE(Plane(id)->cells().active());

  Cells(id, Block(5, 1, 0));
  Cells(id, Block(2, 1, 0));
  EXPECT_EQ(CellEntries(id), 2) << "a new block replaces the cells";

  Msg(id, 60);
  EXPECT_FALSE(HasEntry(static_cast<uint32_t>(id)));
  EXPECT_EQ(CellEntries(id), 2) << "removing the plane leaves its cells";
  Frame();  // no plane to read: nothing moves, nothing breaks
  EXPECT_TRUE(Plane(id)->cells().active());

  const int32_t other = MovingPlane(0, 0);
  Cells(other, Block(3, 1, 0));
  Msg(other, kTaskMsgDelete);
  EXPECT_EQ(CellEntries(other), 0);
  EXPECT_FALSE(HasEntry(static_cast<uint32_t>(other)));
}

TEST_F(PlaneCellsTest, PushedStatesEnterTheHistoryOnlyWithCells) {
  const int32_t id = MovingPlane(10, 20);
  qnPlaneCellRecord pushed{};
  // These two fields get odd values so that they would be noticed in record 0 if they were copied
  // along.
  pushed.has_plane = 77;
  pushed.key = 0xDEAD;
  pushed.visible = 1;
  pushed.translation = {500, 400, 0, 1};
  pushed.scale = {2, 2, 1, 1};
  pushed.argb = 0x80112233u;
  Msg(id, 72, 0, &pushed);
  EXPECT_EQ(Plane(id)->cells().records(), nullptr);
  EXPECT_EQ(CellEntries(id), 0) << "without cells nothing happens";

  qnPlaneCellBlock block = Block(2, 1, 0, 0x80);
  block.offset[0] = 1;
  Cells(id, block);
  Msg(id, 72, 0, &pushed);
  const qnPlaneCellRecord* r = Plane(id)->cells().records();
  EXPECT_EQ(r[0].key, 0u) << "words 0 and 1 are not taken";
  EXPECT_EQ(r[0].has_plane, 0);
  EXPECT_FLOAT_EQ(r[0].translation.x, 500);
  EXPECT_EQ(r[0].argb, 0x80112233u);
  // Pushing shifts the history as a frame does: the old newest state at 10 moves to record 1 and
  // gains the offset of 1. Record 1 was laid out at 9, so it arrives in record 2 at 10.
  EXPECT_FLOAT_EQ(r[1].translation.x, 11) << "the old newest state shifted with the offset";
  EXPECT_EQ(r[1].key, Key(id, 1));
  EXPECT_FLOAT_EQ(r[2].translation.x, 10);
  // The next frame shifts the pushed state onto the first cell.
  Frame();
  EXPECT_FLOAT_EQ(Translation(Key(id, 1)).x, 501);
  EXPECT_FLOAT_EQ(Scale(Key(id, 1)).x, 2);
  // The fade starts from the alpha stored in the record, not the plane's current one: from 0x80 to
  // the end alpha 0x80 it stays 0x80. The block's scale factor of 1 likewise leaves the pushed
  // scale of 2.
  EXPECT_EQ(Colour(Key(id, 1)), 0x80112233u);
}

TEST_F(PlaneCellsTest, BlendPresetReachesTheCellsNowAndLater) {
  const int32_t id = MovingPlane(0, 0);
  Cells(id, Block(2, 1, 0));
  Msg(id, 73, 0, 4);
  qnPlaneEntry entry{};
  ASSERT_EQ(planes_->GetEntry(Key(id, 2), &entry), 1);
  EXPECT_EQ(entry.blend, 4u);
  Cells(id, Block(3, 1, 0));
  ASSERT_EQ(planes_->GetEntry(Key(id, 3), &entry), 1);
  EXPECT_EQ(entry.blend, 4u) << "kept for cells made later";
  Msg(id, 73, 0, 9);
  ASSERT_EQ(planes_->GetEntry(Key(id, 1), &entry), 1);
  // Preset 9 is not passed on as it stands; the cells fall back to 0 instead of keeping the
  // earlier 4.
  EXPECT_EQ(entry.blend, 0u);
}

TEST_F(PlaneCellsTest, SolidAndMeshPlanesMakeCellsOfTheirOwnKind) {
  const int32_t solid = NewPlane();
  qnPlaneGeometry g{0, 0, 0, 16, 16, 0, 0, 0xFF336699u};
  Msg(solid, 37, 0, &g);
  Cells(solid, Block(2, 1, 0));
  qnPlaneEntry entry{};
  ASSERT_EQ(planes_->GetEntry(Key(solid, 1), &entry), 1);
  ASSERT_NE(entry.mesh, nullptr);
  EXPECT_EQ(entry.tile_mesh, nullptr) << "a solid copy";

  const qvrtest::Kx2Triangle tri = {{{0, 0, 0, 0xFFFFFFFFu}, {40, 0, 0, 0xFFFFFFFFu}, {40, 24, 0, 0xFFFFFFFFu}}};
  // The last four numbers are the bounds, 40 x 24, which serve as the plane's size when the mesh
  // is streaked.
  WriteGameFile("trail.kx2", qvrtest::WriteKx2({tri}, 0, 0, 40, 24));
  const int32_t mesh = NewPlane();
  Msg(mesh, 61, 0, "trail.kx2");
  ASSERT_EQ(Plane(mesh)->kind(), qnTaskSimplePlane::kMesh);
  Msg(mesh, 40, 0, 1);
  Cells(mesh, Block(2, 1, qnPlaneCells::kLongStreaks));
  ASSERT_TRUE(Plane(mesh)->cells().active()) << "a mesh streaks against its bounds";
  ASSERT_EQ(planes_->GetEntry(Key(mesh, 1), &entry), 1);
  EXPECT_NE(entry.tile_mesh, nullptr);
  Move(mesh, 10, 0, 4);
  // At 10 per frame the neighbours are 20 apart, and a long streak covers all of it: 60 / 40 =
  // 1.5.
  EXPECT_FLOAT_EQ(Scale(Key(mesh, 1)).x, (20 + 40) / 40.0f);
}

}  // namespace
