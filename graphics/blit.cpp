// Dispatch of the software blitter: kernel choice, clipping, the row split
// between the workers, and the scaling paths of BlitCopy.
#include <algorithm>

#include "graphics/blit_clip.h"
#include "graphics/blit_request.h"
#include "graphics/blit_scale.h"
#include "graphics/blit_workers.h"
#include "graphics/image.h"

namespace {

bool ValidDepth(uint32_t bpp) { return bpp >= 2 && bpp <= 4; }

// Fills a zero stride and refuses a stride too short for a row of the block.
bool SettleStride(uint32_t& stride, int32_t width, uint32_t bpp) {
  // The product is taken in 64 bits so that a large width cannot wrap and pass for a short row. A
  // computed stride is the row rounded up to 4 bytes: 5 pixels of 3 bytes make a row of 15 and a
  // stride of 16.
  uint64_t row = uint64_t(std::max(width, 0)) * bpp;
  if (stride == 0) {
    uint64_t computed = ImageStride(uint64_t(std::max(width, 0)), bpp);
    if (computed > UINT32_MAX) return false;
    stride = uint32_t(computed);
  }
  return stride >= row;
}

// Takes the request by reference because it also fills zero strides, which the row address
// arithmetic of the kernels and scalers depends on.
bool BlocksUsable(qnBlitRequest& q) {
  if (!q.dest_pixels || !q.source_pixels || !ValidDepth(q.dest_bpp) || !ValidDepth(q.source_bpp)) return false;
  if (q.dest_width < 0 || q.dest_height < 0 || q.source_width < 0 || q.source_height < 0) return false;
  return SettleStride(q.dest_stride, q.dest_width, q.dest_bpp) &&
         SettleStride(q.source_stride, q.source_width, q.source_bpp);
}

// Handing a request to the workers costs two thread wake-ups; below this many
// pixels (a 256 x 256 square) the kernel is done sooner on the caller. The
// picture is the same either way.
constexpr int64_t kMinSplitPixels = 65536;

// Expects a clipped request, as ForEachRow does no bounds checks of its own. A small request, idle
// workers or a single row that cannot be split all end in one kernel call on the calling thread.
int RunClipped(qnBlitKernel kernel, const qnBlitRequest& clipped) {
  qnBlitRequest halves[2];
  if (BlitWorkersRunning() && int64_t(clipped.dest_w) * clipped.dest_h >= kMinSplitPixels &&
      SplitBlitRequest(clipped, halves)) {
    return RunOnBlitWorkers(kernel, halves);
  }
  return kernel(clipped);
}

}  // namespace

int ClipBlitRequest(qnBlitRequest& q, int test_flag) {
  // In test mode the request is only compared: nothing is clipped or filled in, and a 1 says
  // nothing about its pixels or block sizes.
  if (test_flag) return q.dest_bpp == q.source_bpp || (q.dest_w == q.source_w && q.dest_h == q.source_h);
  if (q.dest_w != q.source_w || q.dest_h != q.source_h) return 0;
  if (!BlocksUsable(q)) return 0;
  // The clip works on copies that are written back only when both axes survive, so a refusal here
  // leaves the rectangles as they were, though zero strides may already be filled.
  int64_t sx = q.source_x, dx = q.dest_x, w = q.dest_w;
  int64_t sy = q.source_y, dy = q.dest_y, h = q.dest_h;
  // With source_x 0, dest_x -3 and a width of 10, both sides lose 3 columns on the left: source_x
  // 3, dest_x 0, width 7.
  if (!ClipAlignedSpan(sx, dx, w, q.source_width, q.dest_width)) return 0;
  if (!ClipAlignedSpan(sy, dy, h, q.source_height, q.dest_height)) return 0;
  q.source_x = int32_t(sx);
  q.dest_x = int32_t(dx);
  q.source_y = int32_t(sy);
  q.dest_y = int32_t(dy);
  q.source_w = q.dest_w = int32_t(w);
  q.source_h = q.dest_h = int32_t(h);
  return 1;
}

bool SplitBlitRequest(const qnBlitRequest& q, qnBlitRequest halves[2]) {
  if (q.dest_h <= 1) return false;
  // The first half takes the odd row: 5 rows become 3 and 2. The halves write separate destination
  // rows, so they can run at the same time.
  int32_t a = (q.dest_h + 1) / 2;
  halves[0] = q;
  halves[0].source_h = halves[0].dest_h = a;
  halves[0].half_number = 0;
  halves[0].first_row = q.first_row;
  halves[1] = q;
  // This advances the same way for a bottom-up source, because SourceRow turns the row over
  // afterwards with the unchanged source_height.
  halves[1].source_y = q.source_y + a;
  halves[1].dest_y = q.dest_y + a;
  halves[1].source_h = halves[1].dest_h = q.dest_h - a;
  halves[1].half_number = 1;
  // For 5 rows the second half starts at row 3, so its dither pattern goes on where the first half
  // stops.
  halves[1].first_row = q.first_row + uint32_t(a);
  return true;
}

// A blend mode takes precedence over a mask channel, and a mask channel over plain alpha. The
// kernel is looked up before the clip, so an unsupported pair of depths is refused without any
// pixel work.
int BlitBlend(const qnBlitRequest& request) {
  qnBlitKernel kernel;
  if (request.blend_mode != 0) {
    // Modes above 5 have no rule: refused rather than drawn as something else.
    kernel = request.blend_mode <= 5 ? FindBlendModeKernel(request.dest_bpp, request.source_bpp) : nullptr;
  } else if (request.mask_channel != 0) {
    kernel = request.mask_channel <= 4 ? FindMaskKernel(request.dest_bpp, request.source_bpp) : nullptr;
  } else {
    kernel = FindAlphaKernel(request.dest_bpp, request.source_bpp);
  }
  if (!kernel) return 0;
  qnBlitRequest q = request;
  if (!ClipBlitRequest(q, 0)) return 0;
  q.first_row = 0;
  q.half_number = 0;
  return RunClipped(kernel, q);
}

