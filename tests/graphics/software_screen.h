// A screen on the software device drawing into a memory window of w x h,
// with a logical screen of the same size covered by 256-pixel tiles: the
// stage for benchmarks and fuzz targets that go through the real screen.
#pragma once

#include <memory>

#include "core/input_devices.h"
#include "core/settings.h"
#include "graphics/screen.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"
#include "tests/graphics/tile_grid_settings.h"

namespace qvrtest {

struct SoftwareScreen {
  std::unique_ptr<pf::MemoryWindow> window;
  qnSettings settings;
  qnInputDevices input{0};
  std::unique_ptr<qnScreen> screen;

  SoftwareScreen(int w, int h) {
    pf::SetAdapterConfig(pf::SoftwareAdapter());
    window = std::make_unique<pf::MemoryWindow>(w, h);
    ApplyTileGridSettings(settings, w, h, w, h);
    screen = std::make_unique<qnScreen>(0, 1, 0, &settings, &input, window.get());
  }
};

}  // namespace qvrtest
