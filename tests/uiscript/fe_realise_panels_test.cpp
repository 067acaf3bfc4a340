// Panels realised as composed pictures: the canvas from the layout file,
// items drawn in ascending number at the layout's cell offsets, digit cells
// of another object, texts drawn glyph by glyph from picture glyphs, tone,
// and the layer that shows the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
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
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kImageListMsgRemoveLayer}));
  EXPECT_EQ(panel_->has_picture(), false);
}

// Texts are drawn from picture glyphs only here, so no font of the machine
// shows: the codes 'a' to 'j' are frames 0 to 9 of glyphs.hg3 (one pixel of
// GlyphColour(i), scaled into the glyph square), and the double-byte code
// 0x82A0 is frame 10 of it.
uint32_t GlyphColour(int32_t i) { return 0xff000000u | uint32_t(10 + 20 * i) << 8 | uint32_t(250 - 20 * i); }
constexpr uint16_t kWideCode = 0x82A0;

class FeRealisePanelTexts : public FeRealisePanels {
 protected:
  static constexpr int32_t kWidth = 80, kHeight = 48;
  // Item 1 sits at (3, 2) of the 80 x 48 layout text.hg3.
  static constexpr int32_t kPlaceX = 3, kPlaceY = 2;

  void SetUp() override {
    FeRealisePanels::SetUp();
    std::vector<qvrauthor::Hg3Frame> glyphs;
    for (uint32_t i = 0; i < 11; ++i) glyphs.push_back(Frame(i, 1, 1, GlyphColour(int32_t(i)), 0, 0, 1, 1));
    dir_.WriteFile("game/glyphs.hg3", File(glyphs));
    dir_.WriteFile("game/text.hg3", File({Frame(1, 1, 1, 0, kPlaceX, kPlaceY, kWidth, kHeight)}));
    ASSERT_TRUE(panel_->SetFileName("text.hg3"));
  }
  void AddImageGlyphs(int32_t number) {
    for (int32_t i = 0; i < 10; ++i)
      panel_->AddFontEntry(number, Entry("glyphs.hg3", uint16_t('a' + i), {0, 0, 0, 0, i}));
    panel_->AddFontEntry(number, Entry("GLYPHS.hg3", kWideCode, {0, 0, 0, 0, 10}));
  }
  static qnFEFontEntry Entry(const char* file, uint16_t code, std::vector<int32_t> values) {
    qnFEFontEntry entry;
    EXPECT_TRUE(entry.name.Assign(file));
    entry.code = code;
    std::copy(values.begin(), values.end(), entry.values);
    return entry;
  }
  static qnFEPanelTextStyle Style(int32_t size, int32_t per_line, int32_t max_lines, int32_t gap) {
    qnFEPanelTextStyle style;
    style.size = size;
    style.colour = 0x123456;
    style.per_line = per_line;
    style.max_lines = max_lines;
    style.line_gap = gap;
    return style;
  }
  // The panel as 0xAARRGGBB pixels, row by row.
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> out;
    const qnImageHandle& picture = Picture();
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) out.push_back(PixelOf(picture, x, y));
    return out;
  }
  // A glyph drawn with its pen at (x, y) covers the size x size square one
  // pixel right of and below the pen, cut by the panel.
  static void Square(std::vector<uint32_t>& pixels, int32_t x, int32_t y, int32_t size, uint32_t colour) {
    for (int32_t py = std::max(y + 1, 0); py <= std::min(y + size, kHeight - 1); ++py)
      for (int32_t px = std::max(x + 1, 0); px <= std::min(x + size, kWidth - 1); ++px)
        pixels[size_t(py * kWidth + px)] = colour;
  }
  // The first pixel that differs, or "none". A glyph picture scaled into its
  // square comes out within a few levels of its colour (the blitter's
  // fixed-point sampling; glyph colours lie 20 levels apart); an empty pixel
  // must stay empty exactly.
  static std::string FirstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    for (size_t i = 0; i < got.size(); ++i) {
      bool same = (got[i] == 0) == (want[i] == 0);
      for (int c = 0; c < 4 && same; ++c)
        same = std::abs(int(got[i] >> (8 * c) & 0xff) - int(want[i] >> (8 * c) & 0xff)) <= 4;
      if (!same) {
        char text[96];
        std::snprintf(text, sizeof text, "at (%d, %d): 0x%08X, expected 0x%08X", int(i % kWidth), int(i / kWidth),
                      got[i], want[i]);
        return text;
      }
    }
    return "none";
  }
};