int BlitCopy(const qnBlitRequest& request) {
  qnBlitKernel kernel;
  if (request.mask_channel != 0) {
    kernel = request.mask_channel <= 4 ? FindMaskKernel(request.dest_bpp, request.source_bpp) : nullptr;
  } else {
    kernel = FindCopyKernel(request.dest_bpp, request.source_bpp);
  }
  if (!kernel) return 0;
  qnBlitRequest q = request;
  bool same_size = q.dest_w == q.source_w && q.dest_h == q.source_h;
  if (same_size) {
    if (!ClipBlitRequest(q, 0)) return 0;
    q.first_row = 0;
    q.half_number = 0;
    return RunClipped(kernel, q);
  }
  // Scaling: empty rectangles are refused before any step is computed.
  if (q.dest_w <= 0 || q.dest_h <= 0 || q.source_w <= 0 || q.source_h <= 0) return 0;
  // The scalers do not convert depths. ClipBlitRequest is not called on this path, so the strides
  // are filled here; the scalers limit the destination themselves and refuse a source rectangle
  // that leaves its block.
  if (q.dest_bpp != q.source_bpp || !BlocksUsable(q)) return 0;
  bool enlarging = q.dest_w >= q.source_w && q.dest_h >= q.source_h;
  // Bilinear reads at most 2 x 2 source pixels per result and would skip some beyond a halving, so
  // one axis below half is enough to choose the box. 100 to 50 columns stays bilinear (100 < 100
  // is false), 100 to 49 is averaged (98 < 100).
  if (!enlarging && (2 * int64_t(q.dest_w) < q.source_w || 2 * int64_t(q.dest_h) < q.source_h)) {
    return qn::blit::ScaleBox(q);
  }
  return qn::blit::ScaleBilinear(q);
}

int FillPixelRect(const qnFillRequest& request) {
  if (!request.pixels || !ValidDepth(request.bpp) || request.width < 0 || request.height < 0) return 0;
  uint32_t stride = request.stride;
  if (!SettleStride(stride, request.width, request.bpp)) return 0;
  qnRect area;
  qnRect block{0, 0, request.width, request.height};
  // A negative size counts as 0. The far edges are summed in 64 bits and capped, so a rectangle
  // reaching past the 32-bit range is cut instead of wrapping to a negative edge.
  int64_t right = int64_t(request.x) + std::max(request.w, 0), bottom = int64_t(request.y) + std::max(request.h, 0);
  qnRect want{request.x, request.y, int32_t(std::min<int64_t>(right, INT32_MAX)),
              int32_t(std::min<int64_t>(bottom, INT32_MAX))};
  if (!IntersectImageRect(want, block, &area)) return 0;
  uint32_t c = request.colour;
  uint8_t b = uint8_t(c), g = uint8_t(c >> 8), r = uint8_t(c >> 16), a = uint8_t(c >> 24);
  for (int32_t y = area.top; y < area.bottom; ++y) {
    uint8_t* p = request.pixels + int64_t(y) * stride + int64_t(area.left) * request.bpp;
    int32_t n = area.right - area.left;
    switch (request.bpp) {
      case 4:
        for (int32_t x = 0; x < n; ++x, p += 4) {
          p[0] = b;
          p[1] = g;
          p[2] = r;
          p[3] = a;
        }
        break;
      case 2: {
        // Keeps the top nibble of each channel, without blending: colour 0x80FF4020 gives lo 0x42
        // (G, B) and hi 0x8F (A, R).
        uint8_t lo = uint8_t((g & 0xF0) | (b >> 4)), hi = uint8_t((a & 0xF0) | (r >> 4));
        for (int32_t x = 0; x < n; ++x, p += 2) {
          p[0] = lo;
          p[1] = hi;
        }
        break;
      }
      case 3:
        // There is no alpha byte to store at this depth, so alpha becomes the strength of the
        // fill; at 0 the pixels stay as they are and the call still succeeds.
        if (a == 0) return 1;
        for (int32_t x = 0; x < n; ++x, p += 3) {
          // Full alpha needs its own branch because the shift divides by 256: 255 over 0 would
          // give 255 * 255 >> 8 = 254.
          if (a == 255) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
          } else {
            // Moves the old value towards the colour: alpha 128, old 100 and new 200 give 100 +
            // (12800 >> 8) = 150. The difference may be negative, so the arithmetic has to stay
            // signed.
            p[0] = uint8_t(p[0] + ((a * (b - p[0])) >> 8));
            p[1] = uint8_t(p[1] + ((a * (g - p[1])) >> 8));
            p[2] = uint8_t(p[2] + ((a * (r - p[2])) >> 8));
          }
        }
        break;
    }
  }
  return 1;
}

// The rectangle may hang over the picture's edges, as FillPixelRect cuts it to the block. The
// result is 1 even when no pixel was touched.
int qnImage::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb) {
  qnFillRequest fill;
  fill.bpp = bpp;
  fill.pixels = pixels;
  fill.stride = stride;
  fill.width = int32_t(width);
  fill.height = int32_t(height);
  fill.x = x;
  fill.y = y;
  fill.w = w;
  fill.h = h;
  fill.colour = argb;
  // The fill may change alpha: the cached transparency state no longer holds.
  if (FillPixelRect(fill) && bpp == 4) transparency = kTransparencyUnknown;
  return 1;
}
