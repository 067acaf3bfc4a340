// The readers the real-display test compares with: X window dumps in the
// pixel layouts servers use (a real server rarely gives 3-byte pixels or the
// other byte order, so those come from small dumps made here), and the
// window server's own frame dumps.
#include "tests/support/screen_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/frame_dump.h"
#include "tests/support/temp_dir.h"

namespace {

// Three pixels in a row over two rows, as 0xRRGGBB.
const std::vector<uint32_t> kPixels = {0x102030, 0xF08040, 0x0000FF, 0xFFFFFF, 0x000000, 0x7F7F01};

// One way a server may lay out pixels, which MakeXwd turns into a dump. bits_per_pixel must be a
// multiple of 8, since pixels are written as whole bytes, and each mask must be one unbroken run
// of at most 8 bits, since both a channel's place and its width are taken from it.
struct XwdLayout {
  const char* name;
  uint32_t bits_per_pixel;
  uint32_t byte_order;   // 0: least significant byte first
  uint32_t masks[3];     // red, green, blue
  uint32_t row_padding;  // bytes after each row
  uint32_t colors;       // colour map entries stored (and to be stepped over)
};

// Appends the high byte first. The header keeps this order in every layout; byte_order governs the
// pixel bytes alone.
void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift & 0xFF);
}

// A dump of kPixels (3 x 2) placed at (left, top), in the given layout.
std::string MakeXwd(const XwdLayout& l, int32_t left, int32_t top, uint32_t version = 7) {
  const std::string name = "qvr demo";
  const uint32_t bytes = l.bits_per_pixel / 8, row = 3 * bytes + l.row_padding;
  std::string out;
  // The first field is the whole header's size: 25 fields of 4 bytes, 8 letters of name and the
  // closing zero make 109. A negative position is stored as its two's complement, so -7 goes out
  // as 0xFFFFFFF9.
  const uint32_t header[25] = {100 + uint32_t(name.size()) + 1,
                               version,
                               2,
                               l.bits_per_pixel == 16 ? 16u : 24u,
                               3,
                               2,
                               0,
                               l.byte_order,
                               32,
                               l.byte_order,
                               32,
                               l.bits_per_pixel,
                               row,
                               4,
                               l.masks[0],
                               l.masks[1],
                               l.masks[2],
                               8,
                               l.colors,
                               l.colors,
                               3,
                               2,
                               uint32_t(left),
                               uint32_t(top),
                               0};
  for (uint32_t field : header) Put32(out, field);
  out += name;
  out += '\0';
  // Each colour map entry takes 12 bytes. The filler is not zero, so a reader that fails to step
  // over it gets wrong pixels.
  out += std::string(l.colors * 12, '\x55');
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const uint32_t rgb = kPixels[size_t(y * 3 + x)];
      uint32_t value = 0;
      for (int k = 0; k < 3; ++k) {
        const uint32_t mask = l.masks[k];
        // __builtin_ctz is undefined for 0, so a channel without a mask is left out of the pixel;
        // the "no blue" dump depends on this.
        if (mask == 0) continue;
        const int width = __builtin_popcount(mask), shift = __builtin_ctz(mask);
        // Keeps the channel's top bits and moves them under its mask. In 5-6-5, 0xF08040 gives red
        // 0x1E << 11, green 0x20 << 5 and blue 8, together 0xF408.
        value |= ((rgb >> (16 - 8 * k) & 0xFF) >> (8 - width)) << shift;
      }
      for (uint32_t i = 0; i < bytes; ++i) {
        // With the low byte first, 0xF408 is written as 08 F4, otherwise as F4 08. Counting from
        // `bytes` makes the same line serve 2, 3 and 4-byte pixels.
        const uint32_t byte = l.byte_order == 0 ? i : bytes - 1 - i;
        out += char(value >> (8 * byte) & 0xFF);
      }
    }
    out += std::string(l.row_padding, '\x77');
  }
  return out;
}

