// The rectangle accumulator: clipping to its limit, growing the union and
// reporting whether it grew.
#include <gtest/gtest.h>

#include "graphics/dirty_rect.h"
#include "graphics/image_rect.h"

namespace {

testing::AssertionResult AreaIs(const qnDirtyRect& d, qnRect want) {
  const qnRect& a = d.area;
  if (RectsEqual(a, want)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "area (" << a.left << "," << a.top << "," << a.right << "," << a.bottom << ")";
}

TEST(DirtyRect, GrowsToHoldEveryRectangleAndSaysWhenItGrew) {
  qnDirtyRect d;
  const qnRect a{10, 10, 20, 20}, inside{12, 12, 18, 18}, right{15, 5, 30, 12};
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_EQ(d.Add(&a), 1);
  EXPECT_EQ(d.Add(&inside), 0);
  EXPECT_TRUE(AreaIs(d, a)) << "a rectangle inside the union changes nothing";
  EXPECT_EQ(d.Add(&right), 1);
  EXPECT_TRUE(AreaIs(d, {10, 5, 30, 20}));
  qnRect got;
  EXPECT_EQ(d.Get(&got), 1);
  EXPECT_TRUE(RectsEqual(got, qnRect{10, 5, 30, 20}));
  d.Empty();
  EXPECT_EQ(d.Get(&got), 0);
}

TEST(DirtyRect, EmptyRectanglesMarkNothing) {
  qnDirtyRect d;
  const qnRect flat{5, 5, 5, 9}, inverted{20, 20, 10, 10}, a{0, 0, 4, 4};
  EXPECT_EQ(d.Add(&flat), 0);
  EXPECT_EQ(d.Add(&inverted), 0);
  EXPECT_TRUE(d.IsEmpty());
  d.Add(&a);
  EXPECT_EQ(d.Add(&inverted), 0);
  EXPECT_TRUE(AreaIs(d, a));
}

TEST(DirtyRect, ALimitClipsEveryRectangleAndNullMeansAllOfIt) {
  qnDirtyRect d;
  d.Reset({0, 0, 100, 50});
  const qnRect across{-10, 40, 20, 70}, outside{100, 0, 120, 10};
  EXPECT_EQ(d.Add(&across), 1);
  EXPECT_TRUE(AreaIs(d, {0, 40, 20, 50}));
  EXPECT_EQ(d.Add(&outside), 0);
  EXPECT_EQ(d.Add(nullptr), 1);
  EXPECT_TRUE(AreaIs(d, {0, 0, 100, 50}));
  // Without a limit "everything" has no meaning: nothing changes and nothing is claimed.
  qnDirtyRect free_area;
  EXPECT_EQ(free_area.Add(nullptr), 0);
  EXPECT_TRUE(free_area.IsEmpty());
  // A new limit starts a new union.
  d.Reset({0, 0, 10, 10});
  EXPECT_TRUE(d.IsEmpty());
}

}  // namespace
