// A scratch game folder with the file manager and the real picture codecs,
// and HG-3 pictures of solid colours placed on their canvas, for the image
// cache and layered picture tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/hg_picture_writer.h"
#include "core/file_manager.h"
#include "graphics/image.h"
#include "graphics/image_codecs.h"
#include "tests/support/temp_dir.h"

namespace cache_test {

// Where a test picture lies on its canvas.
struct Placement {
  uint32_t offset_x = 0, offset_y = 0;
  int32_t canvas_w = 0, canvas_h = 0;
  int32_t base_x = 0, base_y = 0;
};

// A w x h HG-3 picture of one 32-bit colour (B, G, R, A bytes of `bgra`,
// little-endian) with a little noise in the blue byte when `noisy`, so that
// it does not pack into a few bytes; `extra` chunks follow the picture.
inline std::string Hg3Picture(uint32_t w, uint32_t h, uint32_t bgra, const Placement& at = {}, bool noisy = false,
                              const std::vector<qvrauthor::Hg3Chunk>& extra = {}) {
  std::vector<uint8_t> pixels(uint64_t(w) * h * 4);
  uint32_t s = 7;
  for (uint64_t i = 0; i < pixels.size(); i += 4) {
    s = s * 1103515245u + 12345u;
    for (int c = 0; c < 4; ++c) pixels[i + c] = uint8_t(bgra >> (8 * c));
    if (noisy) pixels[i] = uint8_t(s >> 16);
  }
  qvrauthor::Hg3Frame frame{
      0,
      {qvrauthor::Hg3StdInfo(w, h, 32, at.offset_x, at.offset_y, at.canvas_w, at.canvas_h, 0, at.base_x, at.base_y),
       qvrauthor::Hg3Stripe(0, 0, h, pixels, w, h, 4)}};
  frame.chunks.insert(frame.chunks.end(), extra.begin(), extra.end());
  std::vector<uint8_t> bytes = qvrauthor::WriteHg3({frame});
  return std::string(bytes.begin(), bytes.end());
}

// The pixel at (x, y) of a 32-bit picture as 0xAARRGGBB.
inline uint32_t PixelAt(const qnImage& im, uint32_t x, uint32_t y) {
  const uint8_t* p = im.PixelAddress(x, y);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Runs each test inside a scratch game folder, as the engine runs in its game folder.
class GameFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterPictureCodecs();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  qvrtest::TempDir dir_;
  std::filesystem::path previous_;
  qnFileManager manager_;
};

}  // namespace cache_test
