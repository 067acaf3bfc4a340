// Image-family objects realised as layers of the image list, and buttons as
// button tasks: the picture each way of making one gives, the layer blocks,
// animations, priorities, removal, and the buttons' hit rectangles.
#include <gtest/gtest.h>

#include "core/shared_buffer.h"
#include "task/button_messages.h"
#include "tests/uiscript/fe_realiser_fixture.h"
#include "uiscript/fe_button_object.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_plane_objects.h"

namespace {

using qvrtest::FeRealiserTest;
using qvrtest::FeSent;

// The pixel at (x, y) of a 32-bit picture as 0xAARRGGBB.
using qvrtest::PixelOf;

class FeRealiseImages : public FeRealiserTest {
 protected:
  void SetUp() override {
    FeRealiserTest::SetUp();
    // 8 x 6 at (3, 4) of its canvas, base point (2, 1).
    dir_.WriteFile("game/pic.hg3", qvrtest::FePicture(8, 6, 0xff0000ffu, 3, 4, 2, 1));
    // 2 x 2 at (5, 5): drawn over pic.hg3 at (2, 1) of it.
    dir_.WriteFile("game/dot.hg3", qvrtest::FePicture(2, 2, 0xff00ff00u, 5, 5));
  }
  const qnFERealisedObject* Record(const char* name) {
    for (const qnFERealisedObject& record : realiser_.records())
      if (record.name.view() == name) return &record;
    return nullptr;
  }
  std::vector<FeSent> To(int32_t target) const {
    std::vector<FeSent> out;
    for (const FeSent& m : link_.messages)
      if (m.target == target) out.push_back(m);
    return out;
  }
};

TEST_F(FeRealiseImages, ARectangleWithoutALayerIsMadeButNotShown) {
  Load({"#DEFINE", "CIMAGE hidden", "CIMAGE shown", "#OBJECT SIZE COLOR POS DISP BLEND",
        "hidden 10,20 0x7f112233 5,6 1 128", "#OBJECT SIZE COLOR POS DISP BLEND PRI",
        "shown 10,20 0x7f112233 5,6 1 128 3"});
  Update();
  const qnFERealisedObject* hidden = Record("hidden");
  ASSERT_NE(hidden, nullptr);
  ASSERT_NE(hidden->picture->GetPixels(), nullptr);
  EXPECT_EQ(PixelOf(*hidden->picture, 9, 19), 0x7f112233u);
  EXPECT_EQ(link_.Types(),
            (std::vector<qnTaskMessageType>{kImageListMsgSetLayer, kImageListMsgLayerClip, kImageListMsgSetDepth}));
  for (const FeSent& m : link_.messages) EXPECT_EQ(m.p1, 3);
  EXPECT_EQ(link_.messages[0].words, (std::vector<double>{1, 0, 5, 6, 128, 1, 1}));
  EXPECT_EQ(link_.messages[1].words, (std::vector<double>{0, 0, 800, 600}));
  EXPECT_EQ(link_.messages[2].p2, 23);
  // Refused sizes make nothing and end the realise.
  link_.messages.clear();
  qn::fe::AsCImage(Find("shown"))->SetSize(0, 5);
  Update();
  EXPECT_TRUE(link_.messages.empty());
  qn::fe::AsCImage(Find("shown"))->SetSize(INT32_MAX, INT32_MAX);
  Update();
  EXPECT_TRUE(link_.messages.empty());
  EXPECT_EQ(qn::fe::AsCImage(Find("shown"))->rebuild(), 0);
}

TEST_F(FeRealiseImages, AFilePictureGivesTheImageItsOriginSizeAndBase) {
  Load({"#DEFINE", "PLANE view", "IMAGE pic", "#OBJECT VRAM", "view 100,200", "#OBJECT FILE POS PRI DISP PL",
        "pic pic.hg3 10,10 2 1 view"});
  Update();
  auto* pic = qn::fe::AsImage(Find("pic"));
  EXPECT_EQ(pic->origin_x(), 3.0f);
  EXPECT_EQ(pic->origin_y(), 4.0f);
  EXPECT_EQ(pic->width(), 8);
  EXPECT_EQ(pic->height(), 6);
  EXPECT_EQ(pic->base_x(), 2.0f);
  EXPECT_EQ(pic->base_y(), 1.0f);
  EXPECT_EQ(pic->file_changed(), 0);
  const std::vector<FeSent> layers = link_.OfType(kImageListMsgSetLayer);
  ASSERT_EQ(layers.size(), 1u);
  // origin + position - base, from the plane's window.
  EXPECT_EQ(layers[0].words, (std::vector<double>{1, 0, 111, 213, 255, 1, 1}));
  const std::vector<FeSent> clips = link_.OfType(kImageListMsgLayerClip);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].words, (std::vector<double>{100, 200, 900, 800}));

  // In coordinate mode the layer turns and scales about the base point.
  link_.messages.clear();
  pic->SetCoordinateMode(1);
  pic->SetRotation(0.5f);
  Update();
  const std::vector<FeSent> turned = link_.OfType(kImageListMsgSetTransformed);
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_EQ(turned[0].words, (std::vector<double>{1, 110, 210, 2, 1, 0.5, 1, 1, 255, 1}));
}

