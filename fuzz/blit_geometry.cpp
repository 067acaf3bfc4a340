// Rectangles, positions, depths and modes from scripts and picture headers
// reach the blitter and the image operations unchecked by their callers: any
// combination must stay inside the pixel blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/blit_request.h"
#include "graphics/image.h"
#include "graphics/rotate_blit.h"

namespace {

// Hands out the input as numbers, four bytes at a time. It does not read past the end: a short
// tail fills only part of the value, and once the input is used up each number is 0.
struct GeometryReader {
  const uint8_t* p;
  size_t n;
  int32_t I32() {
    int32_t v = 0;
    size_t k = n < 4 ? n : 4;
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
  // Small values around the blocks, with an occasional huge one.
  int32_t Coord() {
    int32_t v = I32();
    // Bit 20 decides: 100 becomes 20, while 0x100000 passes unchanged. Small negative numbers such
    // as -5 have that bit set too and also pass as they are.
    return (v & 0x100000) ? v : (v % 80);
  }
  // The remainder is taken unsigned, so the result is 0 to limit - 1; limit must not be 0.
  uint32_t Small(uint32_t limit) { return uint32_t(I32()) % limit; }
  float F() {
    float f;
    int32_t v = I32();
    // The bits are copied rather than converted, so infinities and NaN can come out as well.
    std::memcpy(&f, &v, 4);
    return f;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GeometryReader in{data, size};
  // Depths are 2 to 4 bytes per pixel and the sides below 1 to 48 pixels, so the blocks stay small
  // while the coordinates may lie far outside them.
  const uint32_t dbpp = 2 + in.Small(3), sbpp = 2 + in.Small(3);
  const int32_t dw = 1 + int32_t(in.Small(48)), dh = 1 + int32_t(in.Small(48));
  const int32_t sw = 1 + int32_t(in.Small(48)), sh = 1 + int32_t(in.Small(48));
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes take 16, not 15. The blocks have
  // no spare room at the end, so a memory checker can notice a write past the last row.
  std::vector<uint8_t> dest(size_t((dw * dbpp + 3) & ~3u) * size_t(dh), 0x5A);
  std::vector<uint8_t> source(size_t((sw * sbpp + 3) & ~3u) * size_t(sh), 0xA5);

  qnBlitRequest q;
  q.dest_bpp = dbpp, q.dest_pixels = dest.data(), q.dest_width = dw, q.dest_height = dh;
  q.source_bpp = sbpp, q.source_pixels = source.data(), q.source_width = sw, q.source_height = sh;
  q.dest_x = in.Coord(), q.dest_y = in.Coord(), q.dest_w = in.Coord(), q.dest_h = in.Coord();
  q.source_x = in.Coord(), q.source_y = in.Coord(), q.source_w = in.Coord(), q.source_h = in.Coord();
  q.opacity = uint32_t(in.I32());
  q.source_bottom_up = in.Small(2);
  q.dither = in.Small(2);
  q.mask_channel = in.Small(6);
  q.blend_mode = in.Small(7);
  BlitCopy(q);
  // The first copy had independent source and destination sizes; from here they are equal, so the
  // blend and the second copy run without scaling.
  q.source_w = q.dest_w, q.source_h = q.dest_h;
  BlitBlend(q);
  BlitCopy(q);

  qnFillRequest f;
  f.bpp = dbpp, f.pixels = dest.data(), f.width = dw, f.height = dh;
  f.x = in.Coord(), f.y = in.Coord(), f.w = in.Coord(), f.h = in.Coord(), f.colour = uint32_t(in.I32());
  FillPixelRect(f);

  // The rotating blit is tried only when both blocks have 4 bytes per pixel.
  if (dbpp == 4 && sbpp == 4) {
    qnRotateBlitRequest r;
    r.dest_bpp = 4, r.dest_pixels = dest.data(), r.dest_width = dw, r.dest_height = dh;
    r.source_bpp = 4, r.source_pixels = source.data(), r.source_width = sw, r.source_height = sh;
    r.clip_left = in.Coord(), r.clip_top = in.Coord(), r.clip_right = in.Coord(), r.clip_bottom = in.Coord();
    r.position_x = in.F(), r.position_y = in.F(), r.pivot_x = in.F(), r.pivot_y = in.F();
    r.angle = in.F(), r.scale_x = in.F(), r.scale_y = in.F();
    r.opacity = uint32_t(in.I32());
    r.blend_mode = in.Small(7);
    BlitRotated(r);
  }

  // Placement data as a picture file may carry it.
  qnImage image;
  if (image.Allocate(uint32_t(sw), uint32_t(sh), sbpp)) {
    image.canvas_width = in.Coord();
    image.canvas_height = in.Coord();
    // A negative value turns into a huge unsigned offset here, -1 into 4294967295.
    image.offset_x = uint32_t(in.Coord());
    image.offset_y = uint32_t(in.Coord());
    switch (in.Small(6)) {
      // C++ does not fix the order in which call arguments are evaluated, so the same input may
      // give the parameters different values under another compiler. The braced list in the Crop
      // case is read from left to right.
      case 0: image.GrowWithinCanvas(in.Coord(), in.Coord(), in.Coord(), in.Coord()); break;
      case 1:
        // Both blurs run whatever the depth of the image, so each also meets images of a depth
        // other than its own.
        image.Blur32(int32_t(in.Small(6)), int32_t(in.Small(6)));
        image.Blur24(int32_t(in.Small(6)), int32_t(in.Small(6)));
        break;
      case 2:
        image.Rotate(int32_t(in.Small(4)) * 90);
        image.Mirror(int(in.Small(2)));
        break;
      case 3: image.ScaleToCanvasSize(in.Coord(), in.Coord()); break;
      case 4: image.Crop({in.Coord(), in.Coord(), in.Coord(), in.Coord()}); break;
      default: {
        qnImage target;
        // The target has the destination's size but the source image's depth.
        if (target.Allocate(uint32_t(dw), uint32_t(dh), sbpp)) {
          qnImage::CopyRectTo(image, target, in.Coord(), in.Coord(), in.Coord(), in.Coord(), in.Coord(), in.Coord());
        }
        break;
      }
    }
    // Runs after whichever operation was chosen, on the size and placement it left behind.
    qnRect bounds;
    image.GetOpaqueBounds(&bounds);
  }
  return 0;
}
