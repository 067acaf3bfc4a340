// The software device the drawing benchmarks measure: windowed on a memory
// window of the given size, 32-bit back buffer, copied on present.
#pragma once

#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"

namespace qvrbench {

// Null when the device cannot be made.
inline pf::Device8* CreateBenchDevice(pf::Direct3D8* d3d, pf::MemoryWindow* window, bool depth) {
  pf::PresentParameters pp{};
  pp.BackBufferFormat = pf::Fmt::X8R8G8B8;
  pp.SwapEffect = pf::SwapEffect::Copy;
  pp.Windowed = 1;
  pp.EnableAutoDepthStencil = depth;
  pp.AutoDepthStencilFormat = pf::Fmt::D16;
  pf::Device8* dev = nullptr;
  if (!pf::Succeeded(d3d->CreateDevice(0, pf::DeviceType::Hal, window, 0x44, &pp, &dev))) return nullptr;
  return dev;
}

}  // namespace qvrbench
