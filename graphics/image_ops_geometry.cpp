// Geometric operations: flips, mirrors, quarter turns, crop and growth within
// the canvas. Placement (offset, base point, ats points) follows the pixels.
#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "core/shared_buffer.h"
#include "graphics/image.h"

namespace {

// A zero-filled block for a w x h picture of that depth, with its stride.
uint8_t* NewBlock(uint32_t w, uint32_t h, uint32_t bpp, uint32_t* stride) {
  // A refused size leaves the stride unwritten, so callers must test the block for null before
  // using it.
  if (!ImageSizeAllowed(w, h, bpp)) return nullptr;
  uint64_t row = ImageStride(w, bpp);
  auto* block = static_cast<uint8_t*>(qn::AllocSharedBuffer(row * h));
  // The clearing also covers row padding and the margins that GrowWithinCanvas does not fill.
  if (block) std::memset(block, 0, row * h);
  *stride = uint32_t(row);
  return block;
}

// Placement arithmetic: positions come from picture files and scripts, so the
// sums wrap in 32 bits as the stored fields do instead of overflowing.
inline int32_t Reflect(int64_t edge, int64_t v) { return int32_t(uint32_t(uint64_t(edge - v))); }
// The gap on the far side becomes the new offset: in a canvas of 100, a picture 30 wide at 10
// lands at 100 - 30 - 10 = 60.
inline uint32_t PlaceFromFarEdge(int64_t edge, int64_t size, int64_t offset) {
  return uint32_t(uint64_t(edge - size - offset));
}

}  // namespace

// Swaps rows within the existing block and leaves offset, base point and ats points alone, unlike
// Mirror with 0.
int qnImage::FlipRows() {
  if (!pixels) return 1;
  std::vector<uint8_t> tmp(stride);
  // The two indices meet in the middle: with 5 rows, 0 and 4 then 1 and 3 are swapped and row 2
  // stays. A height of 0 never enters the loop.
  for (uint32_t top = 0, bottom = height ? height - 1 : 0; top < bottom; ++top, --bottom) {
    uint8_t* a = pixels + uint64_t(top) * stride;
    uint8_t* b = pixels + uint64_t(bottom) * stride;
    std::memcpy(tmp.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, tmp.data(), stride);
  }
  return 1;
}

// Non-zero reverses the columns, 0 reverses the order of the rows. The result is built in a new
// block, so a failed allocation leaves the picture unchanged.
int qnImage::Mirror(int horizontal) {
  if (!pixels) return 1;
  uint32_t new_stride;
  uint8_t* block = NewBlock(width, height, bpp, &new_stride);
  if (!block) return 0;
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t from_y = horizontal ? y : height - 1 - y;
    const uint8_t* s = PixelAddress(0, from_y);
    uint8_t* d = block + uint64_t(y) * new_stride;
    if (horizontal) {
      for (uint32_t x = 0; x < width; ++x) std::memcpy(d + uint64_t(x) * bpp, s + uint64_t(width - 1 - x) * bpp, bpp);
    } else {
      std::memcpy(d, s, uint64_t(width) * bpp);
    }
  }
  // A stored canvas of 0 stands for the image size, here as everywhere.
  const int32_t cw = EffectiveCanvasWidth(), ch = EffectiveCanvasHeight();
  // Only the mirrored axis moves, measured against the canvas and not the picture: in a canvas 100
  // wide, a base point at 20 goes to 80.
  if (horizontal) {
    offset_x = PlaceFromFarEdge(cw, width, offset_x);
    base_x = Reflect(cw, base_x);
    ForEachAtsPoint([cw](int32_t& x, int32_t&) { x = Reflect(cw, x); });
  } else {
    offset_y = PlaceFromFarEdge(ch, height, offset_y);
    base_y = Reflect(ch, base_y);
    ForEachAtsPoint([ch](int32_t&, int32_t& y) { y = Reflect(ch, y); });
  }
  AdoptPixels(block, width, height, bpp, new_stride, new_stride * height);
  return 1;
}

