// Pictures for image-list and layer tests: solid 32-bit images and an HG-2
// file of several frames, each frame a solid colour of its own size and
// base point, made by the picture writer.
#pragma once

#include <cstdint>
#include <vector>

struct qnImageHandle;

namespace qvrtest {

// A w x h 32-bit picture of one ARGB colour; the caller releases the handle.
qnImageHandle* SolidImage(uint32_t w, uint32_t h, uint32_t argb);

struct LayerFrame {
  uint32_t id = 0;
  uint32_t w = 1, h = 1;
  uint32_t argb = 0xFF000000u;
  int32_t base_x = 0, base_y = 0;
};
// An HG-2 file holding the frames in this order.
std::vector<uint8_t> MultiFramePicture(const std::vector<LayerFrame>& frames);

}  // namespace qvrtest
