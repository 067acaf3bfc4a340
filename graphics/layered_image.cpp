#include "graphics/layered_image.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "core/shared_buffer.h"
#include "graphics/dirty_rect.h"
#include "graphics/glyph_compose.h"
#include "graphics/image_cache.h"
#include "graphics/image_codec_registry.h"
#include "graphics/image_handle.h"
#include "graphics/layered_image_name.h"

namespace {

// The frame headers of every supported format fit in this many bytes.
constexpr uint32_t kMeasureBytes = 1024;

// Where a part lies on its canvas, as the headers (or the cached picture) say.
struct PartGeometry {
  int64_t left = 0, top = 0, width = 0, height = 0;
  int32_t canvas_width = 0, canvas_height = 0;
  int32_t base_x = 0, base_y = 0;
};

bool MeasureCached(qnImageCache& cache, const char* name, PartGeometry* out) {
  qnImageHandle* cached = nullptr;
  if (!cache.PeekCachedImage(&cached, name) || !cached->image || !cached->image->pixels) return false;
  const qnImage& im = *cached->image;
  *out = {im.offset_x, im.offset_y, im.width, im.height, im.EffectiveCanvasWidth(), im.EffectiveCanvasHeight(),
          im.base_x,   im.base_y};
  return true;
}

// Reads only the start of the file: decoding waits for the composing pass.
bool MeasureFile(const char* name, PartGeometry* out) {
  uint8_t head[kMeasureBytes];
  const int32_t got = ReadWholeFile(kOpenModeFolderFirst, name, head, sizeof(head));
  if (got <= 0) return false;
  qnSharedBufferRef view;
  view.Borrow(head, uint32_t(got));
  qnImageFrameInfo info;
  if (!QueryImageFrameInfo(&info, view, 0)) return false;
  *out = {info.offset_x,     info.offset_y,      info.width,  info.height,
          info.canvas_width, info.canvas_height, info.base_x, info.base_y};
  return true;
}

// The part's rectangle moved by `shift`; false when it is empty or leaves the
// 32-bit range.
bool PlacedRect(const PartGeometry& g, int64_t shift_x, int64_t shift_y, qnRect* out) {
  const int64_t l = g.left + shift_x, t = g.top + shift_y, r = l + g.width, b = t + g.height;
  if (g.width <= 0 || g.height <= 0) return false;
  if (l < INT32_MIN || t < INT32_MIN || r > INT32_MAX || b > INT32_MAX) return false;
  *out = qnRect{int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
  return true;
}

// Blends the whole part onto the result with its top-left corner at (x, y)
// of the result's pixels, clipped to the result; ats points move with it.
void ComposePart(qnImage& result, const qnImage& part, int64_t x, int64_t y) {
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(x + part.width, result.width);
  const int64_t bottom = std::min<int64_t>(y + part.height, result.height);
  if (right > left && bottom > top) {
    BlitBlend(GlyphBlitRequest(PixelViewOf(result), int32_t(left), int32_t(top), int32_t(right - left),
                               int32_t(bottom - top), PixelViewOf(part), int32_t(left - x), int32_t(top - y),
                               int32_t(right - left), int32_t(bottom - top)));
  }
}

}  // namespace

qnImageHandle* LoadLayeredImage(qnImageCache& cache, const char* name_text) {
  qnLayeredImageParts parts;
  if (!ParseLayeredImageName(name_text, &parts)) return nullptr;
  if (parts.codes.empty()) return cache.LoadImageCached(name_text);

  std::vector<std::string> names(parts.codes.size());
  std::vector<bool> present(parts.codes.size(), false);
  for (size_t i = 0; i < parts.codes.size(); ++i) present[i] = LayeredPartName(parts, i, &names[i]) == 1;

  // Measuring: every part is placed as the composing pass will draw it, moved
  // so that its base point falls on the first measured part's.
  qnDirtyRect area;
  bool have_base = false;
  int32_t base_x = 0, base_y = 0, canvas_w = 0, canvas_h = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    PartGeometry g;
    if (!present[i] || !(MeasureCached(cache, names[i].c_str(), &g) || MeasureFile(names[i].c_str(), &g))) continue;
    if (!have_base) {
      base_x = g.base_x;
      base_y = g.base_y;
      have_base = true;
    }
    qnRect placed;
    if (!PlacedRect(g, int64_t(base_x) - g.base_x, int64_t(base_y) - g.base_y, &placed)) continue;
    area.Add(&placed);
    canvas_w = std::max(canvas_w, g.canvas_width);
    canvas_h = std::max(canvas_h, g.canvas_height);
  }
  qnRect u;
  if (!area.Get(&u)) return nullptr;

  // Offsets are unsigned: when aligning pushed a part left of or above the
  // canvas origin, the origin moves with the base point and canvas.
  const int64_t fix_x = std::max<int64_t>(0, -int64_t(u.left)), fix_y = std::max<int64_t>(0, -int64_t(u.top));
  const int64_t result_base_x = base_x + fix_x, result_base_y = base_y + fix_y;
  if (result_base_x > INT32_MAX || result_base_y > INT32_MAX) return nullptr;
  qnImageHandle* result =
      CreateBlankImageHandle(uint32_t(int64_t(u.right) - u.left), uint32_t(int64_t(u.bottom) - u.top));
  if (!result) return nullptr;
  qnImage& out = *result->image;
  out.offset_x = uint32_t(int64_t(u.left) + fix_x);
  out.offset_y = uint32_t(int64_t(u.top) + fix_y);
  out.canvas_width = int32_t(std::min<int64_t>(canvas_w + fix_x, INT32_MAX));
  out.canvas_height = int32_t(std::min<int64_t>(canvas_h + fix_y, INT32_MAX));
  out.base_x = int32_t(result_base_x);
  out.base_y = int32_t(result_base_y);

  // Composing, later positions on top. Parts not cached yet are decoded here
  // once and enter the cache.
  for (size_t i = 0; i < names.size(); ++i) {
    if (!present[i]) continue;
    qnImageHandle* loaded = nullptr;
    qnImageHandle* part = nullptr;
    if (!cache.PeekCachedImage(&part, names[i].c_str())) part = loaded = cache.LoadImageCached(names[i].c_str());
    if (part && part->image && part->image->pixels) {
      const qnImage& p = *part->image;
      const int64_t dx = result_base_x - p.base_x, dy = result_base_y - p.base_y;
      ComposePart(out, p, int64_t(p.offset_x) + dx - out.offset_x, int64_t(p.offset_y) + dy - out.offset_y);
      if (p.ats) {
        for (const auto& [id, record] : *p.ats) {
          qnAtsRecord moved = record;
          moved.v[0] = int32_t(std::clamp<int64_t>(moved.v[0] + dx, INT32_MIN, INT32_MAX));
          moved.v[1] = int32_t(std::clamp<int64_t>(moved.v[1] + dy, INT32_MIN, INT32_MAX));
          out.SetAtsRecord(id, moved);
        }
      }
    }
    qnImageHandle::ReleaseIfSet(loaded);
  }
  return result;
}