int qnImage::Rotate(int degrees) {
  // Tested before the pixels, so a turn by 0 succeeds even on an empty picture. Negative angles
  // and 360 are refused, not reduced.
  if (degrees == 0) return 1;
  if (degrees != 90 && degrees != 180 && degrees != 270) return 0;
  if (!pixels) return 0;
  const uint32_t W = width, H = height;
  // Quarter turns swap the sides.
  const uint32_t nw = degrees == 180 ? W : H, nh = degrees == 180 ? H : W;
  uint32_t new_stride;
  uint8_t* block = NewBlock(nw, nh, bpp, &new_stride);
  if (!block) return 0;
  // new pixel (column k, row i) from the old picture:
  //   90 (clockwise): old (i, H-1-k);  180: old (W-1-k, H-1-i);  270: old (W-1-i, k)
  for (uint32_t i = 0; i < nh; ++i) {
    uint8_t* d = block + uint64_t(i) * new_stride;
    for (uint32_t k = 0; k < nw; ++k, d += bpp) {
      uint32_t ox, oy;
      // For a picture 3 wide and 2 high turned by 90, the new top left pixel comes from old (0,
      // 1), the bottom left corner.
      if (degrees == 90) {
        ox = i;
        oy = H - 1 - k;
      } else if (degrees == 180) {
        ox = W - 1 - k;
        oy = H - 1 - i;
      } else {
        ox = W - 1 - i;
        oy = k;
      }
      std::memcpy(d, PixelAddress(ox, oy), bpp);
    }
  }
  // Canvas size and offsets are copied first, because the branches below overwrite fields whose
  // old values they still need.
  const int32_t cw = EffectiveCanvasWidth(), ch = EffectiveCanvasHeight();
  const int64_t ox = offset_x, oy = offset_y, w = W, h = H;
  if (degrees == 90) {
    // The gap below the picture becomes the left offset and the old left offset the top one. A 30
    // x 20 picture at (10, 5) in a 100 x 50 canvas moves to (25, 10) in a 50 x 100 canvas.
    offset_x = PlaceFromFarEdge(ch, h, oy);
    offset_y = uint32_t(ox);
    // The pair holds copies of both new values before either field is assigned, so the swap needs
    // no temporary.
    std::tie(base_x, base_y) = std::pair(Reflect(ch, base_y), base_x);
    ForEachAtsPoint([ch](int32_t& x, int32_t& y) { std::tie(x, y) = std::pair(Reflect(ch, y), x); });
    canvas_width = ch;
    canvas_height = cw;
  } else if (degrees == 180) {
    offset_x = PlaceFromFarEdge(cw, w, ox);
    offset_y = PlaceFromFarEdge(ch, h, oy);
    base_x = Reflect(cw, base_x);
    base_y = Reflect(ch, base_y);
    ForEachAtsPoint([cw, ch](int32_t& x, int32_t& y) {
      x = Reflect(cw, x);
      y = Reflect(ch, y);
    });
    // Writes the effective size, so a stored canvas of 0 becomes an explicit one.
    canvas_width = cw;
    canvas_height = ch;
  } else {
    // The reverse of the 90 case: the top offset becomes the left one and the gap to the right
    // becomes the top one.
    offset_x = uint32_t(oy);
    offset_y = PlaceFromFarEdge(cw, w, ox);
    std::tie(base_x, base_y) = std::pair(base_y, Reflect(cw, base_x));
    ForEachAtsPoint([cw](int32_t& x, int32_t& y) { std::tie(x, y) = std::pair(y, Reflect(cw, x)); });
    canvas_width = ch;
    canvas_height = cw;
  }
  AdoptPixels(block, nw, nh, bpp, new_stride, new_stride * nh);
  return 1;
}

int qnImage::Crop(const qnRect& rect) {
  if (!pixels) return 0;
  // The rectangle is in picture pixels, not canvas coordinates, and parts outside the picture are
  // cut off.
  qnRect whole{0, 0, int32_t(width), int32_t(height)};
  qnRect area;
  // An empty or inverted rectangle leaves nothing to keep.
  if (!IntersectImageRect(rect, whole, &area)) return 0;
  // Nothing would be cut away, so the copy is spared.
  if (RectsEqual(area, whole)) return 1;
  uint32_t new_stride;
  uint32_t nw = uint32_t(area.right - area.left), nh = uint32_t(area.bottom - area.top);
  uint8_t* block = NewBlock(nw, nh, bpp, &new_stride);
  if (!block) return 0;
  for (uint32_t y = 0; y < nh; ++y) {
    std::memcpy(block + uint64_t(y) * new_stride, PixelAddress(uint32_t(area.left), uint32_t(area.top) + y),
                uint64_t(nw) * bpp);
  }
  AdoptPixels(block, nw, nh, bpp, new_stride, new_stride * nh);
  return 1;
}

