// Construction and destruction of the plane manager: fitting the tile size
// to the device and building the tile grid.
#include "graphics/plane_manager.h"

#include <algorithm>

#include "core/settings.h"
#include "graphics/d3d_device.h"
#include "graphics/texture_tiles.h"

namespace {

// Doubles a setting without overflowing; values too large to double stay at
// the largest that fits (the tile grid refuses such sizes anyway).
int32_t DoubleSetting(int32_t value) {
  int64_t doubled = int64_t(value) * 2;
  return int32_t(std::clamp<int64_t>(doubled, INT32_MIN, INT32_MAX));
}

}  // namespace

qnPlaneManager::qnPlaneManager(qnD3DDevice* device, qnSettings* settings) : device_(device), settings_(settings) {
  pf::MatrixIdentity(&screen_matrix_);
  FitTileSizeToDevice();

  tiles_ = std::make_unique<qnTextureTiles>(qnTextureTileConfig::FromSettings(*settings_));
  // The grid rounds tile sizes up to powers of two; pieces must use the same
  // size the uploads use.
  tile_width_ = int32_t(tiles_->TileWidth());
  tile_height_ = int32_t(tiles_->TileHeight());
  tiles_across_ = int32_t(tiles_->TilesAcross());
  tiles_down_ = int32_t(tiles_->TilesDown());
  backbuffer_width_ = settings_->screen_width;
  backbuffer_height_ = settings_->screen_height;
  logical_width_ = settings_->screen_v_width;
  logical_height_ = settings_->screen_v_height;
  filter_min_ = settings_->texture_filter_min;
  filter_mag_ = settings_->texture_filter_mag;

  cell_width_ = tile_width_;
  cell_height_ = tile_height_;
  const pf::Caps8* caps = device_ ? device_->GetCaps() : nullptr;
  if (caps && (caps->GuardBandLeft >= -1.0f || caps->GuardBandTop >= -1.0f || caps->GuardBandRight <= 1.0f ||
               caps->GuardBandBottom <= 1.0f)) {
    // Without a guard band, triangles reaching far past the screen edge are
    // clipped by the device at a cost: smaller cells keep pieces small.
    cell_width_ /= 2;
    cell_height_ /= 2;
  }

  SetScreenMatrix(0);
  if (device_) device_->SetTextureFilters(filter_mag_, filter_min_);
  centre_x_ = float(backbuffer_width_) / 2.0f;
  centre_y_ = float(backbuffer_height_) / 2.0f;
  pending_ = {};
  previous_ = {};
  distance_ = 1000.0f;
  wide_requested_ = false;
  BuildSideBars();
  side_bars_on_ = false;
}

qnPlaneManager::~qnPlaneManager() { Destroy(); }

void qnPlaneManager::FitTileSizeToDevice() {
  const pf::Caps8* caps = device_ ? device_->GetCaps() : nullptr;
  if (!caps) return;
  qnSettings& s = *settings_;
  while (int64_t(caps->MaxTextureWidth) < s.texture_size_x && s.texture_size_x > 1) {
    s.texture_size_x /= 2;
    s.texture_vt_x = DoubleSetting(s.texture_vt_x);
  }
  while (int64_t(caps->MaxTextureHeight) < s.texture_size_y && s.texture_size_y > 1) {
    s.texture_size_y /= 2;
    s.texture_vt_y = DoubleSetting(s.texture_vt_y);
    for (qnTextureArea& area : s.texture_area) {
      // An absent area stays absent: doubling its -1 would make it a real one.
      if (area.sx == -1) continue;
      area.sx = DoubleSetting(area.sx);
      area.sy = DoubleSetting(area.sy);
      area.dx = DoubleSetting(area.dx);
      area.dy = DoubleSetting(area.dy);
    }
    s.texture_bpp32y = DoubleSetting(s.texture_bpp32y);
    s.texture_bpp16y = DoubleSetting(s.texture_bpp16y);
  }
}

void qnPlaneManager::DeleteModels(qnPlaneEntry* entry) {
  delete entry->callback_model;
  delete entry->mesh;
  delete entry->tile_mesh;
  entry->callback_model = nullptr;
  entry->mesh = nullptr;
  entry->tile_mesh = nullptr;
}

void qnPlaneManager::Destroy() {
  std::lock_guard<pf::CriticalSection> hold(lock_);
  tiles_.reset();
  for (qnPlaneEntry& entry : entries_) DeleteModels(&entry);
  entries_.clear();
}

bool qnPlaneManager::TileDirty(int32_t tile_index) const {
  // -1 is "no tile"; anything outside the grid is never dirty.
  return tiles_ && tile_index >= 0 && tiles_->IsTileDirty(uint32_t(tile_index));
}

void qnPlaneManager::UnbindTexture() {
  if (device_) device_->SetTexture(static_cast<pf::Texture8*>(nullptr), 0);
}