TEST_F(FeRealiseImages, FurtherFilesAreDrawnOverTheFirstAndToneColoursIt) {
  Load({"#DEFINE", "IMAGE pic", "#OBJECT PRI", "pic 1"});
  auto* pic = qn::fe::AsImage(Find("pic"));
  ASSERT_TRUE(pic->SetFileName("pic.hg3 dot.hg3"));
  pic->SetTone(100, 50, 100);
  Update();
  const qnImageHandle& picture = *Record("pic")->picture;
  EXPECT_EQ(PixelOf(picture, 0, 0), 0xff0000ffu);
  EXPECT_EQ(PixelOf(picture, 2, 1), 0xff007f00u);  // the dot, its green halved
}

TEST_F(FeRealiseImages, ReferencesAndCopiesTakeAnotherObjectsPicture) {
  Load({"#DEFINE", "IMAGE src", "CIMAGE flat", "IMAGE ref", "IMAGE part", "IMAGE none", "#OBJECT FILE PRI",
        "src pic.hg3 1", "#OBJECT SIZE COLOR PRI", "flat 4,4 0xffffffff 2", "#OBJECT PRI", "ref 3", "part 4",
        "none 5"});
  Update();
  link_.messages.clear();
  auto* ref = qn::fe::AsImage(Find("ref"));
  auto* part = qn::fe::AsImage(Find("part"));
  auto* none = qn::fe::AsImage(Find("none"));
  ref->RequestReference("src", 0);
  // A rectangle reaching past the source is cut to it.
  part->RequestCopy("src", 0, 6, 4, 100, 100);
  part->SetTone(100, 100, 0);
  // A CIMAGE's picture cannot be taken.
  none->RequestReference("flat", 0);
  none->SetChanged(1);
  none->SetRebuild(1);
  Update();
  ASSERT_NE(Record("ref")->picture->GetPixels(), nullptr);
  uint32_t width = 0;
  uint32_t height = 0;
  Record("ref")->picture->GetSize(&width, &height);
  EXPECT_EQ(width, 8u);
  Record("part")->picture->GetSize(&width, &height);
  EXPECT_EQ(width, 2u);
  EXPECT_EQ(height, 2u);
  EXPECT_EQ(PixelOf(*Record("part")->picture, 0, 0), 0xff000000u);  // blue scaled to 0
  EXPECT_EQ(Record("none")->picture->GetPixels(), nullptr);
  EXPECT_EQ(none->changed(), 0);
  EXPECT_EQ(none->rebuild(), 0);
  for (const FeSent& m : link_.messages) EXPECT_NE(m.p1, 5) << m.type;  // nothing for none's layer

  // A rectangle starting before the source is cut to it as well.
  part->RequestCopy("src", 0, -2, -3, 5, 5);
  Update();
  Record("part")->picture->GetSize(&width, &height);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);

  // A source without a picture loses the taker its layer.
  link_.messages.clear();
  none->RequestReference("ref", 0);
  Record("ref")->picture->ResetEmpty();
  Update();
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kImageListMsgRemoveLayer}));
  EXPECT_EQ(link_.messages[0].p1, 5);
}

TEST_F(FeRealiseImages, CellMinusOneHandsTheListTheWholeFile) {
  Load({"#DEFINE", "IMAGE anim", "#OBJECT FILE IDN PRI DISP", "anim pic.hg3 -1 4 1"});
  Update();
  auto* anim = qn::fe::AsImage(Find("anim"));
  ASSERT_NE(anim->loaded_picture(), nullptr);
  EXPECT_GT(anim->loaded_picture()->size, 0u);
  EXPECT_EQ(Record("anim")->picture->GetPixels(), nullptr);
  const std::vector<FeSent> layers = link_.OfType(kImageListMsgSetLayer);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].words[0], 0);  // no picture word
  EXPECT_EQ(layers[0].words[1], 1);  // the file's bytes

  link_.messages.clear();
  anim->SetAnimationFile("walk.hg3");
  anim->SetAnimation(1);
  Update();
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kImageListMsgLoadAnm, kImageListMsgPlay}));
  EXPECT_EQ(link_.messages[0].text, "walk.anm");
  EXPECT_EQ(link_.messages[1].p2, 1);
  link_.messages.clear();
  anim->SetAnimation(0);
  Update();
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kImageListMsgPlay}));
  EXPECT_EQ(link_.messages[0].p2, 0);
}

