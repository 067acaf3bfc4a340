// The texture tile grid on the software device: tile sizes and refusals,
// which tiles the areas create and at which depth, uploads and clears read
// back pixel by pixel, dirty flags, release and re-allocation.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/shared_buffer.h"
#include "graphics/blit_request.h"
#include "tests/graphics/texture_test_util.h"

namespace {

using TileGridTest = texturetest::TextureDeviceTest;
using texturetest::Grid;
using texturetest::MakePicture;
using texturetest::Marker;
using texturetest::ScreenTexel;
using texturetest::Truncate4444;

// A slot counts only with both a wrapper and a texture: a released tile has a null slot, and a
// tile whose texture could not be made keeps a wrapper without one.
std::set<uint32_t> TilesWithTexture(const qnTextureTiles& grid) {
  std::set<uint32_t> out;
  for (uint32_t i = 0; i < grid.TileCount(); ++i)
    if (grid.Tile(i) && grid.Tile(i)->GetTexture()) out.insert(i);
  return out;
}

std::set<uint32_t> DirtyTiles(const qnTextureTiles& grid) {
  std::set<uint32_t> out;
  for (uint32_t i = 0; i < grid.TileCount(); ++i)
    if (grid.IsTileDirty(i)) out.insert(i);
  return out;
}

// The device memory a tile's texture takes (its level holds the pixels).
uint64_t TileBytes(const qnTextureTiles& grid, uint32_t index) {
  return grid.Tile(index)->GetTexture()->Level0()->Bytes();
}

TEST_F(TileGridTest, TileSidesRoundUpToPowersOfTwo) {
  const std::pair<int32_t, uint32_t> cases[] = {{300, 512}, {256, 256}, {1, 1}, {257, 512}, {3, 4}};
  for (auto [side, rounded] : cases) {
    qnTextureTileConfig c = Grid(side, 1, 1);
    // Grid gave both sides the same length; another height shows that the sides are rounded apart,
    // here 100 to 128.
    c.tile_height = 100;
    qnTextureTiles grid(c);
    ASSERT_TRUE(grid.Valid()) << grid.Error();
    EXPECT_EQ(grid.TileWidth(), rounded);
    EXPECT_EQ(grid.TileHeight(), 128u);
    uint32_t w = 0, h = 0;
    grid.Tile(0)->GetSize(&w, &h);
    EXPECT_EQ(w, rounded);
    EXPECT_EQ(h, 128u);
  }
}

TEST_F(TileGridTest, MalformedGridSizesAreRefusedWithAnError) {
  struct Case {
    int32_t tile_w, tile_h, across, down;
  };
  // Zero and negative values are tried in each of the four fields. The rest are too large: a tile
  // side of INT32_MAX or 65537, 70000 tiles across, or 2000 x 2000 = 4,000,000 tiles in all,
  // against the 1,048,576 accepted below.
  const Case cases[] = {
      {0, 256, 4, 3},         {256, 0, 4, 3},           {-1, 256, 4, 3},  {256, -256, 4, 3},
      {INT32_MAX, 256, 4, 3}, {65537, 1, 1, 1},         {256, 256, 0, 3}, {256, 256, 4, 0},
      {256, 256, -4, 3},      {256, 256, 4, INT32_MIN}, {1, 1, 70000, 1}, {1, 1, 2000, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tile_w << " x " << c.tile_h << ", " << c.across << " x " << c.down);
    qnTextureTileConfig config = Grid(c.tile_w, c.across, c.down);
    config.tile_height = c.tile_h;
    qnTextureTiles grid(config);
    EXPECT_FALSE(grid.Valid());
    EXPECT_FALSE(grid.Error().empty());
    EXPECT_EQ(grid.TileCount(), 0u);
    // Every operation is refused or does nothing.
    auto image = MakePicture(8, 8, Marker);
    EXPECT_EQ(grid.UploadImage(0, 0, image.get(), 0, 0, 8, 8, 0), 0);
    EXPECT_EQ(grid.SetTexture(0), 0);
    EXPECT_EQ(grid.IsTileDirty(0), 0);
    EXPECT_EQ(grid.AllocateTiles(), 0);
    grid.ClearRect(0, 0, 8, 8);
    grid.ReleaseTilesInRect(0, 0, 8, 8);
  }
  // The largest accepted grid still stands.
  qnTextureTileConfig big = Grid(1, 1024, 1024);
  // A start of -1 marks the area as absent, so the grid gets its million slots without a texture
  // being made.
  big.areas[0] = {-1, 0, 0, 0};
  qnTextureTiles grid(big);
  EXPECT_TRUE(grid.Valid()) << grid.Error();
  EXPECT_EQ(grid.TileCount(), 1024u * 1024u);
}

TEST_F(TileGridTest, AreasCreateTheirTilesOnceClampedToTheGridWithTheDepthOfTheirRow) {
  // A 4 x 3 grid of 16-pixel tiles; rows from 2 down are 16-bit.
  struct Case {
    const char* what;
    std::vector<qnTextureArea> areas;
    std::set<uint32_t> tiles;
  };
  // Tiles are numbered row by row, index = row * 4 + column. Area {1, 1, 2, 1} covers columns 1
  // and 2 of row 1, tiles 5 and 6; {-3, -1, 4, 2} covers columns -3 to 0 and rows -1 to 0, of
  // which only tile 0 is on the grid.
  const Case cases[] = {
      {"absent area", {{-1, 0, 4, 3}}, {}},
      {"one area", {{1, 1, 2, 1}}, {5, 6}},
      {"overlapping areas", {{0, 0, 2, 2}, {1, 1, 2, 2}}, {0, 1, 4, 5, 6, 9, 10}},
      {"past the right and bottom", {{3, 2, 100, 100}}, {11}},
      {"negative start", {{-3, -1, 4, 2}}, {0}},
      {"huge lengths", {{2, 0, INT32_MAX, INT32_MAX}}, {2, 3, 6, 7, 10, 11}},
      {"empty and negative lengths", {{1, 1, 0, 2}, {1, 1, 2, -5}, {INT32_MIN, INT32_MIN, -1, -1}}, {}},
      {"beyond the grid", {{4, 0, 1, 1}, {0, 3, 1, 1}, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qnTextureTileConfig config = Grid(16, 4, 3, 2);
    // All 8 areas are set here, because Grid fills area 0 with the whole grid. Unused ones start
    // at -1, and their other values of 5 must then be ignored.
    for (size_t i = 0; i < 8; ++i) config.areas[i] = i < c.areas.size() ? c.areas[i] : qnTextureArea{-1, 5, 5, 5};
    uint32_t before = device->GetAvailableTextureMemory();
    {
      qnTextureTiles grid(config);
      ASSERT_TRUE(grid.Valid());
      EXPECT_EQ(TilesWithTexture(grid), c.tiles);
      uint32_t expected_bytes = 0;
      for (uint32_t i : c.tiles) {
        int bits = i / 4 >= 2 ? 16 : 32;
        EXPECT_EQ(grid.Tile(i)->GetBitsPerPixel(), bits) << "tile " << i;
        expected_bytes += uint32_t(TileBytes(grid, i));
      }
      // Each tile made once: the texture memory in use is exactly that of the tiles in the grid.
      EXPECT_EQ(TextureMemoryUsed(before), expected_bytes);
    }
    EXPECT_EQ(TextureMemoryUsed(before), 0u);
  }
}

// A depth of 16 makes every row 16-bit whatever the row setting says. With 32 the rows from
// first_16bit_row down are narrowed, all of them when it is negative and none when it lies past
// the last row.
TEST_F(TileGridTest, DepthSettingAndTheFirst16BitRowChooseEachRowsFormat) {
  struct Case {
    int32_t depth, first_16bit_row;
    std::vector<int> bits_by_row;
  };
  const Case cases[] = {
      {32, 1, {32, 16, 16}},         {16, 5, {16, 16, 16}}, {32, -4, {16, 16, 16}},
      {32, INT32_MAX, {32, 32, 32}}, {24, 3, {32, 32, 32}},  // a depth other than 16 or 32 is read as 32
  };
  for (const Case& c : cases) {
    qnTextureTileConfig config = Grid(8, 2, 3, c.first_16bit_row);
    config.depth = c.depth;
    qnTextureTiles grid(config);
    for (uint32_t row = 0; row < 3; ++row)
      EXPECT_EQ(grid.Tile(row * 2 + 1)->GetBitsPerPixel(), c.bits_by_row[row])
          << "depth " << c.depth << " first 16-bit row " << c.first_16bit_row << " row " << row;
  }
}

// The picture covers x 44 to 83 and y 49 to 78, and the tile borders at 64 cut it into four parts
// of 20 x 15 pixels, for tiles 0, 1, 3 and 4. Checking all 192 x 192 pixels also catches a write
// outside the picture.
TEST_F(TileGridTest, AnUploadAcrossFourTilesWritesEachPartOnceAndDirtiesThoseTiles) {
  // 3 x 3 tiles of 64 pixels; a 40 x 30 picture whose top-left lands at (44, 49).
  qnTextureTiles grid(Grid(64, 3, 3));
  auto image = MakePicture(40, 30, Marker);
  ASSERT_EQ(grid.UploadImage(44, 49, image.get(), 0, 0, 40, 30, 0), 1);
  EXPECT_EQ(DirtyTiles(grid), (std::set<uint32_t>{0, 1, 3, 4}));
  for (uint32_t y = 0; y < 192; ++y) {
    for (uint32_t x = 0; x < 192; ++x) {
      bool inside = x >= 44 && x < 84 && y >= 49 && y < 79;
      uint32_t want = inside ? Marker(int(x) - 44, int(y) - 49) : 0u;
      ASSERT_EQ(ScreenTexel(grid, x, y), want) << "(" << x << ", " << y << ")";
    }
  }
  grid.ClearDirtyFlags();
  EXPECT_TRUE(DirtyTiles(grid).empty());
}

TEST_F(TileGridTest, UploadsPlaceTheImageByItsOffsetAndClipToItsPixels) {
  qnTextureTiles grid(Grid(128, 2, 2));
  // A 30 x 20 picture placed at (10, 20) on a 64 x 64 canvas.
  auto image = MakePicture(30, 20, Marker);
  // Source rectangles are in canvas coordinates. The pixels cover x 10 to 39 and y 20 to 39 of the
  // canvas, and the rest of it holds nothing to copy.
  image->canvas_width = image->canvas_height = 64;
  image->offset_x = 10;
  image->offset_y = 20;
  // Canvas position (0, 0) goes to (100, 100), so the first pixel lands at (110, 120) and the last
  // at (139, 139). That crosses the tile border at 128 both ways and dirties all four tiles.
  ASSERT_EQ(grid.UploadImage(100, 100, image.get(), 0, 0, 64, 64, 0), 1);
  EXPECT_EQ(ScreenTexel(grid, 110, 120), Marker(0, 0));
  EXPECT_EQ(ScreenTexel(grid, 139, 139), Marker(29, 19));
  EXPECT_EQ(ScreenTexel(grid, 109, 120), 0u);
  EXPECT_EQ(ScreenTexel(grid, 140, 139), 0u);
  EXPECT_EQ(DirtyTiles(grid), (std::set<uint32_t>{0, 1, 2, 3}));

  // A source rectangle within the pixels: its first image pixel lands at dest + offset.
  qnTextureTiles second(Grid(128, 2, 2));
  // Canvas (15, 25) is picture pixel (15 - 10, 25 - 20) = (5, 5). It lands at (0 + 10, 0 + 20), so
  // the image offset is added even when the rectangle starts inside the pixels; 4 x 3 pixels end
  // at (13, 22).
  ASSERT_EQ(second.UploadImage(0, 0, image.get(), 15, 25, 4, 3, 0), 1);
  EXPECT_EQ(ScreenTexel(second, 10, 20), Marker(5, 5));
  EXPECT_EQ(ScreenTexel(second, 13, 22), Marker(8, 7));
  EXPECT_EQ(ScreenTexel(second, 14, 22), 0u);
  EXPECT_EQ(ScreenTexel(second, 10, 23), 0u);

  // Partly off the screen on every side: the rest is written, nothing wraps.
  qnTextureTiles third(Grid(16, 2, 2));
  auto big = MakePicture(64, 64, Marker);
  ASSERT_EQ(third.UploadImage(-20, -30, big.get(), 0, 0, 64, 64, 0), 1);
  EXPECT_EQ(ScreenTexel(third, 0, 0), Marker(20, 30));
  EXPECT_EQ(ScreenTexel(third, 31, 31), Marker(51, 61));
  // With positions and lengths at the limits of int32_t, start plus length does not fit in 32
  // bits. The call still returns 1, as being off the screen is no refusal, and the earlier pixels
  // stay.
  ASSERT_EQ(third.UploadImage(INT32_MAX, INT32_MIN, big.get(), 0, 0, INT32_MAX, INT32_MAX, 0), 1);
  EXPECT_EQ(ScreenTexel(third, 0, 0), Marker(20, 30));

  // Refusals change nothing.
  qnTextureTiles fourth(Grid(16, 2, 2));
  // This grid starts with no dirty flags, so a refused call that marked a tile would show at the
  // end. Canvas columns 0 to 9 end just before the pixels at 10, and 40 is one past their last row
  // and column.
  EXPECT_EQ(fourth.UploadImage(0, 0, nullptr, 0, 0, 8, 8, 0), 0);
  EXPECT_EQ(fourth.UploadImage(0, 0, image.get(), 0, 0, 10, 64, 0), 0);    // left of the pixels
  EXPECT_EQ(fourth.UploadImage(0, 0, image.get(), 40, 40, 24, 24, 0), 0);  // right of and below them
  EXPECT_EQ(fourth.UploadImage(0, 0, image.get(), 10, 20, 0, 5, 0), 0);
  EXPECT_EQ(fourth.UploadImage(0, 0, image.get(), 10, 20, 5, -5, 0), 0);
  qnImage empty;
  EXPECT_EQ(fourth.UploadImage(0, 0, &empty, 0, 0, 8, 8, 0), 0);
  EXPECT_TRUE(DirtyTiles(fourth).empty());
}

TEST_F(TileGridTest, UploadsSkipTilesWithoutTexture) {
  qnTextureTileConfig config = Grid(16, 2, 1);
  config.areas[0] = {1, 0, 1, 1};  // only the right tile exists
  qnTextureTiles grid(config);
  auto image = MakePicture(32, 16, Marker);
  ASSERT_EQ(grid.UploadImage(0, 0, image.get(), 0, 0, 32, 16, 0), 1);
  EXPECT_EQ(DirtyTiles(grid), (std::set<uint32_t>{1}));
  EXPECT_EQ(ScreenTexel(grid, 16, 0), Marker(16, 0));
  EXPECT_EQ(grid.ClearRect(0, 0, 32, 16), 1);
  EXPECT_EQ(grid.SetTexture(0), 0);
  EXPECT_EQ(grid.SetTexture(1), 1);
  EXPECT_EQ(grid.SetTexture(2), 0);
  pf::Texture8* bound = nullptr;
  device->GetDevice()->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);  // an index past the grid unbinds
  if (bound) bound->Release();

  // A tile whose texture cannot be made keeps a wrapper without one.
  qnTextureTiles huge(Grid(16384, 1, 1));
  // Valid judges the sizes only, so it holds though the 16384-pixel texture is refused.
  ASSERT_TRUE(huge.Valid());
  ASSERT_NE(huge.Tile(0), nullptr);
  EXPECT_EQ(huge.Tile(0)->GetTexture(), nullptr);
  EXPECT_EQ(huge.UploadImage(0, 0, image.get(), 0, 0, 32, 16, 0), 1);
  EXPECT_EQ(huge.IsTileDirty(0), 0);
  EXPECT_EQ(huge.SetTexture(0), 0);
}

TEST_F(TileGridTest, SixteenBitRowsTakeTheDitheredNarrowingOfTheBlitter) {
  // Row 1 is 16-bit; a gradient uploaded into it with and without dither.
  qnTextureTiles grid(Grid(32, 1, 2, 1));
  // Red goes up to 31 * 8 + 31 = 279 and is masked to a byte; green ends at 217 and blue at 158.
  // The low four bits vary in all three, which gives the dither something to act on.
  auto gradient = MakePicture(32, 32, [](int x, int y) {
    return 0xFF000000u | uint32_t((x * 8 + y) & 0xFF) << 16 | uint32_t(x * 7) << 8 | uint32_t(y * 5 + 3);
  });
  for (int dither : {0, 1}) {
    SCOPED_TRACE(dither);
    ASSERT_EQ(grid.UploadImage(0, 32, gradient.get(), 0, 0, 32, 32, dither), 1);
    // The same copy made directly by the blitter.
    std::vector<uint8_t> expected(32 * 32 * 2);
    // UploadImage should give the blitter's own result, so the expected pixels come from BlitCopy
    // with the same picture and dither. They are packed, 32 * 2 = 64 bytes to a row.
    qnBlitRequest q;
    q.dest_bpp = 2;
    q.dest_pixels = expected.data();
    q.dest_width = q.dest_height = q.dest_w = q.dest_h = 32;
    q.source_bpp = 4;
    q.source_pixels = gradient->pixels;
    q.source_width = q.source_height = q.source_w = q.source_h = 32;
    q.source_stride = gradient->stride;
    q.dither = uint32_t(dither);
    ASSERT_NE(BlitCopy(q), 0);
    int differs_from_truncation = 0;
    for (uint32_t y = 0; y < 32; ++y)
      for (uint32_t x = 0; x < 32; ++x) {
        uint32_t want = expected[(y * 32 + x) * 2] | uint32_t(expected[(y * 32 + x) * 2 + 1]) << 8;
        ASSERT_EQ(ScreenTexel(grid, x, 32 + y), want) << x << ", " << y;
        uint32_t p = 0;
        std::memcpy(&p, gradient->PixelAddress(x, y), 4);
        differs_from_truncation += want != Truncate4444(p);
      }
    // Matching the blitter would prove little about the dither if it changed nothing, so at least
    // one pixel has to differ from plain truncation.
    if (dither)
      EXPECT_GT(differs_from_truncation, 0);
    else
      EXPECT_EQ(differs_from_truncation, 0);
  }
}

TEST_F(TileGridTest, ClearRectZeroesOnlyTheRectangleInEveryTileItMeets) {
  qnTextureTiles grid(Grid(32, 3, 2, 1));  // row 1 is 16-bit
  auto full = MakePicture(96, 64, Marker);
  ASSERT_EQ(grid.UploadImage(0, 0, full.get(), 0, 0, 96, 64, 0), 1);
  grid.ClearDirtyFlags();
  ASSERT_EQ(grid.ClearRect(20, 25, 20, 10), 1);
  EXPECT_EQ(DirtyTiles(grid), (std::set<uint32_t>{0, 1, 3, 4}));
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 96; ++x) {
      bool inside = x >= 20 && x < 40 && y >= 25 && y < 35;
      uint32_t m = Marker(int(x), int(y));
      // Pixels of the 16-bit row were narrowed at upload: at (40, 40) Marker gives 0xFF029029,
      // which is kept as 0xF092.
      uint32_t kept = y < 32 ? m : Truncate4444(m);
      ASSERT_EQ(ScreenTexel(grid, x, y), inside ? 0u : kept) << x << ", " << y;
    }
  // Rectangles off the grid or empty touch nothing.
  grid.ClearDirtyFlags();
  // 96 is the first column past the grid, and a rectangle from -10 with width 10 ends just before
  // column 0. Both return 1, as having nothing to clear is no error.
  EXPECT_EQ(grid.ClearRect(96, 0, 10, 10), 1);
  EXPECT_EQ(grid.ClearRect(-10, -10, 10, 100), 1);
  EXPECT_EQ(grid.ClearRect(0, 0, 0, 10), 1);
  EXPECT_EQ(grid.ClearRect(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX), 1);
  EXPECT_TRUE(DirtyTiles(grid).empty());
}

TEST_F(TileGridTest, ReleasedTilesComeBackClearedWithAllocateTiles) {
  qnTextureTileConfig config = Grid(16, 3, 2, 1);
  // Area 0 covers tiles 0, 1, 3 and 4 and area 1 covers tile 2; tile 5 is in no area and gets no
  // texture.
  config.areas[0] = {0, 0, 2, 2};
  config.areas[1] = {2, 0, 1, 1};
  qnTextureTiles grid(config);
  const std::set<uint32_t> configured = TilesWithTexture(grid);
  ASSERT_EQ(configured, (std::set<uint32_t>{0, 1, 2, 3, 4}));
  auto full = MakePicture(48, 32, Marker);
  ASSERT_EQ(grid.UploadImage(0, 0, full.get(), 0, 0, 48, 32, 0), 1);
  uint32_t before = device->GetAvailableTextureMemory();
  // Measured now, because the release below leaves null slots that TileBytes cannot read.
  const uint64_t released = TileBytes(grid, 1) + TileBytes(grid, 4);

  // A rectangle touching tiles 1 and 4 only.
  ASSERT_EQ(grid.ReleaseTilesInRect(20, 10, 5, 20), 1);
  // x 20 to 24 lies in column 1 and y 10 to 29 in both rows. Touching a tile is enough to release
  // it whole.
  EXPECT_EQ(TilesWithTexture(grid), (std::set<uint32_t>{0, 2, 3}));
  EXPECT_EQ(grid.Tile(1), nullptr);
  EXPECT_EQ(grid.IsTileDirty(1), 1);  // releasing leaves the flags alone
  EXPECT_EQ(grid.SetTexture(1), 0);
  EXPECT_EQ(device->GetAvailableTextureMemory() - before, released);

  ASSERT_EQ(grid.ReleaseTilesInRect(0, 0, 48, 32), 1);
  EXPECT_TRUE(TilesWithTexture(grid).empty());
  EXPECT_EQ(grid.UploadImage(0, 0, full.get(), 0, 0, 48, 32, 0), 1);  // writes nowhere

  // AllocateTiles goes by the areas the grid was built with, so tile 5 stays absent, and each tile
  // gets back the depth of its row.
  ASSERT_EQ(grid.AllocateTiles(), 1);
  EXPECT_EQ(TilesWithTexture(grid), configured);
  EXPECT_EQ(grid.Tile(1)->GetBitsPerPixel(), 32);
  EXPECT_EQ(grid.Tile(4)->GetBitsPerPixel(), 16);
  EXPECT_EQ(device->GetAvailableTextureMemory(), before);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 48; ++x) {
      // Leaves out tile 5, where ScreenTexel would report a failure.
      if (x < 32 || y < 16) {
        ASSERT_EQ(ScreenTexel(grid, x, y), 0u) << x << ", " << y;
      }
    }
  // Allocating again with every tile in place changes nothing.
  qnTexture* kept = grid.Tile(0);
  ASSERT_EQ(grid.AllocateTiles(), 1);
  EXPECT_EQ(grid.Tile(0), kept);
  EXPECT_EQ(device->GetAvailableTextureMemory(), before);
}

