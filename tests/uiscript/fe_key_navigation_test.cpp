// Key navigation between buttons: the search order inside a grid, disabled
// buttons, attached scroll bars and sliders, links to other grids, and
// grids and links a script got wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/uiscript/fe_objects_fixture.h"
#include "uiscript/fe_button_object.h"
#include "uiscript/fe_control_objects.h"

namespace {

using qvrtest::FeObjectScript;

class FeKeyNavigation : public FeObjectScript {
 protected:
  // The new focus as "name[index]", or "" when the focus stays.
  std::string Move(int32_t direction, const char* name, int32_t index = 0) {
    std::string to;
    int32_t to_index = -1;
    if (!context_.NavigateKey(direction, name, index, &to, &to_index)) return "";
    return to + "[" + std::to_string(to_index) + "]";
  }
};

// Grid 0, 3 x 3:        Grid 1 (below grid 0), 2 x 1:   Grid 2: only a disabled button.
//   a  b  c               p  q                          Grid 3 -> 4 <-> 5: links round, no
//                                                       buttons in 4 and 5.
//   d  .  e
//   .  f  .
TEST_F(FeKeyNavigation, TheSearchGoesLineByLineNearestColumnFirst) {
  Load({"#KEYBLOCK 6",
        "0 3,3 -1,1,-1,2",
        "1 2,1 0,-1,-1,-1",
        "2 1,1 -1,-1,-1,1",
        "3 1,1 -1,-1,4,-1",
        "4 1,1 -1,-1,5,-1",
        "5 1,1 -1,-1,4,-1",
        "#DEFINE",
        "BUTTON a",
        "BUTTON b",
        "BUTTON c",
        "BUTTON d",
        "BUTTON e",
        "BUTTON f",
        "BUTTON p",
        "BUTTON q",
        "BUTTON x",
        "BUTTON lone",
        "#OBJECT KEYBLOCK POS ENABLE",
        "a 0,0,0 0,0 1",
        "b 0,1,0 100,0 1",
        "c 0,2,0 200,0 1",
        "d 0,0,1 0,100 1",
        "e 0,2,1 200,100 1",
        "f 0,1,2 100,200 1",
        "p 1,0,0 0,300 1",
        "q 1,1,0 250,300 1",
        "x 2,0,0 0,0 0",
        "lone 3,0,0 0,0 1"});
  EXPECT_TRUE(errors_.lines.empty());
  struct Case {
    int32_t direction;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {kFEKeyRight, "a", "b[0]"},
      // Up from column 1 into a row with buttons in columns 0 and 2: 0.
      {kFEKeyUp, "f", "d[0]"},
      {kFEKeyDown, "b", "d[0]"},
      {kFEKeyDown, "d", "f[0]"},
      {kFEKeyUp, "d", "a[0]"},
      {kFEKeyLeft, "e", "b[0]"},
      {kFEKeyLeft, "b", "a[0]"},
      // The top row with no link up: the focus stays.
      {kFEKeyUp, "b", ""},
      {kFEKeyLeft, "a", ""},
      // Down off the grid: grid 1, the button nearest to the focus.
      {kFEKeyDown, "f", "p[0]"},
      {kFEKeyDown, "e", "f[0]"},
      // Up off grid 1: the nearest of grid 0 is f, not the d above p.
      {kFEKeyUp, "p", "f[0]"},
      // Right off grid 0: grid 2 has no enabled button, so its own link to
      // grid 1 is followed.
      {kFEKeyRight, "c", "q[0]"},
      // Left of grid 3, grids 4 and 5 link round each other without a button.
      {kFEKeyLeft, "lone", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Move(c.direction, c.from), c.to) << c.from << " direction " << c.direction;
}

TEST_F(FeKeyNavigation, DisabledButtonsAreSkippedAndCannotHoldTheFocus) {
  Load({"#KEYBLOCK 1", "0 3,3", "#DEFINE", "BUTTON a", "BUTTON b", "BUTTON c", "BUTTON d", "BUTTON e",
        "#OBJECT KEYBLOCK ENABLE", "a 0,1,0 1", "b 0,0,1 0", "c 0,2,1 1", "d 0,1,2 1", "e 0,1,1 0"});
  // From d up: row 1 column 1 (e) and column 0 (b) are disabled: column 2.
  EXPECT_EQ(Move(kFEKeyUp, "d"), "c[0]");
  // From c left: column 1 holds e in c's row, disabled, so the rows next
  // to it, the smaller first: a.
  EXPECT_EQ(Move(kFEKeyLeft, "c"), "a[0]");
  EXPECT_EQ(Move(kFEKeyDown, "b"), "");
  EXPECT_EQ(context_.IsEnabledButton("b", 0), 0);
  EXPECT_EQ(context_.IsEnabledButton("a", 0), 1);
}

TEST_F(FeKeyNavigation, AFocusOffTheGridsDoesNotMove) {
  Load({"#KEYBLOCK 2", "0 2,2", "1 2,2", "#DEFINE", "BUTTON here", "BUTTON off", "BUTTON far", "BUTTON below",
        "IMAGE pic", "#OBJECT KEYBLOCK", "here 0,0,0", "off -1,0,0", "far 7,0,1", "below 2,0,1"});
  for (const char* from : {"off", "far", "below", "pic", "nobody"})
    for (int32_t direction = kFEKeyUp; direction <= kFEKeyRight; ++direction)
      EXPECT_EQ(Move(direction, from), "") << from << " " << direction;
  EXPECT_EQ(Move(4, "here"), "");
  EXPECT_EQ(Move(-1, "here"), "");
}

TEST_F(FeKeyNavigation, AnAttachedScrollBarStepsWhenTheFocusCannotMove) {
  Load({"#KEYBLOCK 1", "0 1,1", "#DEFINE", "BUTTON list", "BUTTON wide", "SCROLL bar", "SCROLL hbar",
        "#OBJECT KEYBLOCK", "list 0,0,0", "wide 0,0,0", "#OBJECT TYPE", "hbar 1"});
  auto* bar = qn::fe::AsScroll(Find("bar"));
  auto* hbar = qn::fe::AsScroll(Find("hbar"));
  ASSERT_TRUE(bar && hbar);
  bar->SetRange(0, 10, 3);
  hbar->SetRange(0, 2, 0);
  qn::fe::AsButton(Find("list"))->AttachObject("bar", 0);
  std::vector<int32_t> values;
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(Move(kFEKeyDown, "list"), "");
    values.push_back(bar->value());
  }
  // Down to the maximum less the page size, and no further.
  EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 7, 7}));
  EXPECT_EQ(bar->value_changed(), 0);  // the last press found it at the end
  EXPECT_EQ(bar->range_changed(), 0);
  EXPECT_EQ(Move(kFEKeyUp, "list"), "");
  EXPECT_EQ(bar->value(), 6);
  EXPECT_EQ(bar->value_changed(), 1);
  // A vertical bar takes no left or right.
  EXPECT_EQ(Move(kFEKeyRight, "list"), "");
  EXPECT_EQ(bar->value(), 6);

  // A horizontal bar (TYPE 1) steps with left and right.
  qn::fe::AsButton(Find("wide"))->AttachObject("hbar", 0);
  EXPECT_EQ(Move(kFEKeyRight, "wide"), "");
  EXPECT_EQ(Move(kFEKeyDown, "wide"), "");
  EXPECT_EQ(hbar->value(), 1);
  EXPECT_EQ(Move(kFEKeyLeft, "wide"), "");
  EXPECT_EQ(Move(kFEKeyLeft, "wide"), "");
  EXPECT_EQ(hbar->value(), 0);
}