TEST_F(FeRealiseImages, ADeletedImageLeavesItsLayer) {
  Load({"#DEFINE", "IMAGE pic", "#OBJECT FILE PRI", "pic pic.hg3 6"});
  Update();
  link_.answers[kImageListMsgFindImage] = [](const FeSent& m) {
    *reinterpret_cast<int32_t*>(m.p2) = 6;
    return 1;
  };
  link_.messages.clear();
  context_.RemoveObjects("pic", -1);
  Update();
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kImageListMsgFindImage, kImageListMsgRemoveLayer}));
  EXPECT_EQ(link_.messages[1].p1, 6);
  EXPECT_TRUE(realiser_.records().empty());
}

TEST_F(FeRealiseImages, ButtonsRegisterTheirHitRectangles) {
  Load({"#DEFINE", "BUTTON btn", "#OBJECT FILE POS PRI DISP TYPE", "btn pic.hg3 100,50 1 1 1"});
  ASSERT_EQ(link_.created.size(), 0u);
  link_.answers[kPlaneMsgRegisterButton] = [](const FeSent&) { return 1; };
  Update();
  ASSERT_EQ(link_.created.size(), 1u);
  EXPECT_EQ(link_.created[0], (std::pair<int32_t, std::string>{kTaskTypeButton, "FE Button"}));
  const int32_t task = Record("btn")->button_task;
  std::vector<FeSent> button = To(task);
  ASSERT_EQ(button.size(), 3u);
  EXPECT_EQ(button[0].type, kPlaneMsgRegisterButton);
  // The picture's size (the button's is -1) at the absolute place, the
  // priority above the layers.
  EXPECT_EQ(button[0].words, (std::vector<double>{101, 53, 109, 59, 121, 0}));
  EXPECT_EQ(button[1].type, kButtonMsgEnable);
  EXPECT_EQ(button[2].type, kButtonMsgHitMask);
  EXPECT_TRUE(To(9).empty());  // registered now: the rectangle went with it

  // A moved button tells the input task its new rectangle, unless locked.
  link_.messages.clear();
  auto* btn = qn::fe::AsButton(Find("btn"));
  btn->SetPosition(0.0f, 0.0f);
  Update();
  std::vector<FeSent> input = To(9);
  ASSERT_EQ(input.size(), 1u);
  EXPECT_EQ(input[0].type, kInputMsgSetReceiverRect);
  EXPECT_EQ(input[0].p1, task);
  EXPECT_EQ(input[0].words, (std::vector<double>{1, 3, 9, 9}));
  EXPECT_EQ(To(task).size(), 1u);
  link_.messages.clear();
  btn->SetLocked(1);
  btn->SetPosition(5.0f, 5.0f);
  Update();
  EXPECT_TRUE(To(9).empty());
  // A new priority alone goes to the input task.
  link_.messages.clear();
  btn->SetPriority(7);
  Update();
  input = To(9);
  ASSERT_EQ(input.size(), 1u);
  EXPECT_EQ(input[0].type, kInputMsgReceiverPriority);
  EXPECT_EQ(input[0].p2, 127);

  // The button under a point, by its position and size.
  btn->SetPosition(100.0f, 50.0f);
  EXPECT_EQ(realiser_.FindButtonAt(100, 50), Record("btn"));
  EXPECT_EQ(realiser_.FindButtonAt(107, 55), Record("btn"));
  EXPECT_EQ(realiser_.FindButtonAt(108, 55), nullptr);
  EXPECT_EQ(realiser_.FindButtonAt(99, 50), nullptr);
  EXPECT_EQ(realiser_.FindButtonByTask(task), Record("btn"));
  EXPECT_EQ(realiser_.FindButtonByTask(0), nullptr);

  link_.messages.clear();
  context_.RemoveObjects("btn", -1);
  Update();
  EXPECT_EQ(To(task).size(), 1u);
  EXPECT_EQ(To(task)[0].type, kTaskMsgDelete);
}

TEST_F(FeRealiseImages, ARectangleTakesItsSizeFromASize2Cell) {
  Load({"#DEFINE", "CIMAGE rect", "#OBJECT SIZE2 COLOR PRI", "rect pic.hg3:0 0xff00ff00 1"});
  Update();
  const qnFEScriptObjCImage* rect = qn::fe::AsCImage(Find("rect"));
  EXPECT_EQ(rect->width(), 8);
  EXPECT_EQ(rect->height(), 6);
  uint32_t width = 0;
  uint32_t height = 0;
  Record("rect")->picture->GetSize(&width, &height);
  EXPECT_EQ(width, 8u);
  EXPECT_EQ(height, 6u);
}

}  // namespace