TEST_F(TileGridTest, DirtyFlagsIgnoreIndicesPastTheGridAndTheBlockIsShared) {
  qnTextureTiles grid(Grid(8, 2, 2));
  grid.MarkTileDirty(3);
  grid.MarkTileDirty(4);
  grid.MarkTileDirty(UINT32_MAX);
  EXPECT_EQ(DirtyTiles(grid), (std::set<uint32_t>{3}));
  EXPECT_EQ(grid.IsTileDirty(UINT32_MAX), 0);
  EXPECT_EQ(qn::SharedBufferUseCount(grid.TileBlock()), 1);
  // A second owner of the block keeps it past Destroy, its slots emptied.
  qnTexture** block = grid.TileBlock();
  // The count goes to 2 here, and Destroy drops the grid's share. The test then owns the block and
  // must release it itself.
  qn::AddRefSharedBuffer(block);
  grid.Destroy();
  EXPECT_FALSE(grid.Valid());
  EXPECT_EQ(qn::SharedBufferUseCount(block), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(block[i], nullptr);
  qn::ReleaseSharedBuffer(block);
}

TEST_F(TileGridTest, GridConfigurationComesFromTheSettings) {
  qnSettings s;
  qn::ApplyDefaultSettings(s);
  s.texture_size_x = 300;
  s.texture_size_y = 200;
  s.texture_vt_x = 3;
  s.texture_vt_y = 4;
  s.texture_area[2] = {1, 1, 1, 1};
  s.texture_bpp16y = 2;
  s.texture_bpp = 16;
  // The sizes are passed on as set, 300 x 200; rounding up is left to the grid.
  qnTextureTileConfig c = qnTextureTileConfig::FromSettings(s);
  EXPECT_EQ(c.tile_width, 300);
  EXPECT_EQ(c.tile_height, 200);
  EXPECT_EQ(c.tiles_across, 3);
  EXPECT_EQ(c.tiles_down, 4);
  EXPECT_EQ(c.areas[0].sx, -1);
  EXPECT_EQ(c.areas[2].dy, 1);
  EXPECT_EQ(c.first_16bit_row, 2);
  EXPECT_EQ(c.depth, 16);
}

}  // namespace
