// Panels realised as composed pictures: the canvas from the layout file,
// items drawn in ascending number at the layout's cell offsets, digit cells
// of another object, tone, and the layer that shows the result.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "authoring/hg_picture_writer.h"
#include "graphics/blit_request.h"
#include "tests/uiscript/fe_realiser_fixture.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_panel_objects.h"

namespace {

using qvrtest::FeRealiserTest;

using qvrtest::PixelOf;

// One frame of one colour (0xAARRGGBB) at an offset of its canvas.
qvrauthor::Hg3Frame Frame(uint32_t id, uint32_t w, uint32_t h, uint32_t argb, uint32_t x, uint32_t y, int32_t canvas_w,
                          int32_t canvas_h) {
  std::vector<uint8_t> pixels(uint64_t(w) * h * 4);
  for (uint64_t i = 0; i < pixels.size(); i += 4)
    for (int c = 0; c < 4; ++c) pixels[i + c] = uint8_t(argb >> (8 * c));
  return {id,
          {qvrauthor::Hg3StdInfo(w, h, 32, x, y, canvas_w, canvas_h), qvrauthor::Hg3Stripe(0, 0, h, pixels, w, h, 4)}};
}

std::string File(const std::vector<qvrauthor::Hg3Frame>& frames) {
  const std::vector<uint8_t> bytes = qvrauthor::WriteHg3(frames);
  return std::string(bytes.begin(), bytes.end());
}

constexpr uint32_t kRed = 0xffff0000u;
constexpr uint32_t kGreen = 0xff00ff00u;
constexpr uint32_t kBlue = 0xff0000ffu;
// Digit cell d of digits.hg3 has this colour.
uint32_t DigitColour(int32_t d) { return 0xff000000u | (uint32_t(d + 1) << 16) | 0x20; }

class FeRealisePanels : public FeRealiserTest {
 protected:
  void SetUp() override {
    FeRealiserTest::SetUp();
    // A 16 x 8 layout: cell 1 is a red 2 x 2 at (1, 1), cell 2 marks the
    // place (6, 0), cell 3 the place (2, 2); it has no cell 4.
    dir_.WriteFile("game/layout.hg3", File({Frame(1, 2, 2, kRed, 1, 1, 16, 8), Frame(2, 1, 1, 0, 6, 0, 16, 8),
                                            Frame(3, 1, 1, 0, 2, 2, 16, 8)}));
    std::vector<qvrauthor::Hg3Frame> digits;
    for (uint32_t d = 0; d < 10; ++d) digits.push_back(Frame(d, 1, 1, DigitColour(int32_t(d)), 0, 0, 1, 1));
    dir_.WriteFile("game/digits.hg3", File(digits));
    Load({"#DEFINE", "PANEL pan", "IMAGE dig", "#OBJECT FILE PRI DISP", "pan layout.hg3 4 1", "dig digits.hg3 2 0"});
    panel_ = qn::fe::AsPanel(Find("pan"));
    ASSERT_NE(panel_, nullptr);
  }
  const qnImageHandle& Picture() {
    for (const qnFERealisedObject& record : realiser_.records())
      if (record.name.view() == "pan") return *record.picture;
    ADD_FAILURE() << "no record";
    static qnImageHandle none;
    return none;
  }
  // A w x h picture of one colour for picture items, one use for the caller.
  static qnImageHandle* Solid(uint32_t w, uint32_t h, uint32_t argb) {
    qnImageHandle* picture = CreateBlankImageHandle(w, h);
    qnFillRequest fill;
    fill.bpp = 4;
    fill.pixels = picture->image->pixels;
    fill.stride = picture->image->stride;
    fill.width = fill.w = int32_t(w);
    fill.height = fill.h = int32_t(h);
    fill.colour = argb;
    FillPixelRect(fill);
    return picture;
  }

