// Pictures registered in place of font glyphs: sheet rectangles and frames of
// an image file, scaled into the glyph square, and the optional output image.
#include <gtest/gtest.h>

#include <cstring>

#include "core/shared_buffer.h"
#include "graphics/glyph_renderer.h"
#include "graphics/image.h"
#include "graphics/image_codec_registry.h"
#include "graphics/image_handle.h"
#include "tests/graphics/glyph_test_util.h"

namespace {

using glyphtest::WorkPixel;

void Paint(qnImage& image, int x0, int y0, int w, int h, uint8_t blue) {
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      uint8_t* p = image.PixelAddress(x, y);
      p[0] = blue;
      p[1] = 0;
      p[2] = 0;
      p[3] = 255;
    }
  }
}

// A 16 x 8 sheet: the left half blue 10, the right half blue 200.
struct Sheet {
  qnImage image;
  Sheet() {
    image.Allocate(16, 8, 4);
    Paint(image, 0, 0, 8, 8, 10);
    Paint(image, 8, 0, 8, 8, 200);
  }
};

TEST(GlyphRendererPictures, SheetGlyphIsScaledIntoTheSquareAtOneOne) {
  Sheet sheet;
  qnGlyphRenderer r(64, 64);
  r.SetGlyphSheet(&sheet.image);
  r.AddSheetGlyph(0x8250, 8, 0, 8, 8);  // the right half
  qnGlyphRect rect = r.RenderChar(20, 0x8250, {}, false, false);
  EXPECT_EQ(rect.w, 20 + 2 + 1);
  EXPECT_EQ(rect.h, 20 + 2 + 1);
  EXPECT_EQ(WorkPixel(r, 0, 0)[3], 0);
  EXPECT_EQ(WorkPixel(r, 1, 1)[3], 255);
  // Scaled with the blitter's fixed-point sampling: within a step of the source.
  EXPECT_NEAR(WorkPixel(r, 1, 1)[0], 200, 2) << "sampled from the registered rectangle";
  EXPECT_NEAR(WorkPixel(r, 20, 20)[0], 200, 2);
  EXPECT_EQ(WorkPixel(r, 21, 21)[3], 0);
}

TEST(GlyphRendererPictures, RectanglesPastTheSheetAndHugeSizesStayInside) {
  Sheet sheet;
  qnGlyphRenderer r(32, 32);
  r.SetGlyphSheet(&sheet.image);
  r.AddSheetGlyph(0x8250, 12, 4, 100, 100);   // runs off the sheet
  r.AddSheetGlyph(0x8251, -50, -50, 10, 10);  // wholly outside
  qnGlyphRect rect = r.RenderChar(20, 0x8250, {true, true}, false, false);
  EXPECT_NEAR(WorkPixel(r, 1, 1)[0], 200, 2);
  rect = r.RenderChar(400, 0x8250, {true, true}, false, false);
  EXPECT_LE(rect.w, 32);
  EXPECT_LE(rect.h, 32);
  rect = r.RenderChar(20, 0x8251, {}, false, false);
  EXPECT_EQ(WorkPixel(r, 5, 5)[3], 0);
}

TEST(GlyphRendererPictures, RegisteredCodeWithoutPictureDrawsASpace) {
  qnGlyphRenderer r(64, 64);
  r.AddSheetGlyph(0x8250, 0, 0, 8, 8);  // no sheet set
  qnGlyphRect rect = r.RenderChar(20, 0x8250, {}, false, false);
  EXPECT_TRUE(rect.Empty());
  EXPECT_EQ(r.CurrentCode(), 0x8140);
}

// A stand-in codec: frame n decodes as a 4 x 4 picture of blue n; frame 7 fails.
class FramePicture : public qnImage {
 public:
  static int decodes;
  int Decode(const qnSharedBufferRef&, uint32_t frame_id) override {
    ++decodes;
    if (frame_id == 7 || !Allocate(4, 4, 4)) return 0;
    Paint(*this, 0, 0, 4, 4, uint8_t(frame_id));
    return 1;
  }
};
int FramePicture::decodes = 0;

