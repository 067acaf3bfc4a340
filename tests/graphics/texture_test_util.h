// A software device for the texture and tile-grid tests, and helpers that
// read tile pixels back through qnTexture::Lock and make test pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "graphics/image.h"
#include "graphics/texture.h"
#include "graphics/texture_tiles.h"
#include "tests/graphics/fake_adapter.h"

namespace texturetest {

class TextureDeviceTest : public qvrtest::WrapperTest {
 protected:
  // check_format: which texture formats the adapter accepts (null: all colour formats).
  void OpenDevice(std::function<bool(uint32_t usage, uint32_t type, uint32_t format)> check_format = nullptr) {
    pf::AdapterConfig a = pf::SoftwareAdapter();
    a.display_mode.Format = pf::Fmt::X8R8G8B8;
    a.texture_memory = 1ull << 30;
    if (check_format) a.check_format = std::move(check_format);
    pf::SetAdapterConfig(a);
    ASSERT_EQ(Open(320, 240), 1);
  }
  void SetUp() override {
    WrapperTest::SetUp();
    OpenDevice();
  }
  uint32_t TextureMemoryUsed(uint32_t before) { return before - device->GetAvailableTextureMemory(); }
};

// One pixel of a texture (4 or 2 bytes), read through a 1 x 1 lock.
inline uint32_t ReadTexel(qnTexture& texture, uint32_t x, uint32_t y) {
  qnTextureLock lock;
  lock.x = x;
  lock.y = y;
  lock.width = lock.height = 1;
  if (!texture.Lock(&lock)) {
    ADD_FAILURE() << "lock of (" << x << ", " << y << ") failed";
    return 0xDEADBEEF;
  }
  uint32_t v = 0;
  std::memcpy(&v, lock.pixels, texture.BytesPerPixel());
  texture.Unlock();
  return v;
}

// The grid's pixel at a screen position (the tile must exist).
inline uint32_t ScreenTexel(const qnTextureTiles& grid, uint32_t x, uint32_t y) {
  uint32_t index = x / grid.TileWidth() + (y / grid.TileHeight()) * grid.TilesAcross();
  qnTexture* tile = grid.Tile(index);
  if (!tile || !tile->GetTexture()) {
    ADD_FAILURE() << "no tile at (" << x << ", " << y << ")";
    return 0xDEADBEEF;
  }
  return ReadTexel(*tile, x % grid.TileWidth(), y % grid.TileHeight());
}

// A 32-bit picture whose pixel (x, y) is f(x, y).
inline std::unique_ptr<qnImage> MakePicture(uint32_t w, uint32_t h, const std::function<uint32_t(int, int)>& f) {
  auto image = std::make_unique<qnImage>();
  if (!image->Allocate(w, h, 4)) return nullptr;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t v = f(int(x), int(y));
      std::memcpy(image->PixelAddress(x, y), &v, 4);
    }
  return image;
}

// A picture pixel that tells its position apart from every other (never 0).
inline uint32_t Marker(int x, int y) { return 0xFF000000u | uint32_t(y + 1) << 12 | uint32_t(x + 1); }

// An ARGB pixel narrowed to A4R4G4B4 without dither: the top four bits of each channel.
inline uint32_t Truncate4444(uint32_t argb) {
  return (argb >> 16 & 0xF000) | (argb >> 12 & 0x0F00) | (argb >> 8 & 0x00F0) | (argb >> 4 & 0x000F);
}

inline qnTextureTileConfig Grid(int32_t tile, int32_t across, int32_t down, int32_t first_16bit_row = 1 << 30) {
  qnTextureTileConfig c;
  c.tile_width = c.tile_height = tile;
  c.tiles_across = across;
  c.tiles_down = down;
  c.areas[0] = {0, 0, across, down};
  c.first_16bit_row = first_16bit_row;
  return c;
}

}  // namespace texturetest
