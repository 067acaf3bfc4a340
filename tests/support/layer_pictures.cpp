/*
 * Fills pixel buffers with one colour, either in a fresh image handle or in frame layouts that the
 * HG-2 writer turns into a file. Both paths share one fill that stores blue, green, red, alpha.
 */
#include "tests/support/layer_pictures.h"

#include "authoring/hg_picture_writer.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"

namespace qvrtest {
namespace {

void FillArgb(uint8_t* p, uint64_t pixels, uint32_t argb) {
  for (uint64_t i = 0; i < pixels; ++i) {
    p[i * 4 + 0] = uint8_t(argb);
    p[i * 4 + 1] = uint8_t(argb >> 8);
    p[i * 4 + 2] = uint8_t(argb >> 16);
    p[i * 4 + 3] = uint8_t(argb >> 24);
  }
}

}  // namespace

qnImageHandle* SolidImage(uint32_t w, uint32_t h, uint32_t argb) {
  qnImageHandle* handle = CreateBlankImageHandle(w, h);
  if (!handle) return nullptr;
  qnImage* image = handle->image;
  // Filled row by row, since the stride may differ from w * 4.
  for (uint32_t y = 0; y < h; ++y) FillArgb(image->pixels + uint64_t(y) * image->stride, w, argb);
  image->transparency = kTransparencyUnknown;
  return handle;
}

std::vector<uint8_t> MultiFramePicture(const std::vector<LayerFrame>& frames) {
  std::vector<qvrauthor::Hg2FrameLayout> layouts;
  for (const LayerFrame& f : frames) {
    qvrauthor::Hg2FrameLayout l;
    l.id = f.id;
    l.w = f.w;
    l.h = f.h;
    l.bits = 32;
    l.base_x = f.base_x;
    l.base_y = f.base_y;
    // Widened to 64 bits before multiplying, so that w * h cannot wrap at 32.
    l.pixels.resize(uint64_t(f.w) * f.h * 4);
    FillArgb(l.pixels.data(), uint64_t(f.w) * f.h, f.argb);
    layouts.push_back(l);
  }
  return qvrauthor::WriteHg2(0x25, layouts);
}

}  // namespace qvrtest
