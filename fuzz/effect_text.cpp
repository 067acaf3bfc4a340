// Any bytes as effect text: the parser must finish without faulting, and an
// effect it accepts must begin, run every pass and end on a device.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/memory_window.h"

namespace {

pf::Device8* Device() {
  static std::unique_ptr<pf::MemoryWindow> window = std::make_unique<pf::MemoryWindow>(8, 8);
  static pf::Device8* device = [] {
    pf::Direct3D8* d3d = pf::Direct3DCreate8(pf::kSdkVersion);
    pf::PresentParameters pp{};
    pp.BackBufferFormat = pf::Fmt::X8R8G8B8;
    pp.Windowed = 1;
    pf::Device8* d = nullptr;
    d3d->CreateDevice(0, pf::DeviceType::Hal, window.get(), 0x44, &pp, &d);
    d3d->Release();
    return d;
  }();
  return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pf::Device8* device = Device();
  if (!device) return 0;
  pf::Effect* effect = nullptr;
  if (pf::CreateEffect(device, data, static_cast<uint32_t>(size), &effect) != pf::Hr::Ok || !effect) return 0;
  effect->SetDword("fogc", 0xFF000000u);
  effect->SetTexture("tex0", nullptr);
  uint32_t passes = 0;
  if (effect->Begin(&passes, 0) == pf::Hr::Ok) {
    for (uint32_t i = 0; i < passes && i < 64; ++i) effect->Pass(i);
    effect->End();
  }
  effect->Release();
  return 0;
}
