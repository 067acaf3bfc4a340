// The walk shared by uploads, clears and releases: every tile of the grid
// that a screen rectangle meets, rows outer and columns inner, with the part
// of the tile it covers. All arithmetic is 64-bit, so rectangles anywhere in
// the 32-bit plane (and of any size) stay inside the grid.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/texture_tiles.h"

struct qnTilePart {
  uint32_t index;              // column + row * tiles across
  int64_t screen_x, screen_y;  // the part's top-left on the screen
  int32_t left, top;           // the part, relative to the tile's top-left
  int32_t width, height;       // at least 1 each
};

template <typename F>
void ForEachTileMeeting(const qnTextureTiles& grid, int64_t x, int64_t y, int64_t width, int64_t height, F&& f) {
  const int64_t tw = grid.TileWidth(), th = grid.TileHeight();
  if (width <= 0 || height <= 0 || tw <= 0 || th <= 0) return;
  const int64_t grid_right = tw * grid.TilesAcross(), grid_bottom = th * grid.TilesDown();
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  const int64_t right = std::min(x + width, grid_right), bottom = std::min(y + height, grid_bottom);
  if (left >= right || top >= bottom) return;
  for (int64_t row = top / th; row * th < bottom; ++row) {
    const int64_t tile_top = row * th;
    const int64_t part_top = std::max(top, tile_top), part_bottom = std::min(bottom, tile_top + th);
    for (int64_t column = left / tw; column * tw < right; ++column) {
      const int64_t tile_left = column * tw;
      const int64_t part_left = std::max(left, tile_left), part_right = std::min(right, tile_left + tw);
      f(qnTilePart{uint32_t(column + row * grid.TilesAcross()), part_left, part_top, int32_t(part_left - tile_left),
                   int32_t(part_top - tile_top), int32_t(part_right - part_left), int32_t(part_bottom - part_top)});
    }
  }
}