TEST_F(FeRealisePanelTexts, CharactersAdvanceByTheirWidthAndWrapAtTheTextsCapacity) {
  struct Pen {
    int32_t x, y;   // from the item's place
    int32_t glyph;  // frame of glyphs.hg3
  };
  struct Case {
    const char* what;
    std::string text;
    int32_t size, per_line, max_lines, gap;
    std::vector<Pen> pens;  // every character drawn, in order
  };
  const Case cases[] = {
      {"single-byte by half the size, double-byte by the size",
       "ab\x82\xa0"
       "c",
       20,
       10,
       1,
       0,
       {{0, 0, 0}, {10, 0, 1}, {20, 0, 10}, {40, 0, 2}}},
      {"four to a line, two lines, the rest cut",
       "abcdefghij",
       8,
       4,
       2,
       3,
       {{0, 0, 0}, {4, 0, 1}, {8, 0, 2}, {12, 0, 3}, {0, 11, 4}, {4, 11, 5}, {8, 11, 6}, {12, 11, 7}}},
      {"no characters per line draws nothing", "abc", 8, 0, 1, 0, {}},
      {"a negative line gap moves lines up", "abcd", 8, 2, 3, -2, {{0, 0, 0}, {4, 0, 1}, {0, 6, 2}, {4, 6, 3}}},
      {"the text ends at a NUL", std::string("ab\0cd", 5), 8, 10, 1, 0, {{0, 0, 0}, {4, 0, 1}}},
      {"a size above 256 is drawn at 256, cut by the panel", "ab", INT32_MAX, 1, 2, -250, {{0, 0, 0}, {0, 6, 1}}},
      {"a size below 1 is drawn at 1", "ab", -40, 10, 1, 0, {{0, 0, 0}, {0, 0, 1}}},
  };
  AddImageGlyphs(1);
  panel_->SetDisplayed(1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel_->SetItemText(1, c.text, Style(c.size, c.per_line, c.max_lines, c.gap));
    panel_->SetFileChanged(1);
    Update();
    const int32_t size = std::clamp(c.size, 1, 256);
    std::vector<uint32_t> want(size_t(kWidth * kHeight), 0);
    for (const Pen& pen : c.pens) Square(want, kPlaceX + pen.x, kPlaceY + pen.y, size, GlyphColour(pen.glyph));
    const std::vector<uint32_t> got = Pixels();
    EXPECT_EQ(FirstDifference(got, want), "none");
  }
}

TEST_F(FeRealisePanelTexts, SheetRectanglesAndImageFramesServeOneText) {
  // sheet.hg3: a 2 x 1 picture, yellow then cyan.
  const std::vector<uint8_t> two = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0xff};
  dir_.WriteFile(
      "game/sheet.hg3",
      File({{0, {qvrauthor::Hg3StdInfo(2, 1, 32, 0, 0, 2, 1), qvrauthor::Hg3Stripe(0, 0, 1, two, 2, 1, 4)}}}));
  panel_->AddFontEntry(1, Entry("missing.hg3", 'w', {0, 0, 1, 1, kFEFontSheetGlyph}));  // skipped
  panel_->AddFontEntry(1, Entry("sheet.hg3", 'x', {0, 0, 1, 1, kFEFontSheetGlyph}));
  panel_->AddFontEntry(1, Entry("sheet.hg3", 'y', {1, 0, 1, 1, kFEFontSheetGlyph}));
  panel_->AddFontEntry(1, Entry("sheet.hg3", 'z', {1000, 0, 5, 5, kFEFontSheetGlyph}));  // off the sheet: blank
  panel_->AddFontEntry(1, Entry("missing.hg3", 'c', {0, 0, 0, 0, 3}));                   // skipped
  panel_->AddFontEntry(1, Entry("glyphs.hg3", 'a', {0, 0, 0, 0, 0}));
  panel_->SetItemText(1, "xazy", Style(8, 10, 1, 0));
  panel_->SetDisplayed(1, 1);
  Update();
  std::vector<uint32_t> want(size_t(kWidth * kHeight), 0);
  Square(want, kPlaceX, kPlaceY, 8, 0xffffff00u);
  Square(want, kPlaceX + 4, kPlaceY, 8, GlyphColour(0));
  Square(want, kPlaceX + 12, kPlaceY, 8, 0xff00ffffu);
  const std::vector<uint32_t> got = Pixels();
  EXPECT_EQ(FirstDifference(got, want), "none");
  EXPECT_EQ(panel_->font_entries_changed(), 0) << "the entries were read";
}

TEST_F(FeRealisePanelTexts, TextsTakeTheirPlaceInItemOrderUnderTheTone) {
  // Item 1 (the text at 3, 2) lies between picture items 0 and 2, both at 0, 0.
  AddImageGlyphs(1);
  panel_->SetItemText(1, "a", Style(8, 10, 1, 0));
  panel_->SetItemPicture(0, Solid(6, 6, kGreen), 1);
  panel_->SetItemPicture(2, Solid(5, 5, kBlue), 1);
  for (int32_t n : {2, 1, 0}) panel_->SetDisplayed(n, 1);
  panel_->SetTone(100, 50, 100);
  Update();
  std::vector<uint32_t> want(size_t(kWidth * kHeight), 0);
  Square(want, -1, -1, 6, kGreen);
  Square(want, kPlaceX, kPlaceY, 8, GlyphColour(0));
  Square(want, -1, -1, 5, kBlue);
  for (uint32_t& pixel : want) {
    const uint32_t green = (pixel >> 8 & 0xff) * 50 / 100;
    pixel = (pixel & 0xffff00ffu) | green << 8;
  }
  const std::vector<uint32_t> got = Pixels();
  EXPECT_EQ(FirstDifference(got, want), "none");
}

}  // namespace
