// Image-buffer natives around picture files read into memory: file holders
// by id (read, decode by frame id and by index, frame descriptions, drop),
// picture specs, and the composite of a picture list cut to its rectangle.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "core/handle_table.h"
#include "graphics/image_codec_registry.h"
#include "graphics/image_handle.h"
#include "tests/script/screen_script_fixture.h"

namespace image_file_natives_test {

using cache_test::Hg3Picture;
using cache_test::PixelAt;

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

class ImageFileNatives : public scripttest::ScreenScriptTest {
 protected:
  void SetUp() override {
    ScreenScriptTest::SetUp();
    dir_.WriteFile("bg.hg3", Hg3Picture(4, 4, kRed));
    dir_.WriteFile("part.hg3", Hg3Picture(2, 3, kGreen, {.offset_x = 1, .offset_y = 2, .canvas_w = 8, .canvas_h = 9}));
  }
  uint32_t Text(const char* text) {
    vm().WriteText(1024, text);
    return 1024;
  }
  qnImage* Picture(uint32_t id) {
    qnImageHandle* h = qn::HandleTable::Global().Get<qnImageHandle>(id, qn::HandleType::kImage);
    return h ? h->image : nullptr;
  }
};

TEST_F(ImageFileNatives, FileHoldersDecodeDescribeAndDrop) {
  EXPECT_EQ(Call(365, {Text("missing")}).result, 0u);
  const uint32_t file = Call(365, {Text("part")}).result;
  ASSERT_NE(file, 0u);

  const uint32_t by_id = Call(364, {file, 0}).result;
  ASSERT_NE(Picture(by_id), nullptr);
  EXPECT_EQ(Picture(by_id)->width, 2u);
  EXPECT_EQ(PixelAt(*Picture(by_id), 1, 2), kGreen);
  EXPECT_EQ(Call(364, {file, 77}).result, 0u);  // no such frame

  vm().WriteRange(64, "\xEE\xEE\xEE\xEE", 4);
  const uint32_t by_index = Call(428, {file, 0, 64}).result;
  ASSERT_NE(Picture(by_index), nullptr);
  EXPECT_EQ(tree->Word(host, 64), 0u);
  EXPECT_EQ(Call(428, {file, 5, 64}).result, 0u);

  qnImageFrameInfo info;
  const std::vector<uint8_t> filler(sizeof info, 0x55);
  vm().WriteRange(128, filler.data(), filler.size());
  EXPECT_EQ(Call(368, {file, 0, 128}).result, 1u);
  vm().ReadRange(128, &info, sizeof info);
  EXPECT_EQ(info.width, 2);
  EXPECT_EQ(info.height, 3);
  EXPECT_EQ(info.offset_x, 1);
  EXPECT_EQ(info.canvas_height, 9);
  // Not found: the record is zeroed.
  EXPECT_EQ(Call(368, {file, 77, 128}).result, 0u);
  vm().ReadRange(128, &info, sizeof info);
  EXPECT_EQ(info.width, 0);
  EXPECT_EQ(Call(431, {file, 128}).result, 1u);
  vm().ReadRange(128, &info, sizeof info);
  EXPECT_EQ(info.canvas_width, 8);

  // Dropped, the id names nothing: every native given it does nothing.
  Call(366, {file});
  EXPECT_EQ(qn::HandleTable::Global().Find(file, qn::HandleType::kFileHolder), nullptr);
  EXPECT_EQ(Call(364, {file, 0}).result, 0u);
  EXPECT_EQ(Call(368, {file, 0, 128}).result, 0u);
  Call(366, {file});
  // An image id is not a file holder.
  EXPECT_EQ(Call(364, {by_id, 0}).result, 0u);
}

TEST_F(ImageFileNatives, FileFrameInfoComesFromTheStartOfTheFile) {
  // A picture whose file is far longer than the part that is read.
  dir_.WriteFile("big.hg3", Hg3Picture(64, 48, kBlue, {.offset_x = 3}, true));
  qnImageFrameInfo info;
  EXPECT_EQ(Call(375, {Text("big"), 128}).result, 1u);
  vm().ReadRange(128, &info, sizeof info);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  EXPECT_EQ(info.offset_x, 3);
  EXPECT_EQ(Call(375, {Text("missing"), 128}).result, 0u);
  vm().ReadRange(128, &info, sizeof info);
  EXPECT_EQ(info.width, 0);
}

TEST_F(ImageFileNatives, SpecNameIsCopiedOut) {
  EXPECT_EQ(Call(598, {Text("face,1,2"), 256}).result, 1u);
  char name[8] = {};
  vm().ReadRange(256, name, 5);
  EXPECT_STREQ(name, "face");
  EXPECT_EQ(Call(598, {Text(""), 256}).result, 0u);
}

TEST_F(ImageFileNatives, CompositeFillsTheRectangleAndBlendsEachPictureInside) {
  const uint32_t dest = Call(112, {6, 6}).result;
  Call(117, {dest, 0, 0, 6, 6, kBlue});
  const uint32_t bg = Call(111, {Text("bg")}).result, part = Call(111, {Text("part")}).result;
  const uint32_t stale = Call(112, {2, 2}).result;
  Call(114, {stale});
  // Records: bg at (-2, -2), a released picture, part's pixels at (3, 3).
  const int32_t records[] = {int32_t(bg), -2, -2, int32_t(stale), 0, 0, int32_t(part), 3, 3};
  vm().WriteRange(256, records, sizeof records);
  const int32_t rect[] = {1, 1, 5, 5};
  vm().WriteRange(320, rect, sizeof rect);
  Call(120, {dest, 256, 3, 320});
  const qnImage& im = *Picture(dest);
  EXPECT_EQ(PixelAt(im, 0, 0), kBlue);  // outside the rectangle
  EXPECT_EQ(PixelAt(im, 1, 1), kRed);
  EXPECT_EQ(PixelAt(im, 3, 1), kBlack);  // inside, no picture
  EXPECT_EQ(PixelAt(im, 3, 3), kGreen);
  EXPECT_EQ(PixelAt(im, 4, 4), kGreen);
  EXPECT_EQ(PixelAt(im, 5, 5), kBlue);
  EXPECT_EQ(PixelAt(im, 4, 5), kBlue);

  // A count far past the records stops where script memory ends; a
  // rectangle far outside draws nothing.
  Call(117, {dest, 0, 0, 6, 6, kBlue});
  const int32_t huge[] = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  vm().WriteRange(320, huge, sizeof huge);
  const uint32_t end = vm().data_size() - 12;
  vm().WriteRange(end, records, 12);
  Call(120, {dest, end, 0xFFFFFFFFu, 320});
  EXPECT_EQ(PixelAt(im, 0, 0), kRed);
  EXPECT_EQ(PixelAt(im, 5, 5), kBlack);
  const int32_t away[] = {100, 100, 200, 200};
  vm().WriteRange(320, away, sizeof away);
  Call(117, {dest, 0, 0, 6, 6, kBlue});
  Call(120, {dest, 256, 3, 320});
  EXPECT_EQ(PixelAt(im, 5, 5), kBlue);
}

}  // namespace image_file_natives_test
