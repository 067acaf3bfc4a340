// Scroll bars and sliders: their #OBJECT set-up and the flags the task
// takes.
#include <gtest/gtest.h>

#include "tests/uiscript/fe_objects_fixture.h"
#include "uiscript/fe_control_objects.h"

namespace {

using qvrtest::FeObjectScript;

class FeControlObjects : public FeObjectScript {};

TEST_F(FeControlObjects, ObjectLinesSetScrollBarsAndSliders) {
  Load({"#DEFINE", "SCROLL bar", "SCROLL plain", "SLIDER knob", "PLANE view",
        "#OBJECT FILE POS POS2 VRAM PRI PRI_P DISP TYPE PL", "bar sb.hg3 10,20 parts.hg3:3 4,5 0 77 1 1 view",
        "knob kn.hg3 10,20 parts.hg3:6 4,5 2 77 1 1 view"});
  EXPECT_TRUE(errors_.lines.empty());
  const qnFEScriptObjScroll* bar = qn::fe::AsScroll(Find("bar"));
  ASSERT_NE(bar, nullptr);
  EXPECT_STREQ(bar->file_name(), "sb.hg3");
  EXPECT_EQ(bar->file_changed(), 1);
  EXPECT_EQ(bar->x(), 10);
  EXPECT_EQ(bar->y(), 20);
  EXPECT_STREQ(bar->pos2().name.c_str(), "parts.hg3");
  EXPECT_EQ(bar->pos2().number, 3);
  EXPECT_EQ(bar->area_a(), 4);
  EXPECT_EQ(bar->area_b(), 5);
  EXPECT_EQ(bar->priority(), 20);  // PRI 0
  EXPECT_EQ(bar->secondary_priority(), 77);
  EXPECT_EQ(bar->shown(), 1);
  EXPECT_EQ(bar->bar_type(), 1);
  EXPECT_EQ(bar->changed(), 1);
  // Without PRI a scroll bar keeps its own priority.
  const qnFEScriptObjScroll* plain = qn::fe::AsScroll(Find("plain"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->priority(), 10);
  EXPECT_EQ(plain->secondary_priority(), 1000);

  // A slider has no POS, VRAM, PRI_P or TYPE: its place comes from POS2.
  const qnFEScriptObjSlider* knob = qn::fe::AsSlider(Find("knob"));
  ASSERT_NE(knob, nullptr);
  EXPECT_STREQ(knob->file_name(), "kn.hg3");
  EXPECT_EQ(knob->rectangle(), qnFERect{});
  EXPECT_EQ(knob->pos2().number, 6);
  EXPECT_EQ(knob->pos2().set, 1);
  EXPECT_EQ(knob->priority(), 22);
  EXPECT_EQ(knob->shown(), 1);
  EXPECT_STREQ(knob->plane_name(), "view");
  EXPECT_EQ(knob->vertical(), 0);
}

TEST(FeControlFlags, ValuesAndRangesAreTakenWithTheirFlags) {
  qnFEScriptObjScroll bar(nullptr);
  bar.SetRange(0, 100, 10);
  bar.SetValue(500);  // `pos` sets the value without a bound
  EXPECT_EQ(bar.range_changed(), 1);
  EXPECT_EQ(bar.value_changed(), 1);
  // A value read back before the task runs is not sent to it.
  EXPECT_EQ(bar.TakeValue(), 500);
  EXPECT_EQ(bar.value_changed(), 0);
  int32_t minimum = -1, maximum = -1, page = -1;
  bar.TakeRange(&minimum, &maximum, &page);
  EXPECT_EQ(bar.range_changed(), 0);
  EXPECT_EQ(page, 10);
  EXPECT_EQ(bar.changed(), 0);

  qnFEScriptObjSlider knob(nullptr);
  knob.SetPlaneLink("", 0);
  EXPECT_EQ(knob.changed(), 0);
  knob.SetPlaneLink("view", 0);
  EXPECT_EQ(knob.changed(), 1);
  knob.SetRange(1, 9);
  knob.TakeRange(&minimum, &maximum);
  EXPECT_EQ(maximum, 9);
  EXPECT_EQ(knob.range_changed(), 0);
  EXPECT_EQ(knob.TakeFileChanged(), 0);
  ASSERT_TRUE(knob.SetFileName("k.hg3"));
  EXPECT_EQ(knob.TakeFileChanged(), 1);
}

}  // namespace
