/*
 * Builds icon files in memory and checks how they decode into BGRA pixels, how damaged ones are
 * refused, and how a file on disk becomes a handle. The decoding tests pass the bytes straight to
 * the decoder; the loading tests write them to a temporary directory first, then look the handle
 * up and destroy it. An image already looked up has to outlive its handle.
 */
#include "platform/ui/icon.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/os/by_path_files.h"
#include "tests/support/ico_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using qvrtest::IcoImageLayout;

// The span owns nothing: a temporary string passed through here lasts only until the end of the
// full expression, long enough for a decode call but not for a span kept in a variable.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(UiIcon, TheLargeIconIsChosenAndDecodedTopDownWithItsMask) {
  IcoImageLayout small{16, 16, 32, [](int, int) { return 0xFF0000FFu; }, nullptr};
  // Only the top-left pixel differs, and icon rows are stored bottom-up, so finding it at index 0
  // proves the rows were flipped. At 24 bits there is no alpha in the pixels: it comes from the
  // mask, which hides column 31.
  IcoImageLayout large{32, 32, 24, [](int x, int y) { return x == 0 && y == 0 ? 0x00112233u : 0x00445566u; },
                       [](int x, int) { return x == 31; }};
  pf::IconImage image;
  ASSERT_TRUE(pf::DecodeIconFile(Bytes(qvrtest::IcoFile({small, large})), image));
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(image.height, 32);
  EXPECT_EQ(image.bgra[0], 0x33);  // top-left pixel, B first
  EXPECT_EQ(image.bgra[2], 0x11);
  EXPECT_EQ(image.bgra[3], 255);
  EXPECT_EQ(image.bgra[4], 0x66);
  EXPECT_EQ(image.bgra[31 * 4 + 3], 0);  // masked out
}

TEST(UiIcon, PaletteImagesUseTheirPalette) {
  for (int bpp : {1, 4, 8}) {
    SCOPED_TRACE(bpp);
    // The values are palette indices, kept to 0 and 1 so that they fit even one bit per pixel.
    IcoImageLayout layout{32, 32, bpp, [](int x, int) { return static_cast<uint32_t>(x % 2); }, nullptr};
    pf::IconImage image;
    ASSERT_TRUE(pf::DecodeIconFile(Bytes(qvrtest::IcoFile({layout})), image));
    EXPECT_EQ(image.bgra[0], 0x00);
    EXPECT_EQ(image.bgra[4], 0x01);  // palette entry 1 of the grey ramp
  }
}

TEST(UiIcon, MalformedFilesAreRefused) {
  IcoImageLayout layout{32, 32, 32, nullptr, nullptr};
  const std::string good = qvrtest::IcoFile({layout});
  pf::IconImage image;
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string bad_type = good;
  bad_type[2] = 2;  // a cursor file
  std::string past_end = good;
  past_end[6 + 12] = static_cast<char>(0xF0);  // image offset beyond the file
  // Directory header, one entry and DIB header stay whole, but only 100 bytes follow, where 32 x
  // 32 pixels of 4 bytes need 4096.
  std::string truncated = good.substr(0, 6 + 16 + 40 + 100);
  std::string huge = good;
  // The width is little-endian, so the bytes 00 10 read as 0x1000, 4096 pixels.
  huge[6 + 16 + 4] = 0x00;  // DIB width 0x...00 with a high byte: far too wide
  huge[6 + 16 + 5] = 0x10;
  std::string compressed = good;
  // The compression field of the DIB header; zero means plain pixels.
  compressed[6 + 16 + 16] = 1;
  const Case cases[] = {{"empty", ""},   {"type", bad_type},        {"offset", past_end}, {"truncated", truncated},
                        {"width", huge}, {"compressed", compressed}};
  for (const Case& c : cases) EXPECT_FALSE(pf::DecodeIconFile(Bytes(c.bytes), image)) << c.what;
}

TEST(UiIcon, LoadingGivesAHandleOnlyForIconZeroOfAGoodFile) {
  qvrtest::TempDir dir;
  const std::string path = dir.WriteFile("icon.ico", qvrtest::IcoFile({IcoImageLayout{}}));
  EXPECT_EQ(pf::by_path::LoadIconFromFile(path, 1), 0u);
  EXPECT_EQ(pf::by_path::LoadIconFromFile(dir.Join("missing.ico"), 0), 0u);
  const uintptr_t handle = pf::by_path::LoadIconFromFile(path, 0);
  ASSERT_NE(handle, 0u);
  ASSERT_NE(pf::FindIcon(handle), nullptr);
  EXPECT_EQ(pf::FindIcon(handle)->width, 32);
  pf::DestroyIcon(handle);
  EXPECT_EQ(pf::FindIcon(handle), nullptr);
}

// The window server sets a window's icon on its own thread while the game
// thread may destroy the handle (it does at its end): what the server holds
// must stay whole until it lets go.
TEST(UiIcon, AnIconHeldStaysWholeWhileAnotherThreadDestroysIt) {
  qvrtest::TempDir dir;
  const std::string file = qvrtest::IcoFile({IcoImageLayout{}});
  pf::IconImage expected;
  ASSERT_TRUE(pf::DecodeIconFile(Bytes(file), expected));
  const uintptr_t handle = pf::by_path::LoadIconFromFile(dir.WriteFile("icon.ico", file), 0);
  ASSERT_NE(handle, 0u);
  // Taken before the handle is destroyed, since a later lookup gives null; this shared pointer is
  // what keeps the pixels alive.
  const std::shared_ptr<const pf::IconImage> held = pf::FindIcon(handle);
  ASSERT_NE(held, nullptr);
  std::thread game([handle] { pf::DestroyIcon(handle); });
  // Joining first makes sure the destroy is over before the checks read the image.
  game.join();
  EXPECT_EQ(pf::FindIcon(handle), nullptr);
  EXPECT_EQ(held->width, expected.width);
  EXPECT_EQ(held->height, expected.height);
  EXPECT_EQ(held->bgra, expected.bgra);
}

}  // namespace
