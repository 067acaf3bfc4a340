// A plane manager on the software device, with the settings of a grid of
// 256-pixel tiles covering the back buffer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "core/settings.h"
#include "graphics/plane_manager.h"
#include "graphics/texture_tiles.h"
#include "tests/graphics/fake_adapter.h"
#include "tests/graphics/tile_grid_settings.h"

namespace qvrtest {

class PlaneManagerTest : public WrapperTest {
 protected:
  void Build(int w = 1280, int h = 720, void (*caps)(pf::Caps8&) = nullptr,
             const std::function<void(qnSettings&)>& tweak = {}) {
    InstallAdapter(pf::Fmt::X8R8G8B8, caps);
    ASSERT_EQ(Open(w, h), 1);
    ApplyTileGridSettings(settings, w, h, w, h);
    if (tweak) tweak(settings);
    manager = std::make_unique<qnPlaneManager>(device.get(), &settings);
  }
  void TearDown() override {
    manager.reset();
    WrapperTest::TearDown();
  }
  // Two frames with nothing changing: afterwards a collection finds nothing
  // unless something changes.
  void SettleFrames() {
    for (int i = 0; i < 2; ++i) {
      manager->CollectDirtyRect(nullptr);
      manager->FinishFrame();
    }
  }
  pf::RECT Collect() {
    pf::RECT r{};
    manager->CollectDirtyRect(&r);
    return r;
  }

  qnSettings settings;
  std::unique_ptr<qnPlaneManager> manager;
};

inline bool SameRect(const pf::RECT& a, const pf::RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace qvrtest

namespace pf {
// Rectangles in failure messages (found by argument lookup).
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
}  // namespace pf
