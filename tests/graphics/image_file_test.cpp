// Loading a picture by name through the file manager and writing one as a
// BMP file, with stand-in codecs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/file_manager.h"
#include "core/shared_buffer.h"
#include "graphics/image.h"
#include "graphics/image_codec_registry.h"
#include "graphics/image_handle.h"
#include "tests/support/temp_dir.h"

namespace {

// "decodes" a 1 x 1 picture whose blue byte is the file's last byte; "encodes"
// a marker followed by the picture's first pixel.
class TinyCodecImage : public qnImage {
 public:
  int Decode(const qnSharedBufferRef& source, uint32_t) override {
    if (source.size < 5 || !Allocate(1, 1, 4)) return 0;
    pixels[0] = source.data[source.size - 1];
    canvas_width = canvas_height = 2;
    return 1;
  }
  int Encode(qnSharedBufferRef* dest, uint32_t, int32_t, int32_t, int clear_flag) override {
    uint8_t* p = dest->Allocate(5);
    if (!p || clear_flag != 1) return 0;
    std::memcpy(p, "BMxx", 4);
    p[4] = pixels[0];
    return 1;
  }
};
qnImage* CreateTiny() { return new TinyCodecImage(); }

class ImageFiles : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    RegisterImageCodec(kCodecQnf, {CreateTiny, nullptr, nullptr});
    RegisterImageCodec(kCodecBmp, {CreateTiny, nullptr, nullptr});
  }
  void TearDown() override {
    UnregisterImageCodec(kCodecQnf);
    UnregisterImageCodec(kCodecBmp);
    std::filesystem::current_path(previous_);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_.Join(name), std::ios::binary) << bytes;
  }
  qvrtest::TempDir dir_;
  std::filesystem::path previous_;
  qnFileManager manager_;
};

TEST_F(ImageFiles, LoadFileDecodesWhatTheFileManagerFinds) {
  Write("pic.qnf", std::string("QNF\0\x07", 5));
  qnImageHandle handle;
  uint8_t* px = handle.LoadFile("pic.qnf", 0, 0);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[0], 7);
  EXPECT_EQ(handle.codec_kind, kCodecQnf);
  // Placed on its 2 x 2 canvas.
  ASSERT_NE(handle.LoadFile("pic.qnf", 1, 0), nullptr);
  EXPECT_EQ(handle.image->width, 2u);
  // A missing file, an empty one and one of no format leave the handle empty.
  Write("empty.qnf", "");
  Write("text.qnf", "hello there");
  for (const char* name : {"missing.qnf", "empty.qnf", "text.qnf"}) {
    EXPECT_EQ(handle.LoadFile(name, 0, 0), nullptr) << name;
    EXPECT_EQ(handle.image, nullptr) << name;
  }
  EXPECT_EQ(handle.LoadFile(nullptr, 0, 0), nullptr);
}

TEST_F(ImageFiles, SaveBmpFileWritesTheEncodedBytes) {
  qnImageHandle handle;
  ASSERT_NE(handle.CreateBlank(3, 3, 4), nullptr);
  handle.image->pixels[0] = 0x42;
  ASSERT_EQ(handle.SaveBmpFile("shot.bmp"), 1);
  std::ifstream in(dir_.Join("shot.bmp"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("BMxx\x42", 5));
  qnImageHandle empty;
  EXPECT_EQ(empty.SaveBmpFile("none.bmp"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Join("none.bmp")));
  UnregisterImageCodec(kCodecBmp);
  EXPECT_EQ(handle.SaveBmpFile("nocodec.bmp"), 0);
}

}  // namespace
