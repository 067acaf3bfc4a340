// Preset caching: states go to the device only when a preset changes.
#include <gtest/gtest.h>

#include "graphics/render_preset.h"
#include "tests/graphics/fake_adapter.h"

namespace {

using qvrtest::WrapperTest;

// Checks which device states SetRenderPreset writes and how many calls it spends on them. The
// counting tests take the device's running call total before and after a preset change and compare
// the difference with RowsFor, adding two when the blend factors are written as well. The others
// read values back through Rs and Tss, some after planting a marker value directly on the device
// to see whether a preset overwrites it. The dev pointer is borrowed from device, so it must be
// fetched again whenever device is replaced.
class PresetTest : public WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    InstallAdapter(pf::Fmt::X8R8G8B8);
    ASSERT_EQ(Open(), 1);
    dev = device->GetDevice();
  }
  uint64_t Calls() { return dev->StateCalls(); }
  uint32_t Rs(uint32_t state) {
    uint32_t v = 0;
    dev->GetRenderState(state, &v);
    return v;
  }
  uint32_t Tss(uint32_t type) {
    uint32_t v = 0;
    dev->GetTextureStageState(0, type, &v);
    return v;
  }
  pf::Device8* dev = nullptr;
};

// Counts the table rows that hold a real value for the preset; a qnPresetLeave entry costs no
// state call. The preset indexes the row's values unchecked, so it must be one of the table's
// columns.
int RowsFor(int preset) {
  int count = 0, n = 0;
  const qnRenderPresetRow* rows = qnRenderPresetRows(&count);
  for (int i = 0; i < count; ++i) n += rows[i].values[preset] != qnPresetLeave;
  return n;
}

TEST_F(PresetTest, RenderPresetIsAppliedOnceUnlessForced) {
  uint64_t c0 = Calls();
  device->SetRenderPreset(0, 0, 0);
  uint64_t first = Calls() - c0;
  EXPECT_EQ(first, static_cast<uint64_t>(RowsFor(0)) + 2);  // the preset's rows plus the two blend factors
  device->SetRenderPreset(0, 0, 0);
  EXPECT_EQ(Calls() - c0, first);
  // Force applies the render preset again; the blend stays cached.
  device->SetRenderPreset(0, 0, 1);
  // If the preset had 40 rows, the totals after the three calls would be 42, 42 and 82.
  EXPECT_EQ(Calls() - c0, first + static_cast<uint64_t>(RowsFor(0)));
}

TEST_F(PresetTest, ABlendChangeCostsTwoStateCalls) {
  device->SetRenderPreset(0, 0, 0);
  // Each value differs from the one before it, the first from the 0 set above; a repeated value
  // would be cached and cost no call.
  for (uint32_t blend : {1u, 2u, 5u, 0u}) {
    uint64_t before = Calls();
    device->SetRenderPreset(blend, 0, 0);
    EXPECT_EQ(Calls() - before, 2u) << blend;
    EXPECT_EQ(Rs(pf::Rs::SrcBlend), qnBlendPresetFor(blend).src_blend);
    EXPECT_EQ(Rs(pf::Rs::DestBlend), qnBlendPresetFor(blend).dest_blend);
  }
}

TEST_F(PresetTest, BlendAboveFiveIsAlphaBlendingCachedAsGiven) {
  device->SetRenderPreset(9, 0, 0);
  EXPECT_EQ(Rs(pf::Rs::SrcBlend), pf::Blend::SrcAlpha);
  EXPECT_EQ(Rs(pf::Rs::DestBlend), pf::Blend::InvSrcAlpha);
  // The cache compares the number given, not the factors it leads to, so going from 9 to 0 counts
  // as a change.
  EXPECT_EQ(device->CachedBlendPreset(), 9u);
  uint64_t before = Calls();
  device->SetRenderPreset(0, 0, 0);
  EXPECT_EQ(Calls() - before, 2u);  // same factors, set again
}

TEST_F(PresetTest, RenderPresetAboveFiveSetsNothingButIsCached) {
  device->SetRenderPreset(0, 7, 0);
  // Counting starts after the first call, because that one still writes the two blend factors.
  uint64_t before = Calls();
  device->SetRenderPreset(0, 7, 0);
  device->SetRenderPreset(0, 6, 0);
  EXPECT_EQ(Calls(), before);
  EXPECT_EQ(device->CachedRenderPreset(), 6u);
  device->SetRenderPreset(0, 0, 0);
  // No two extra calls here: blend 0 has stayed cached throughout.
  EXPECT_EQ(Calls() - before, static_cast<uint64_t>(RowsFor(0)));
  // After 6 the same preset is applied again whatever it is.
  device->SetRenderPreset(0, 6, 0);
  before = Calls();
  device->SetRenderPreset(0, 0, 0);
  EXPECT_EQ(Calls() - before, static_cast<uint64_t>(RowsFor(0)));
}