// Adds up to the requested margin on each side, as far as the canvas allows. Success does not
// promise the full growth, or any: callers must read the size again afterwards, as Blur does.
int qnImage::GrowWithinCanvas(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  if (left < 0 || right < 0 || top < 0 || bottom < 0 || !pixels) return 0;
  // The room the canvas leaves on each side. A picture that already reaches
  // past its canvas (file data, or geometry set by a script) has no room
  // there, never a negative one.
  const int64_t cw = EffectiveCanvasWidth(), ch = EffectiveCanvasHeight();
  const int64_t room_left = offset_x, room_top = offset_y;
  const int64_t room_right = std::max<int64_t>(0, cw - int64_t(offset_x) - width);
  const int64_t room_bottom = std::max<int64_t>(0, ch - int64_t(offset_y) - height);
  // With a canvas 100 wide and a picture of 80 at 5, the room is 5 and 15; asking for 10 on both
  // sides adds 5 and 10, giving 95.
  const uint32_t l = uint32_t(std::min<int64_t>(left, room_left)), r = uint32_t(std::min<int64_t>(right, room_right));
  const uint32_t t = uint32_t(std::min<int64_t>(top, room_top)), b = uint32_t(std::min<int64_t>(bottom, room_bottom));
  if (l == 0 && r == 0 && t == 0 && b == 0) return 1;
  // Summed in 64 bits so that an oversized result is refused below instead of wrapping to a small
  // one.
  uint64_t nw = uint64_t(width) + l + r, nh = uint64_t(height) + t + b;
  uint32_t new_stride;
  if (nw > UINT32_MAX || nh > UINT32_MAX) return 0;
  uint8_t* block = NewBlock(uint32_t(nw), uint32_t(nh), bpp, &new_stride);
  if (!block) return 0;
  for (uint32_t y = 0; y < height; ++y) {
    // The old picture goes in at (l, t); the margin around it keeps the zeros from NewBlock.
    std::memcpy(block + (uint64_t(y) + t) * new_stride + uint64_t(l) * bpp, PixelAddress(0, y), uint64_t(width) * bpp);
  }
  // Moving the offset back by the added margin keeps the old pixels at the same place on the
  // canvas. The margin never exceeds the offset, so this cannot go below 0.
  offset_x -= l;
  offset_y -= t;
  AdoptPixels(block, uint32_t(nw), uint32_t(nh), bpp, new_stride, uint32_t(new_stride * nh));
  return 1;
}

// Any alpha above 0 counts, and right and bottom are exclusive: visible pixels at (2, 1) and (5,
// 4) give {2, 1, 6, 5}.
int qnImage::GetOpaqueBounds(qnRect* out) const {
  if (!pixels || !out) return 0;
  const int32_t w = int32_t(width), h = int32_t(height);
  // Other depths report the whole picture; the alpha bits of 4444 pixels are not examined.
  if (bpp != 4) {
    *out = {0, 0, w, h};
    return 1;
  }
  // Starts inverted, so the first visible pixel sets both sides and a picture without one is
  // recognised afterwards.
  int32_t left = w, right = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = PixelAddress(0, uint32_t(y));
    for (int32_t x = 0; x < w; ++x) {
      if (p[x * 4 + 3] != 0) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
      }
    }
  }
  // A fully transparent picture still returns 1, with an empty rectangle at the bottom right
  // corner, so callers must test for emptiness themselves.
  if (left >= right) {
    *out = {w, h, w, h};
    return 1;
  }
  // No visible pixel lies outside the columns just found, so only those are searched. One hit
  // settles a row, hence the break.
  int32_t top = h, bottom = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = PixelAddress(uint32_t(left), uint32_t(y));
    for (int32_t x = left; x < right; ++x, p += 4) {
      if (p[3] != 0) {
        top = std::min(top, y);
        bottom = y + 1;
        break;
      }
    }
  }
  *out = {left, top, right, bottom};
  return 1;
}
