// Uploads and clears: the pixel work of the tile grid. Each tile is locked
// only over the part written, so that the managed pool sends only changed
// texels to the card.
#include <algorithm>
#include <climits>

#include "graphics/blit_request.h"
#include "graphics/image.h"
#include "graphics/texture_tile_walk.h"
#include "graphics/texture_tiles.h"

// Locks the part of one tile that a write covers and marks the tile for the
// next frame; null when the tile has no texture or cannot be locked.
qnTexture* qnTextureTiles::LockTilePart(const qnTilePart& tile, qnTextureLock* lock) {
  qnTexture* texture = Tile(tile.index);
  if (!texture || !texture->GetTexture()) return nullptr;
  MarkTileDirty(tile.index);
  lock->x = uint32_t(tile.left);
  lock->y = uint32_t(tile.top);
  lock->width = uint32_t(tile.width);
  lock->height = uint32_t(tile.height);
  return texture->Lock(lock) ? texture : nullptr;
}

int qnTextureTiles::UploadImage(int32_t dest_x, int32_t dest_y, const qnImage* image, int32_t source_x,
                                int32_t source_y, int32_t width, int32_t height, int dither) {
  if (!tiles_ || !image || !image->pixels || width <= 0 || height <= 0) return 0;
  // The source rectangle on the canvas, met with the image's placed pixels,
  // in image pixel coordinates.
  int64_t right = int64_t(source_x) + width, bottom = int64_t(source_y) + height;
  qnRect want{source_x, source_y, int32_t(std::min<int64_t>(right, INT32_MAX)),
              int32_t(std::min<int64_t>(bottom, INT32_MAX))};
  qnRect part;
  if (!qnImage::ClipCanvasRect(want, *image, &part)) return 0;
  // The part starts on the screen at the destination moved by the image's
  // offset: screen pixel (X, Y) takes image pixel (part.left + X -
  // screen_left, part.top + Y - screen_top).
  const int64_t screen_left = int64_t(dest_x) + image->offset_x;
  const int64_t screen_top = int64_t(dest_y) + image->offset_y;
  const int64_t w = part.right - part.left, h = part.bottom - part.top;
  ForEachTileMeeting(*this, screen_left, screen_top, w, h, [&](const qnTilePart& tile) {
    qnTextureLock lock;
    qnTexture* texture = LockTilePart(tile, &lock);
    if (!texture) return;
    qnBlitRequest q;
    q.dest_bpp = texture->BytesPerPixel();
    q.dest_pixels = lock.pixels;
    q.dest_width = int32_t(lock.width);
    q.dest_height = int32_t(lock.height);
    q.dest_w = tile.width;
    q.dest_h = tile.height;
    q.dest_stride = uint32_t(lock.pitch);
    q.source_bpp = image->bpp;
    q.source_pixels = image->pixels;
    q.source_width = int32_t(image->width);
    q.source_height = int32_t(image->height);
    q.source_x = int32_t(part.left + (tile.screen_x - screen_left));
    q.source_y = int32_t(part.top + (tile.screen_y - screen_top));
    q.source_w = tile.width;
    q.source_h = tile.height;
    q.source_stride = image->stride;
    q.dither = dither ? 1 : 0;
    BlitCopy(q);
    texture->Unlock();
  });
  return 1;
}

int qnTextureTiles::ClearRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  ForEachTileMeeting(*this, x, y, width, height, [&](const qnTilePart& tile) {
    qnTextureLock lock;
    qnTexture* texture = LockTilePart(tile, &lock);
    if (!texture) return;
    qnFillRequest fill;
    fill.bpp = texture->BytesPerPixel();
    fill.pixels = lock.pixels;
    fill.stride = uint32_t(lock.pitch);
    fill.width = tile.width;
    fill.height = tile.height;
    fill.x = 0;
    fill.y = 0;
    fill.w = tile.width;
    fill.h = tile.height;
    fill.colour = 0;
    FillPixelRect(fill);
    texture->Unlock();
  });
  return 1;
}
