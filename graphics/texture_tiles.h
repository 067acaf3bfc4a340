// qnTextureTiles: the grid of equal textures (tiles) that together cover the
// logical screen. Owners of pixels upload them here at screen positions;
// textured planes sample the tiles under them. Only the tiles inside the
// configured areas have textures; rows from the 16-bit row down are
// A4R4G4B4, the others take the configured depth. Each tile has a dirty flag
// that uploads and clears set and the plane manager reads and clears once a
// frame.
//
// Tile (column, row) covers screen pixels [column * tile width, (column + 1) *
// tile width) by [row * tile height, (row + 1) * tile height); its index is
// column + row * tiles across.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings.h"
#include "graphics/texture.h"

class qnImage;

// What the grid is built from (the settings in brackets, after the plane
// manager has fitted them to the device).
struct qnTextureTileConfig {
  int32_t tile_width = 256;   // TEXTURE/size/x
  int32_t tile_height = 256;  // TEXTURE/size/y
  int32_t tiles_across = 0;   // TEXTURE/vt/x
  int32_t tiles_down = 0;     // TEXTURE/vt/y
  // TEXTURE/area00..07: first column and row, columns and rows; sx -1 = absent.
  qnTextureArea areas[8] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
                            {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};
  int32_t first_16bit_row = 0;  // TEXTURE/bpp16y
  int32_t depth = 32;           // TEXTURE/bpp: 16, or 32 (any other value is read as 32)

  static qnTextureTileConfig FromSettings(const qnSettings& settings);
};

class qnTextureTiles {
 public:
  // Limits on what a settings file may ask for: larger values are refused, not cut.
  static constexpr uint32_t kMaxTileSide = 1u << 16;
  static constexpr int32_t kMaxTilesPerSide = 1 << 16;
  static constexpr uint64_t kMaxTileCount = 1u << 20;

  // Rounds the tile size, allocates the tile block and the configured tiles,
  // and clears the dirty flags. A malformed size (a tile side or grid side of
  // 0 or less, or past the limits above) builds an empty grid: Valid() is
  // false, Error() says why, and every operation does nothing.
  explicit qnTextureTiles(const qnTextureTileConfig& config);
  ~qnTextureTiles() { Destroy(); }
  qnTextureTiles(const qnTextureTiles&) = delete;
  qnTextureTiles& operator=(const qnTextureTiles&) = delete;

  bool Valid() const { return tiles_ != nullptr; }
  const std::string& Error() const { return error_; }

  // Releases and deletes every tile, releases the tile block (freed unless
  // another owner holds it) and frees the dirty flags. Afterwards the grid is empty.
  void Destroy();

  // Binds tile `index`'s texture on stage 0; an index past the grid or an
  // empty tile binds no texture and returns 0.
  int SetTexture(uint32_t index);

  // Copies the image's pixels under the canvas rectangle (source x, y,
  // width, height) to the screen: the first of them lands at (dest x + image
  // offset x, dest y + image offset y), so a whole-canvas source puts the
  // canvas origin at (dest x, dest y). Each
  // tile met is marked dirty and written once through the blitter (dithered
  // into 16-bit tiles when `dither` is set). 0 for an empty grid, a null
  // image or a source rectangle that misses the image's pixels; 1 otherwise.
  int UploadImage(int32_t dest_x, int32_t dest_y, const qnImage* image, int32_t source_x, int32_t source_y,
                  int32_t width, int32_t height, int dither);
  // Fills the screen rectangle with 0 (transparent black) in every tile it meets; 1.
  int ClearRect(int32_t x, int32_t y, int32_t width, int32_t height);
  // Releases and deletes the texture of every tile the rectangle meets; 1.
  // Dirty flags stay as they are.
  int ReleaseTilesInRect(int32_t x, int32_t y, int32_t width, int32_t height);
  // Creates again the configured tiles that have no texture (cleared); 1.
  int AllocateTiles();
  // The two-pass allocation over the configured areas: 16-bit rows first,
  // then the rest at the configured depth. With `new_block` a fresh block of
  // empty slots is allocated first (0 when the heap refuses it).
  int AllocateConfiguredTiles(int new_block);

  void MarkTileDirty(uint32_t index);
  int IsTileDirty(uint32_t index) const;
  void ClearDirtyFlags();

  uint32_t TileWidth() const { return tile_width_; }
  uint32_t TileHeight() const { return tile_height_; }
  uint32_t TilesAcross() const { return tiles_across_; }
  uint32_t TilesDown() const { return tiles_down_; }
  uint32_t TileCount() const { return count_; }
  int Depth() const { return depth_; }
  // The tile at an index: null past the grid or for a slot without a wrapper.
  // A wrapper whose texture could not be created is returned; its
  // GetTexture() is null.
  qnTexture* Tile(uint32_t index) const { return tiles_ && index < count_ ? tiles_[index] : nullptr; }
  // The reference-counted block of tile pointers (shared buffer of the private heap).
  qnTexture** TileBlock() const { return tiles_; }

 private:
  bool CreateTileIfEmpty(uint32_t index, int bits);
  qnTexture* LockTilePart(const struct qnTilePart& tile, struct qnTextureLock* lock);

  qnTextureTileConfig config_;
  uint32_t tile_width_ = 0, tile_height_ = 0;
  uint32_t tiles_across_ = 0, tiles_down_ = 0;
  int depth_ = 32;
  qnTexture** tiles_ = nullptr;
  uint32_t count_ = 0;
  std::vector<uint32_t> dirty_;
  std::string error_;
};