TEST_F(FeKeyNavigation, AnAttachedSliderStepsInItsOwnDirectionAndRange) {
  Load({"#KEYBLOCK 1", "0 1,1", "#DEFINE", "BUTTON knob", "SLIDER level", "#OBJECT KEYBLOCK", "knob 0,0,0"});
  auto* level = qn::fe::AsSlider(Find("level"));
  ASSERT_NE(level, nullptr);
  level->SetRange(-1, 1);
  qn::fe::AsButton(Find("knob"))->AttachObject("level", 0);
  EXPECT_EQ(Move(kFEKeyUp, "knob"), "");
  EXPECT_EQ(level->value(), 0);  // not vertical: up does nothing
  EXPECT_EQ(Move(kFEKeyLeft, "knob"), "");
  EXPECT_EQ(Move(kFEKeyLeft, "knob"), "");
  EXPECT_EQ(level->value(), -1);
  level->SetVertical(1);
  EXPECT_EQ(Move(kFEKeyDown, "knob"), "");
  EXPECT_EQ(level->value(), 0);
  // A detached button steps nothing.
  qn::fe::AsButton(Find("knob"))->DetachObject();
  EXPECT_EQ(Move(kFEKeyDown, "knob"), "");
  EXPECT_EQ(level->value(), 0);
}

TEST_F(FeKeyNavigation, HugeGridsCostOnlyTheirButtons) {
  Load({"#KEYBLOCK 1", "0 2147483647,2147483647", "#DEFINE", "BUTTON top", "BUTTON bottom", "BUTTON edge",
        "#OBJECT KEYBLOCK", "top 0,5,0", "bottom 0,2000000000,2147483646", "edge 0,2147483647,2147483647"});
  EXPECT_EQ(Move(kFEKeyUp, "bottom"), "top[0]");
  EXPECT_EQ(Move(kFEKeyDown, "top"), "bottom[0]");
  EXPECT_EQ(Move(kFEKeyRight, "top"), "bottom[0]");
  // A button past the grid's last cell steps further off it, not round.
  EXPECT_EQ(Move(kFEKeyDown, "edge"), "");
  EXPECT_EQ(Move(kFEKeyRight, "edge"), "");
}

TEST_F(FeKeyNavigation, NearestButtonsAreMeasuredWithoutOverflow) {
  // Positions far apart: their squared distance passes int32, and both
  // are too far to count as near.
  Load({"#KEYBLOCK 2", "0 1,1 -1,1,-1,-1", "1 2,1", "#DEFINE", "BUTTON from", "BUTTON near", "BUTTON far",
        "#OBJECT KEYBLOCK POS", "from 0,0,0 0,0", "far 1,0,0 60000,0", "near 1,1,0 9999,0"});
  EXPECT_EQ(Move(kFEKeyDown, "from"), "near[0]");
  qn::fe::AsButton(Find("near"))->SetPosition(10000.0f, 0.0f);  // distance squared 100,000,000: too far
  EXPECT_EQ(Move(kFEKeyDown, "from"), "");
  const qnFEScriptObjButton* from = qn::fe::AsButton(Find("from"));
  EXPECT_EQ(context_.FindNearestButton(1, *from), nullptr);
  EXPECT_EQ(context_.FindKeyButton(1, 1, 0), Find("near"));
  EXPECT_EQ(context_.FindKeyButton(1, 5, 0), nullptr);
}

}  // namespace