class ImageGlyphs : public testing::Test {
 protected:
  void SetUp() override {
    RegisterImageCodec(kCodecBmp, {[]() -> qnImage* { return new FramePicture(); }, nullptr, nullptr});
    FramePicture::decodes = 0;
  }
  void TearDown() override { UnregisterImageCodec(kCodecBmp); }
  static qnSharedBufferRef* File() {
    qnSharedBufferRef* file = qnSharedBufferRef::New();
    uint8_t* p = file->Allocate(64);
    std::memset(p, 0, 64);
    p[0] = 'B';
    p[1] = 'M';
    p[28] = 32;  // bits per pixel, as the content test wants
    return file;
  }
};

TEST_F(ImageGlyphs, FramesBecomeGlyphsAndTheFirstRegistrationStays) {
  qnGlyphRenderer r(64, 64);
  EXPECT_EQ(r.AddImageGlyph(0x8250, 5), 0) << "no image file yet";
  r.SetImageFile(File());
  EXPECT_EQ(r.AddImageGlyph(0x8250, 5), 1);
  EXPECT_EQ(r.AddImageGlyph(0x8250, 6), 1);
  EXPECT_EQ(FramePicture::decodes, 1) << "a second registration decodes nothing";
  r.RenderChar(16, 0x8250, {}, false, false);
  EXPECT_NEAR(WorkPixel(r, 8, 8)[0], 5, 1);

  EXPECT_EQ(r.AddImageGlyph(0x8251, 7), 1);  // does not decode
  EXPECT_TRUE(r.RenderChar(16, 0x8251, {}, false, false).Empty());
  r.SetImageFile(File());  // the previous holder is let go
}

// One text may take some glyphs from a sheet and others from image frames:
// each code draws its own picture, whichever was registered first or last.
TEST_F(ImageGlyphs, ImageGlyphsDrawTheirFrameWhileASheetIsSet) {
  Sheet sheet;
  qnGlyphRenderer r(64, 64);
  r.SetImageFile(File());
  EXPECT_EQ(r.AddImageGlyph(0x8250, 5), 1);
  EXPECT_EQ(r.AddImageGlyph(0x8252, 7), 1);  // does not decode
  r.SetGlyphSheet(&sheet.image);
  r.AddSheetGlyph(0x8251, 8, 0, 8, 8);
  r.RenderChar(16, 0x8250, {}, false, false);
  EXPECT_NEAR(WorkPixel(r, 8, 8)[0], 5, 1) << "the frame, not the sheet's corner";
  EXPECT_EQ(WorkPixel(r, 8, 8)[3], 255);
  r.RenderChar(16, 0x8251, {}, false, false);
  EXPECT_NEAR(WorkPixel(r, 8, 8)[0], 200, 2);
  EXPECT_TRUE(r.RenderChar(16, 0x8252, {}, false, false).Empty()) << "an undecodable frame stays a space";
  EXPECT_EQ(r.CurrentCode(), 0x8140);
}

TEST(GlyphRendererPictures, OutputImageReceivesEveryGlyph) {
  Sheet sheet;
  qnGlyphRenderer r(64, 64);
  qnImageHandle* out = CreateBlankImageHandle(64, 64);
  r.SetOutput(out);
  qnImageHandle::Release(out);  // the renderer keeps its own use
  r.SetGlyphSheet(&sheet.image);
  r.AddSheetGlyph(0x8250, 0, 0, 8, 8);
  r.RenderChar(10, 0x8250, {}, false, false);
  ASSERT_NE(r.Output(), nullptr);
  EXPECT_NEAR(r.Output()->GetPixelAddress(5, 5)[0], 10, 2);
  EXPECT_NEAR(r.Output()->GetPixelAddress(5, 5)[3], 255, 2);
  EXPECT_EQ(r.Output()->GetPixelAddress(30, 30)[3], 0);
}

}  // namespace