TEST(ScreenPictures, XwdPixelLayoutsReadAsTheScreenShowsThem) {
  const XwdLayout layouts[] = {
      {"32 bits, low byte first", 32, 0, {0xFF0000, 0xFF00, 0xFF}, 0, 0},
      {"3-byte pixels, rows padded", 24, 0, {0xFF0000, 0xFF00, 0xFF}, 3, 0},
      {"3-byte pixels, high byte first, colour map", 24, 1, {0xFF0000, 0xFF00, 0xFF}, 0, 16},
      {"blue in the high byte", 32, 1, {0xFF, 0xFF00, 0xFF0000}, 0, 2},
      {"16 bits 5-6-5", 16, 0, {0xF800, 0x7E0, 0x1F}, 2, 64},
      {"16 bits 5-6-5, high byte first", 16, 1, {0xF800, 0x7E0, 0x1F}, 0, 0},
  };
  for (const XwdLayout& l : layouts) {
    SCOPED_TRACE(l.name);
    qvrtest::RgbPicture picture;
    std::string error;
    // The negative top shows that the position is read back as a signed number.
    ASSERT_TRUE(qvrtest::ReadXwd(MakeXwd(l, 240, -7), picture, &error)) << error;
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.left, 240);
    EXPECT_EQ(picture.top, -7);
    const int green_bits = l.bits_per_pixel == 16 ? 6 : 8;
    EXPECT_EQ(picture.channel_bits[1], green_bits);
    // A 16-bit dump has lost the low bits of each channel, so the expected pixel is narrowed to
    // the same widths before comparing.
    for (size_t i = 0; i < kPixels.size(); ++i)
      EXPECT_EQ(picture.pixels[i], qvrtest::QuantisePixel(kPixels[i], picture.channel_bits)) << "pixel " << i;
  }
}

TEST(ScreenPictures, SixteenBitChannelsWidenToTheFullRange) {
  const int bits[3] = {5, 6, 5};
  // White must come back whole: merely shifting the kept bits up again would give 0xF8FCF8.
  EXPECT_EQ(qvrtest::QuantisePixel(0xFFFFFF, bits), 0xFFFFFFu);
  EXPECT_EQ(qvrtest::QuantisePixel(0x000000, bits), 0x000000u);
  // 0x84 keeps 10000 of five bits and 100001 of six, which come back as
  // 132 and 134.
  EXPECT_EQ(qvrtest::QuantisePixel(0x848484, bits), 0x848684u);
}

TEST(ScreenPictures, BrokenXwdDumpsAreRefused) {
  const XwdLayout plain = {"", 32, 0, {0xFF0000, 0xFF00, 0xFF}, 0, 0};
  // 109 bytes of header and two rows of 12 make 133. Apart from the two cut dumps, each case below
  // has the length its own header calls for, so it must be refused for the field it changes.
  const std::string whole = MakeXwd(plain, 0, 0);
  XwdLayout eight_bits = plain;
  eight_bits.bits_per_pixel = 8;
  XwdLayout no_blue = plain;
  no_blue.masks[2] = 0;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"pixels cut short", whole.substr(0, whole.size() - 1)},
      {"header cut short", whole.substr(0, 60)},
      {"another version", MakeXwd(plain, 0, 0, 6)},
      {"8 bits a pixel", MakeXwd(eight_bits, 0, 0)},
      {"no blue", MakeXwd(no_blue, 0, 0)},
  };
  for (const auto& c : cases) {
    qvrtest::RgbPicture picture;
    std::string error;
    EXPECT_FALSE(qvrtest::ReadXwd(c.bytes, picture, &error)) << c.name;
    // A refusal must also give its reason, as the other tests print it when a read fails.
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(ScreenPictures, FrameDumpsReadBackAsTheWindowServerWroteThem) {
  qvrtest::TempDir dir;
  std::vector<uint8_t> bgrx;
  // Each pixel becomes blue, green, red and a zero byte: 0x102030 goes in as 30 20 10 00.
  for (uint32_t rgb : kPixels) bgrx.insert(bgrx.end(), {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0});
  const std::string path = dir.Join("frame.bmp");
  ASSERT_TRUE(pf::by_path::WriteFrameBmp(path, bgrx, 3, 2));
  qvrtest::RgbPicture picture;
  ASSERT_TRUE(qvrtest::ReadFrameBmp(qvrtest::TempDir::ReadFile(path), picture));
  EXPECT_EQ(picture.width, 3);
  EXPECT_EQ(picture.height, 2);
  // All eight bits of each channel survive here, so the pixels must match exactly, and swapped
  // channels or rows would show.
  EXPECT_EQ(picture.pixels, kPixels);
  EXPECT_FALSE(qvrtest::ReadFrameBmp(qvrtest::TempDir::ReadFile(path).substr(0, 60), picture));
}

}  // namespace
