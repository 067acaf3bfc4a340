// The device's extra render targets: the pool of screen-sized textures that
// render effects draw into and sample, and one-off render-target sets with a
// readable copy (rendering the planes into an image).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/device.h"

class qnD3DDevice;

class qnRenderTargetPool {
 public:
  ~qnRenderTargetPool();

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;
  std::vector<pf::Texture8*> textures;  // one level each, default pool
  pf::Surface8* depth = nullptr;        // shared; only with the depth buffer on
  int count = 0;

  // Releases the textures and the depth surface; the record keeps its count.
  void ReleaseObjects();
};

struct qnRenderTargetSet {
  pf::Surface8* target = nullptr;  // lockable render target
  pf::Surface8* image = nullptr;   // system-memory copy of the same size and format
  pf::Surface8* depth = nullptr;   // or null
};