TEST_F(PresetTest, PresetValuesReachTheDevice) {
  // Preset 1 takes the alpha from the vertex alone and keeps the previous ALPHAARG2.
  dev->SetTextureStageState(0, pf::Tss::AlphaArg2, pf::TexArg::TFactor);
  device->SetRenderPreset(0, 1, 0);
  EXPECT_EQ(Tss(pf::Tss::AlphaOp), pf::TexOp::SelectArg1);
  EXPECT_EQ(Tss(pf::Tss::AlphaArg1), pf::TexArg::Diffuse);
  EXPECT_EQ(Tss(pf::Tss::AlphaArg2), pf::TexArg::TFactor);
  EXPECT_EQ(Rs(pf::Rs::CullMode), pf::Cull::None);
  EXPECT_EQ(Tss(pf::Tss::AddressU), pf::Address::Mirror);
  EXPECT_EQ(Rs(pf::Rs::ZEnable), 1u);  // the depth buffer is on by default
  EXPECT_EQ(Rs(pf::Rs::LastPixel), 0u);
  device->SetRenderPreset(0, 0, 0);
  EXPECT_EQ(Tss(pf::Tss::AlphaArg2), pf::TexArg::Diffuse);
  // Preset 5 leaves stage 0 and lighting alone.
  dev->SetRenderState(pf::Rs::Lighting, 1);
  dev->SetTextureStageState(0, pf::Tss::ColorOp, pf::TexOp::Add);
  device->SetRenderPreset(0, 5, 0);
  EXPECT_EQ(Tss(pf::Tss::ColorOp), pf::TexOp::Add);
  EXPECT_EQ(Rs(pf::Rs::Lighting), 1u);
  EXPECT_EQ(Rs(pf::Rs::CullMode), pf::Cull::Cw);
  // Preset 4 does write lighting, which shows that the 1 read above was left by preset 5.
  device->SetRenderPreset(0, 4, 0);
  EXPECT_EQ(Rs(pf::Rs::Lighting), 0u);
  EXPECT_EQ(Rs(pf::Rs::EdgeAntialias), 1u);
}

TEST_F(PresetTest, TextureFiltersTakeEffectAtTheNextAppliedPreset) {
  device->SetRenderPreset(0, 0, 0);
  device->SetTextureFilters(1, 1);
  // The preset is unchanged, so this call writes nothing and the new filters wait for the forced
  // call below.
  device->SetRenderPreset(0, 0, 0);
  EXPECT_EQ(Tss(pf::Tss::MagFilter), pf::Filter::Point);
  device->SetRenderPreset(0, 0, 1);
  EXPECT_EQ(Tss(pf::Tss::MagFilter), pf::Filter::Linear);
  EXPECT_EQ(Tss(pf::Tss::MinFilter), pf::Filter::Linear);
  // Codes outside 0-2 leave a filter as it was.
  device->SetTextureFilters(2, 7);
  int mag = -1, min = -1;
  device->GetTextureFilters(&mag, &min);
  // Each filter is judged by itself: 2 is accepted for mag, while 7 is ignored and min keeps its
  // 1.
  EXPECT_EQ(mag, 2);
  EXPECT_EQ(min, 1);
}

TEST_F(PresetTest, FirstPresetAfterAResetAppliesEverything) {
  device->SetRenderPreset(0, 0, 0);
  ASSERT_EQ(device->ResetIfLost(1), 0);
  // The reset returned the device's states to their defaults.
  EXPECT_EQ(Rs(pf::Rs::AlphaBlendEnable), 0u);
  // Read after the reset, so that only the calls of the next preset are counted.
  uint64_t before = Calls();
  device->SetRenderPreset(0, 0, 0);
  EXPECT_EQ(Calls() - before, static_cast<uint64_t>(RowsFor(0)) + 2);
  EXPECT_EQ(Rs(pf::Rs::AlphaBlendEnable), 1u);
}

TEST_F(PresetTest, BeginFrameLeavesEdgeAntialiasUntilAPresetSetsIt) {
  // Only an adapter with antialiased edges turns the state on.
  device.reset();
  InstallAdapter(pf::Fmt::X8R8G8B8, [](pf::Caps8& c) { c.RasterCaps |= pf::CapsBit::AntialiasEdges; });
  ASSERT_EQ(Open(), 1);
  // The pointer from SetUp belonged to the device just destroyed.
  dev = device->GetDevice();
  device->SetRenderPreset(0, 0, 0);
  device->BeginFrame();
  EXPECT_EQ(Rs(pf::Rs::EdgeAntialias), 1u);
  // BeginFrame turned the state on without touching the preset cache, so this repeated preset is
  // skipped and the 1 stays. Only the forced call below writes the preset's own 0.
  device->SetRenderPreset(0, 0, 0);
  EXPECT_EQ(Rs(pf::Rs::EdgeAntialias), 1u);
  device->SetRenderPreset(0, 0, 1);
  EXPECT_EQ(Rs(pf::Rs::EdgeAntialias), 0u);
  device->EndFrame(nullptr);
}

}  // namespace
