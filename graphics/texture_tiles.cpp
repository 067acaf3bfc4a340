#include "graphics/texture_tiles.h"

#include <algorithm>
#include <cstdio>

#include "core/shared_buffer.h"
#include "graphics/d3d_device.h"
#include "graphics/texture_tile_walk.h"

namespace {

// An area's span along one axis, met with [0, limit); empty when it misses.
struct Span {
  int64_t first, end;
};

Span ClampSpan(int32_t start, int32_t length, uint32_t limit) {
  int64_t first = std::max<int64_t>(start, 0);
  int64_t end = std::min<int64_t>(int64_t(start) + length, limit);
  return Span{first, std::max(first, end)};
}

}  // namespace

qnTextureTileConfig qnTextureTileConfig::FromSettings(const qnSettings& settings) {
  qnTextureTileConfig c;
  c.tile_width = settings.texture_size_x;
  c.tile_height = settings.texture_size_y;
  c.tiles_across = settings.texture_vt_x;
  c.tiles_down = settings.texture_vt_y;
  std::copy(std::begin(settings.texture_area), std::end(settings.texture_area), std::begin(c.areas));
  c.first_16bit_row = settings.texture_bpp16y;
  c.depth = settings.texture_bpp;
  return c;
}

qnTextureTiles::qnTextureTiles(const qnTextureTileConfig& config)
    : config_(config), depth_(config.depth == 16 ? 16 : 32) {
  char why[160] = "";
  // A tile side of 0 would divide the plane manager's cuts by zero; sides
  // past the limit round beyond what any device makes and what a tile
  // rectangle's 32-bit coordinates hold.
  if (config.tile_width < 1 || config.tile_height < 1 || uint32_t(config.tile_width) > kMaxTileSide ||
      uint32_t(config.tile_height) > kMaxTileSide) {
    std::snprintf(why, sizeof(why), "texture tile size %d x %d is out of range (1 to %u)", config.tile_width,
                  config.tile_height, kMaxTileSide);
  } else if (config.tiles_across < 1 || config.tiles_down < 1 || config.tiles_across > kMaxTilesPerSide ||
             config.tiles_down > kMaxTilesPerSide ||
             uint64_t(config.tiles_across) * uint64_t(config.tiles_down) > kMaxTileCount) {
    std::snprintf(why, sizeof(why), "texture tile grid %d x %d is out of range (1 to %d per side, %llu tiles)",
                  config.tiles_across, config.tiles_down, kMaxTilesPerSide,
                  static_cast<unsigned long long>(kMaxTileCount));
  }
  if (why[0]) {
    error_ = why;
    return;
  }
  tile_width_ = qnNextPowerOfTwo(uint32_t(config.tile_width));
  tile_height_ = qnNextPowerOfTwo(uint32_t(config.tile_height));
  tiles_across_ = uint32_t(config.tiles_across);
  tiles_down_ = uint32_t(config.tiles_down);
  count_ = tiles_across_ * tiles_down_;
  if (!AllocateConfiguredTiles(1)) {
    error_ = "no memory for the texture tile block";
    count_ = 0;
    return;
  }
  dirty_.assign(count_, 0);
}

void qnTextureTiles::Destroy() {
  if (tiles_) {
    for (uint32_t i = 0; i < count_; ++i) {
      delete tiles_[i];  // the wrapper releases its texture
      // A second owner of the block finds empty slots, not deleted tiles.
      tiles_[i] = nullptr;
    }
    qn::ReleaseSharedBuffer(tiles_);
    tiles_ = nullptr;
  }
  count_ = 0;
  dirty_.clear();
  dirty_.shrink_to_fit();
}

int qnTextureTiles::SetTexture(uint32_t index) {
  qnD3DDevice* device = qnD3DDevice::Instance();
  qnTexture* tile = Tile(index);
  pf::Texture8* texture = tile ? tile->GetTexture() : nullptr;
  if (device) device->SetTexture(texture, 0);
  return texture ? 1 : 0;
}

bool qnTextureTiles::CreateTileIfEmpty(uint32_t index, int bits) {
  qnTexture*& slot = tiles_[index];
  if (slot && slot->GetTexture()) return false;
  // A slot whose creation failed before keeps its wrapper and tries again.
  if (!slot) slot = new qnTexture;
  slot->Create(bits, tile_width_, tile_height_);
  return true;
}

int qnTextureTiles::AllocateConfiguredTiles(int new_block) {
  if (new_block) {
    if (tiles_) return 0;  // the block in place holds tiles; Destroy first
    void* block = qn::AllocSharedBuffer(uint64_t(count_) * sizeof(qnTexture*));
    if (!block) return 0;
    tiles_ = static_cast<qnTexture**>(block);
    std::fill(tiles_, tiles_ + count_, nullptr);
  }
  if (!tiles_) return 0;
  // 16-bit rows first, then the others, area by area: overlapping areas
  // create a tile once, with the depth its row calls for.
  for (int pass = 0; pass < 2; ++pass) {
    for (const qnTextureArea& area : config_.areas) {
      if (area.sx == -1) continue;
      Span columns = ClampSpan(area.sx, area.dx, tiles_across_);
      Span rows = ClampSpan(area.sy, area.dy, tiles_down_);
      for (int64_t row = rows.first; row < rows.end; ++row) {
        bool row_16bit = row >= config_.first_16bit_row;
        if (row_16bit != (pass == 0)) continue;
        for (int64_t column = columns.first; column < columns.end; ++column)
          CreateTileIfEmpty(uint32_t(column + row * tiles_across_), row_16bit ? 16 : depth_);
      }
    }
  }
  return 1;
}

int qnTextureTiles::AllocateTiles() { return AllocateConfiguredTiles(0); }

int qnTextureTiles::ReleaseTilesInRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!tiles_) return 1;
  ForEachTileMeeting(*this, x, y, width, height, [&](const qnTilePart& part) {
    delete tiles_[part.index];
    tiles_[part.index] = nullptr;
  });
  return 1;
}

void qnTextureTiles::MarkTileDirty(uint32_t index) {
  if (index < dirty_.size()) dirty_[index] = 1;
}

int qnTextureTiles::IsTileDirty(uint32_t index) const { return index < dirty_.size() && dirty_[index] ? 1 : 0; }

void qnTextureTiles::ClearDirtyFlags() { std::fill(dirty_.begin(), dirty_.end(), 0u); }