  qnFEScriptObjPanel* panel_ = nullptr;
};

TEST_F(FeRealisePanels, ItemsAreDrawnInAscendingOrderAtTheirLayoutCells) {
  panel_->ClearItem(1);
  panel_->SetItemPicture(3, Solid(3, 3, kGreen), 1);
  panel_->SetItemPicture(4, Solid(1, 1, kBlue), 1);
  EXPECT_TRUE(panel_->SetItemObjectDigit(2, "dig", 0, 1234, 100, 1));
  panel_->SetItemPicture(5, Solid(1, 1, kBlue), 1);  // never shown
  for (int32_t n : {3, 4, 1, 2}) panel_->SetDisplayed(n, 1);
  Update();

  const qnImageHandle& picture = Picture();
  uint32_t w = 0, h = 0;
  picture.GetSize(&w, &h);
  EXPECT_EQ(w, 16u);
  EXPECT_EQ(h, 8u);
  EXPECT_EQ(panel_->width(), 16);
  EXPECT_EQ(PixelOf(picture, 1, 1), kRed) << "the layout's own cell 1 at its offset";
  EXPECT_EQ(PixelOf(picture, 2, 2), kGreen) << "item 3 covers item 1 whatever the order shown";
  EXPECT_EQ(PixelOf(picture, 4, 4), kGreen);
  EXPECT_EQ(PixelOf(picture, 5, 5), 0u);
  EXPECT_EQ(PixelOf(picture, 0, 0), kBlue) << "a layout without cell 4 places item 4 at 0, 0";
  EXPECT_EQ(PixelOf(picture, 6, 0), DigitColour(2)) << "the hundreds digit of 1234";
  std::vector<qvrtest::FeSent> layers;
  for (const qvrtest::FeSent& m : link_.OfType(kImageListMsgSetLayer))
    if (m.p1 == 4) layers.push_back(m);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].words[0], 1.0) << "the composed picture is the layer's";
  EXPECT_EQ(panel_->file_changed(), 0);
  EXPECT_EQ(panel_->rebuild(), 0);

  // Hiding an item composes again without it.
  panel_->SetDisplayed(3, 0);
  Update();
  EXPECT_EQ(PixelOf(Picture(), 2, 2), kRed);
  EXPECT_EQ(PixelOf(Picture(), 4, 4), 0u);
}

TEST_F(FeRealisePanels, DigitItemsPickTheirCellByPlaceAndCellTable) {
  auto* digits = qn::fe::AsImage(Find("dig"));
  digits->SetCellTableEntry(2, 7);
  digits->SetCellTableEntry(5, 1);
  struct Case {
    int32_t value, place, raw;
    int32_t digit;  // the digit the place picks
    int32_t cell;   // the cell of digits.hg3 drawn
  };
  const Case cases[] = {
      {1234, 100, 1, 2, 2},    {1234, 100, 0, 2, 7},  // mapped through the table
      {5, 0, 0, 5, 1},         {1234, 1, 1, 4, 4},
      {1234, 1000, 1, 1, 1},   {-1234, 10, 1, -3, -3},           // a negative digit finds no cell
      {5, 300000000, 1, 0, 0}, {INT32_MAX, INT32_MAX, 1, 1, 1},  // places whose tenfold passes int32
  };
  panel_->SetDisplayed(2, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " place " << c.place << " raw " << c.raw);
    EXPECT_EQ(qn::fe::PanelDigitCell(c.value, c.place), c.digit);
    ASSERT_TRUE(panel_->SetItemObjectDigit(2, "dig", 0, c.value, c.place, c.raw));
    panel_->SetFileChanged(1);
    Update();
    EXPECT_EQ(PixelOf(Picture(), 6, 0), c.cell >= 0 ? DigitColour(c.cell) : 0u);
  }
  // Another object that is not an image draws nothing.
  ASSERT_TRUE(panel_->SetItemObjectDigit(2, "pan", 0, 1, 0, 1));
  panel_->SetFileChanged(1);
  Update();
  EXPECT_EQ(PixelOf(Picture(), 6, 0), 0u);
}

TEST_F(FeRealisePanels, ToneColoursTheComposedPictureAndAMissingLayoutRemovesTheLayer) {
  panel_->ClearItem(1);
  panel_->SetDisplayed(1, 1);
  panel_->SetTone(50, 100, 100);
  Update();
  EXPECT_EQ(PixelOf(Picture(), 1, 1), 0xff7f0000u);

  link_.messages.clear();
  ASSERT_TRUE(panel_->SetFileName("missing.hg3"));
  Update();
  EXPECT_EQ(link_.Types(), (std::vector<int32_t>{kImageListMsgRemoveLayer}));
  EXPECT_EQ(panel_->has_picture(), false);
}

}  // namespace
