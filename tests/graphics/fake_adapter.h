// A stand-in adapter for the device wrapper's tests: a chosen display format
// and capabilities, device creation that fails on request (every attempt is
// recorded), scripted cooperative-level answers and effect compilation.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "graphics/d3d_device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/memory_window.h"

namespace qvrtest {

struct Attempt {
  uint32_t behavior;
  uint32_t format;
  uint32_t width;
  uint32_t flags;
};

// An effect that does nothing but exist (its compiler is what the tests control).
class NullEffect : public pf::Effect {
 public:
  pf::HResult Begin(uint32_t* passes, uint32_t) override {
    if (passes) *passes = 1;
    return pf::Hr::Ok;
  }
  pf::HResult Pass(uint32_t) override { return pf::Hr::Ok; }
  pf::HResult End() override { return pf::Hr::Ok; }
  pf::HResult SetTexture(const char*, pf::Texture8*) override { return pf::Hr::Ok; }
  pf::HResult SetDword(const char*, uint32_t) override { return pf::Hr::Ok; }
};

struct FakeAdapterState {
  std::vector<Attempt> attempts;
  // Formats whose creation succeeds (empty: all of them).
  std::vector<uint32_t> creatable;
  bool all_fail = false;
  std::deque<pf::HResult> cooperative;  // answers in turn, then OK
  bool reset_fails = false;
  int resets = 0;
  bool effects_compile = true;
};

class WrapperTest : public ::testing::Test {
 protected:
  void SetUp() override { state = std::make_shared<FakeAdapterState>(); }
  void TearDown() override {
    device.reset();
    pf::ClearAdapterConfig();
  }

  // Installs the fake adapter with a display format; caps tweaks go through `caps`.
  void InstallAdapter(uint32_t display_format, void (*caps)(pf::Caps8&) = nullptr) {
    pf::AdapterConfig a = pf::SoftwareAdapter();
    a.display_mode.Format = display_format;
    if (caps) caps(a.caps);
    auto s = state;
    a.create_device = [s](uint32_t behavior, const pf::PresentParameters& p) {
      s->attempts.push_back(Attempt{behavior, p.BackBufferFormat, p.BackBufferWidth, p.Flags});
      if (s->all_fail) return pf::Hr::NotAvailable;
      if (!s->creatable.empty() &&
          std::find(s->creatable.begin(), s->creatable.end(), p.BackBufferFormat) == s->creatable.end())
        return pf::Hr::NotAvailable;
      return pf::Hr::Ok;
    };
    a.cooperative_level = [s]() {
      if (s->cooperative.empty()) return pf::Hr::Ok;
      pf::HResult hr = s->cooperative.front();
      s->cooperative.pop_front();
      return hr;
    };
    a.reset = [s](const pf::PresentParameters&) {
      ++s->resets;
      return s->reset_fails ? pf::Hr::DeviceLost : pf::Hr::Ok;
    };
    a.create_effect = [s](const void*, uint32_t, pf::Effect** out) {
      if (!s->effects_compile) return pf::Hr::Fail;
      *out = new NullEffect;
      return pf::Hr::Ok;
    };
    pf::SetAdapterConfig(a);
  }

  int Open(int w = 800, int h = 600, qnD3DDeviceSettings settings = qnD3DDeviceSettings()) {
    window = std::make_unique<pf::MemoryWindow>(w, h);
    device = std::make_unique<qnD3DDevice>(settings);
    return device->Create(window.get(), 0);
  }

  std::shared_ptr<FakeAdapterState> state;
  std::unique_ptr<pf::MemoryWindow> window;
  std::unique_ptr<qnD3DDevice> device;
};

}  // namespace qvrtest
